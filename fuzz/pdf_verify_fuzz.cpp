// Any bytes as a PDF document whose signatures are verified on a context
// that trusts nothing and may not use the network: the verification ends
// with a result code, never reports a signature as verified, and leaves
// the context holding no validation data of the document.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "fuzz_engine.h"
#include "fuzz_support.h"
#include "libutils/src/memfile.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/pdf/pdfsigner.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static ORVctx *context = fuzz::offlineEngineContext("pdf_verify_fuzz");
    if (size > 256 * 1024) return 0;
    context->reportBuffer.Clear();
    MemFile in = fuzz::viewOf(data, size);
    std::vector<std::unique_ptr<SigInfo>> records;
    PdfSigner signer(context);
    int result = 0;
    try {
        result = signer.verify(in, records);
    } catch (const OrvApiException &) {
        // A failed digest step: the API boundary's code.
        return 0;
    } catch (const VididException &) {
        return 0;
    }
    if (result > WORV_GENERIC_WARNING) return 0;
    for (const std::unique_ptr<SigInfo> &record : records) FUZZ_CHECK(record && record->status != SGN_OK);
    FUZZ_CHECK(context->docCertificateValues == nullptr && context->docRevocationValues == nullptr);
    FUZZ_CHECK(context->docValidationData == nullptr);
    return 0;
}
