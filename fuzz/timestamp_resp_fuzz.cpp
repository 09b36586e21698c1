// Timestamp servers' answers as the timestamp client takes them: the
// refusal texts of any status (the server's texts never make elements of
// the report), the token's TSTInfo decoding, and the imprint check of a
// decoded token against a digest of its algorithm's length (the token's
// signature is left unverified).

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "libcms/tspresp.h"
#include "src/core/algutils.h"
#include "src/engine/orvctx.h"
#include "src/engine/siginfo.h"
#include "src/messages/timestamptokenlist.h"

namespace {

// Every '<' of the report opens or closes one of the elements written here.
bool onlyOwnElements(const std::string &report) {
    static const char *const kTags[] = {"<E>", "</E>", "<PowodOdrzucenia>", "</PowodOdrzucenia>",
                                        "<WeryfikacjaZnacznikaCzasu>", "</WeryfikacjaZnacznikaCzasu>",
                                        "<?xml version=\"1.0\"?>"};
    for (std::size_t at = report.find('<'); at != std::string::npos; at = report.find('<', at + 1)) {
        bool known = false;
        for (const char *tag : kTags) known = known || report.compare(at, std::string(tag).size(), tag) == 0;
        if (!known) return false;
    }
    return true;
}

// Leaves every token whose imprint passes unverified.
class UnverifiedCheck : public TimeStampSignatureCheck {
public:
    void check(ORVctx *, ContentInfo<SignedData> &, SignatureProperties *, const ASNgenTime *, const ASNgenTime *,
               bool, bool, ItemsToArchive *, SigInfo &) override {}
};

std::string reportOf(ORVctx &context) {
    const fuzz::Bytes text = fuzz::contentsOf(context.reportBuffer);
    context.reportBuffer.Clear();
    return std::string(text.begin(), text.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static ORVctx *context = new ORVctx;
    static UnverifiedCheck unverified;
    setTimeStampSignatureCheck(&unverified);
    FuzzedDataProvider input(data, size);
    const bool matching = input.ConsumeBool();
    const fuzz::Bytes answer = input.ConsumeRemainingBytes<std::uint8_t>();
    TimeStampResponse response;
    if (response.readFrom(answer, 0) <= 0) return 0;

    reportTimeStampFailure(context, &response);
    const long long status = pkiStatusValue(response.status.status);
    const std::string refusal = reportOf(*context);
    FUZZ_CHECK(onlyOwnElements(refusal));
    // Granted answers give no text; every other status at least one entry.
    FUZZ_CHECK((status == 0 || status == 1) == (refusal.find("<E>") == std::string::npos));

    if (!response.timeStampTokenPresent) return 0;
    TimeStampTokenInfo info;
    int algorithm = 0;
    if (!decodeTimeStampTokenInfo(response.timeStampToken.content.inner, info, algorithm)) return 0;
    ASNobjectId oid;
    int length = 0;
    FUZZ_CHECK(digestToOidAndLen(algorithm, &oid, &length, nullptr));
    ASNoctstr &imprint = info.messageImprint.hashedMessage;
    std::vector<std::uint8_t> candidate(static_cast<std::size_t>(length), 0);
    if (matching && imprint.length == length) candidate.assign(imprint.valueData(), imprint.valueData() + length);
    SigInfo verdict;
    verifyTimeStampToken(context, response.timeStampToken, info, &verdict, nullptr, {candidate}, algorithm, nullptr,
                         nullptr, false, false, nullptr);
    const bool covered =
        imprint.length == length && std::equal(candidate.begin(), candidate.end(), imprint.valueData());
    FUZZ_CHECK(verdict.status == (covered ? 1 : 2));
    FUZZ_CHECK(onlyOwnElements(reportOf(*context)));
    return 0;
}
