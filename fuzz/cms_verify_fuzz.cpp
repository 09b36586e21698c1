// Any bytes as a detached signature over a fixed content, verified by the
// engine on a context that trusts nothing and may not use the network, so
// that its certificate manager finds no signer path: the verification ends
// with a result code, a failure hands out no results, and no signature is
// ever reported as verified.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "fuzz_engine.h"
#include "fuzz_support.h"
#include "libutils/src/memfile.h"
#include "src/api/apiint.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"

namespace {

constexpr char kContent[] = "Podpisana tresc";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static ORVctx *context = fuzz::offlineEngineContext("cms_verify_fuzz");
    if (size > 256 * 1024) return 0;
    context->reportBuffer.Clear();
    MemFile content = fuzz::viewOf(reinterpret_cast<const std::uint8_t *>(kContent), sizeof kContent - 1);
    MemFile signature = fuzz::viewOf(data, size);
    MsgInfo *list = nullptr;
    const int result = orvVerifyDetachedSignatureGF(context, &content, &signature, &list);
    fuzz::checkNothingVerified(result, list);
    return 0;
}
