// Any bytes through the text-form reader: the format probe and the parser
// end with a result, never a crash or a read outside the input; a header
// the parser accepts is written again and reads back with the same parts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/core/an_sem.h"
#include "src/core/orvinfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    MemFile probed(const_cast<std::uint8_t *>(data), static_cast<std::int32_t>(size), false);
    PrivacyEnhancedReader probe;
    if (probe.begin(&probed) == PEM_OK) probe.isPrivacyEnhanced();

    MemFile in(const_cast<std::uint8_t *>(data), static_cast<std::int32_t>(size), false);
    PrivacyEnhancedReader reader;
    OrvInfo info;
    if (reader.begin(&in) != PEM_OK) return 0;
    const int parsed = reader.parse(info);
    if (parsed < PEM_OK || parsed > PEM_MIC_ALGORITHM) std::abort();
    if (parsed != PEM_OK || info.procType == 'S') return 0;

    MemFile written;
    try {
        // The writer has no name for some ciphers the reader takes.
        if (formatPrivacyEnhancedHeader(info, &written, 0) != 0) return 0;
    } catch (const VididException &) {
        return 0;
    }
    written.Write(4, "AAAA");
    writePrivacyEnhancedEnd(&written);
    written.Seek(0);
    PrivacyEnhancedReader again;
    OrvInfo back;
    if (again.begin(&written) != PEM_OK || again.parse(back) != PEM_OK) std::abort();
    if (back.procType != info.procType || back.signerInfos.GetCount() != info.signerInfos.GetCount() ||
        back.recipientInfos.GetCount() != info.recipientInfos.GetCount())
        std::abort();
    return 0;
}
