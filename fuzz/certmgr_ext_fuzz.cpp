// The extension check of path building and the qualified status of a path
// over an extension list from the input: the first octet chooses the path
// type, the rest is the DER of the Extensions.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "fuzz_support.h"
#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/validation/certmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/siginfo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static ORVctx *context = [] {
        ORVctx *made = nullptr;
        FUZZ_CHECK(orvInitEx(&made, createProfile(ORVPROFILE_MEMORY).release()) == 0);
        return made;
    }();
    if (size < 2 || size > 64 * 1024) return 0;
    auto item = std::make_unique<CertificateItem>();
    Extensions &extensions = item->certificate.tbsCertificate.extensions.inner;
    if (extensions.readFrom(data + 1, static_cast<int>(size - 1), 0) <= 0) return 0;
    context->reportBuffer.Clear();
    const int pathType = data[0] % 4;
    context->certManager.checkExtensions(item->certificate, pathType);

    CertificatePath path;
    path.AddTail(item.release());
    path.tslVerified = true;
    path.qualifiedService = (data[0] & 0x10) != 0;
    path.tslQualifiers[0] = data[0] >> 1;
    const int status = path.qualifiedStatus();
    FUZZ_CHECK(status >= 0 && status <= 0xF);
    return 0;
}
