// A timestamp token's TSTInfo, and the check of a token against the digests
// it may cover.

#include <atomic>
#include <cstring>

#include "libasn/asnoids.h"
#include "libutils/src/vidid.h"
#include "src/core/algutils.h"
#include "src/core/reportdocument.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/signatureverifier.h"
#include "src/messages/timestamptokenlist.h"

namespace {
// The file as its assertion texts name it.
constexpr const char kVididUnit[] = "src/src/tsrequest_token.cpp";
}  // namespace

namespace {

// Reasons of a token's verdict: the imprint's algorithm is not the one
// expected; the imprint covers none of the digests.
constexpr int kReasonImprintAlgorithm = 21;
constexpr int kReasonImprintValue = 5;

std::atomic<TimeStampSignatureCheck *> signatureCheck{nullptr};

}  // namespace

void setTimeStampSignatureCheck(TimeStampSignatureCheck *check) { signatureCheck.store(check); }

void verifyTimeStampToken(ORVctx *ctx, ContentInfo<SignedData> &token, TimeStampTokenInfo &tokenInfo,
                          SigInfo *result, SignatureProperties *outerProperties,
                          const std::vector<std::vector<std::uint8_t>> &candidates, int expectedAlgorithm,
                          const ASNgenTime *tokenTime, const ASNgenTime *verificationTime, bool pathBuildSwitch,
                          bool collect, ItemsToArchive *collector) {
    VIDID_UNIT_ASSERT(ctx != nullptr && result != nullptr);
    ReportDocument section(&ctx->report, "Weryfikacja znacznika czasu");
    int length = 0;
    int algorithm = 0;
    if (!oidToDigestAndLen(tokenInfo.messageImprint.hashAlgorithm.algorithm, &length, &algorithm, nullptr) ||
        algorithm != expectedAlgorithm) {
        // Final: the token's signature would not make such an imprint count.
        result->status = 1;
        result->reason = kReasonImprintAlgorithm;
        return;
    }
    ASNoctstr &imprint = tokenInfo.messageImprint.hashedMessage;
    bool covered = false;
    if (imprint.length == length) {
        for (const std::vector<std::uint8_t> &candidate : candidates) {
            VIDID_UNIT_ASSERT(static_cast<int>(candidate.size()) == imprint.length);
            if (std::memcmp(candidate.data(), imprint.valueData(), candidate.size()) == 0) covered = true;
        }
    }
    if (!covered) {
        result->status = 2;
        result->reason = kReasonImprintValue;
        return;
    }
    result->status = 1;
    result->reason = 0;
    if (TimeStampSignatureCheck *check = signatureCheck.load())
        check->check(ctx, token, outerProperties, tokenTime, verificationTime, pathBuildSwitch, collect, collector,
                     *result);
    else
        verifyTimeStampSignature(ctx, token, outerProperties, tokenTime, verificationTime, pathBuildSwitch, collect,
                                 collector, *result);
}
