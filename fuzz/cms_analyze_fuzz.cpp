// Any bytes as the SignerInfo of a signed message: the analysis of its
// algorithms, signed and unsigned attributes (timestamps, references,
// values, archive timestamps, countersignatures, each countersignature
// analysed in turn) ends with a result code or an assertion, never a crash
// or a read outside the input.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "libcms/sgndata.h"
#include "libcms/sgnrinfo.h"
#include "libutils/src/vidid.h"
#include "src/base/orvexception.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signaturepropertiespkcs7.h"
#include "src/messages/smimectx.h"

namespace {

constexpr int kDigests[] = {1, 3, 4, 5};

void analyse(SignaturePropertiesPkcs7 &properties, int depth) {
    try {
        if (properties.analyze(0) != 0) return;
        properties.checkMessageDigest();
        std::vector<std::uint8_t> digest;
        properties.computeSignedDataDigest(properties.digestAlgorithm, digest);
        properties.computeSignatureTimeStampInput(nullptr, 3, digest);
    } catch (const VididException &) {
        return;
    } catch (const OrvApiException &) {
        return;
    }
    if (depth >= 3) return;
    for (int i = 0; i < properties.getCounterSigCount(); ++i) {
        SigInfo *info = properties.getCounterSigInfo(static_cast<unsigned>(i));
        if (auto *counter = info ? dynamic_cast<SignaturePropertiesPkcs7 *>(info->properties.get()) : nullptr)
            analyse(*counter, depth + 1);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size > 1 << 20) return 0;
    SignerInfo signer;
    if (signer.readFrom(data, static_cast<int>(size), 0) <= 0) return 0;
    SignedData signedData;
    ORVctx ctx;
    SMIMEctx msgCtx(false, &ctx.report);
    msgCtx.orvCtx = &ctx;
    for (const int digest : kDigests) {
        msgCtx.primaryMsgCtx()->digests.add(digest)->update("content", 7);
        msgCtx.primaryMsgCtx()->digests2.add(digest)->update("econtent", 8);
    }
    SignaturePropertiesPkcs7 properties(&ctx, &msgCtx, &signedData, &signer, false, true);
    analyse(properties, 0);
    return 0;
}
