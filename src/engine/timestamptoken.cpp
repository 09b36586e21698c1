/*
 * Decodes a timestamp token from an ASN.1 attribute value and copies the policy, serial number,
 * time and imprint of its TSTInfo into plain fields. `readTimeStampToken` unwraps the SignedData
 * and hands it to `decodeTimeStampTokenInfo`, which checks the content before anything is copied.
 * The setters store deep copies, so the token does not depend on the caller's objects.
 */
#include "src/engine/timestamptoken.h"

#include "libasn/asnany.h"
#include "libasn/asnoids.h"
#include "src/core/algutils.h"

namespace {

std::unique_ptr<DistinguishedName> copyOf(DistinguishedName &name) {
    auto copy = std::make_unique<DistinguishedName>();
    *copy = name;
    return copy;
}

}  // namespace

void TimeStampToken::setIssuerName(DistinguishedName &name) { issuerName_ = copyOf(name); }

void TimeStampToken::setCertificate(const SignedCertificate &certificate) {
    certificate_ = std::make_unique<SignedCertificate>(certificate);
}

void TimeStampToken::setSubjectName(DistinguishedName &name) { subjectName_ = copyOf(name); }

void TimeStampToken::getGenerationTime(int &year, int &month, int &day, int &hour, int &minute,
                                       int &second) const {
    year = info.genTime.year;
    month = info.genTime.month;
    day = info.genTime.day;
    hour = info.genTime.hour;
    minute = info.genTime.minute;
    second = info.genTime.second;
}

// After 0 or -1, `out` may be partly filled; `imprintAlgorithm` is written only on success.
int readTimeStampToken(ASNany &value, TimeStampToken &out) {
    if (out.token.decodeFromAny(value) != 1 || !out.token.contentPresent) return 0;
    int algorithm = 0;
    if (!decodeTimeStampTokenInfo(out.token.content.inner, out.tokenInfo, algorithm)) return -1;
    TimeStampTokenInfo &tst = out.tokenInfo;
    if (out.info.policy.assign(tst.policy, 0) != 1 || out.info.serialNumber.assign(tst.serialNumber, 0) != 1)
        return 0;
    out.info.genTime.copyValue(tst.genTime);
    ASNoctstr &imprint = tst.messageImprint.hashedMessage;
    const std::uint8_t *octets = imprint.valueData();
    // With null octets the range is empty, so the imprint becomes empty and `length` is not used.
    out.info.imprint.assign(octets, octets + (octets ? imprint.length : 0));
    out.imprintAlgorithm = algorithm;
    return 1;
}

bool decodeTimeStampTokenInfo(SignedData &signedData, TimeStampTokenInfo &tokenInfo, int &algorithm) {
    ContentInfo<ASNoctstr> &content = signedData.encapContentInfo;
    if (!content.contentPresent || !(content.contentType == oids::id_ct_TSTInfo)) return false;
    if (signedData.signerInfos.GetCount() != 1) return false;
    ASNoctstr &encoded = content.content.inner;
    // The TSTInfo must fill the octet string exactly: 100 octets of which 98 are read fail. The
    // length test comes first because a `readFrom` result of 0 would otherwise equal a length of
    // 0.
    if (encoded.length <= 0 || tokenInfo.readFrom(encoded, 0) != encoded.length) return false;
    int length = 0;
    int digest = 0;
    if (!oidToDigestAndLen(tokenInfo.messageImprint.hashAlgorithm.algorithm, &length, &digest, nullptr)) return false;
    algorithm = digest;
    return true;
}
