// Message-format detection over any bytes: a known format or a refusal,
// the stream back where it stood, never a crash or a read outside it.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "libutils/src/memfile.h"
#include "src/api/messageformat.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/siginfo.h"

namespace {

void detectFrom(const std::uint8_t *data, std::size_t size, std::int32_t start) {
    MemFile in(const_cast<std::uint8_t *>(data), static_cast<std::int32_t>(size), false);
    if (in.Seek(start) != 0) return;
    int kind = -1;
    bool base64 = false;
    const int result = detectMessageFormat(in, kind, base64);
    if (in.Tell() != start) std::abort();
    if (result == ORV_OK) {
        if (kind != SIG_SMIME && kind != SIG_PKCS7_ENVELOPED_DATA && kind != SIG_PKCS7_SIGNED_DATA &&
            kind != SIG_XML && kind != SIG_ORV && kind != SIG_PDF && kind != SIG_ZIP)
            std::abort();
    } else if (result != EORV_RD_INFILE && result != EORV_INV_ORV_MSG) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    detectFrom(data, size, 0);
    // The same bytes found from inside the stream (the S/MIME probe reads
    // only from the start).
    if (size > 1) detectFrom(data, size, 1);
    return 0;
}
