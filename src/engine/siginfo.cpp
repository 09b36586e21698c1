/*
 * Answers questions about one signature from the records held with it: the signer from the
 * certification path, the time from timestamps or the claimed signing time, the digest and archive
 * timestamps from the properties. Both timestamp queries use one shared test, so they agree on
 * which tokens count. Signer accessors return pointers into the path's first item, which must
 * outlive their use.
 */
#include "src/engine/siginfo.h"

#include <iterator>
#include <memory>

#include "src/core/algutils.h"
#include "src/validation/verdictstatus.h"

namespace {

// A token whose verification passed: its imprint is this signature's and its
// own signature verified. One that merely went through verification (an
// imprint over other data, say) gives the signature no time.
bool passedVerification(const TimeStampToken *token) {
    return token && token->verified && (token->status == SGN_OK || token->status == SGN_PART_OK);
}

}  // namespace

// Releases the properties ahead of the timestamps, which the members' own order would destroy
// first.
SigInfo::~SigInfo() { properties.reset(); }

int SigInfo::getSignerCertificate(SignedCertificate *&out) {
    out = nullptr;
    if (path.IsEmpty()) return kSigInfoNoSigner;
    out = &path.GetHead()->certificate;
    return 0;
}

// The output is nulled before the lookup, so it stays null when the lookup's nonzero code is
// passed on.
int SigInfo::getSignerIssuer(DistinguishedName *&out) {
    SignedCertificate *certificate = nullptr;
    out = nullptr;
    if (const int r = getSignerCertificate(certificate)) return r;
    out = &certificate->tbsCertificate.issuer;
    return 0;
}

int SigInfo::getSignerSubject(DistinguishedName *&out) {
    SignedCertificate *certificate = nullptr;
    out = nullptr;
    if (const int r = getSignerCertificate(certificate)) return r;
    out = &certificate->tbsCertificate.subject;
    return 0;
}

// The first passing token in list order wins, even if a later one carries an earlier time. With
// token 0 failed and tokens 1 and 2 passed, the index is 1.
void SigInfo::getSignatureTime(int &year, int &month, int &day, int &hour, int &minute, int &second,
                               int *index) const {
    for (std::size_t i = 0; i < timestamps.size(); ++i) {
        const TimeStampToken *token = timestamps[i].get();
        if (!passedVerification(token)) continue;
        token->getGenerationTime(year, month, day, hour, minute, second);
        if (index) *index = static_cast<int>(i);
        return;
    }
    year = signingTime.year;
    month = signingTime.month;
    day = signingTime.day;
    hour = signingTime.hour;
    minute = signingTime.minute;
    second = signingTime.second;
    if (index) *index = -1;
}

bool SigInfo::hasVerifiedTimeStamp() const {
    for (const auto &token : timestamps)
        if (passedVerification(token.get())) return true;
    return false;
}

// Missing properties, a digest of 0 and an identifier without a name all end in the same text.
std::string SigInfo::getHashAlgorithmName() const {
    const std::int32_t digest = properties ? properties->digestAlgorithm : 0;
    const char *name = digest ? algorithmNameById(digest) : nullptr;
    return name && *name ? name : "nieznana";
}

int SigInfo::getArchiveTimeStampCount() const {
    return properties ? static_cast<int>(properties->getArchiveTimeStamps().size()) : 0;
}

// The container is walked by iterator. With two timestamps, indexes 0 and 1 are valid, while 2 and
// negative ones give an empty pointer.
std::shared_ptr<TimeStampToken> SigInfo::getArchiveTimeStamp(int index) const {
    if (!properties || index < 0) return {};
    auto &list = properties->getArchiveTimeStamps();
    if (list.empty() || static_cast<std::size_t>(index) >= list.size()) return {};
    return *std::next(list.begin(), index);
}

const char *sigInfoStatusText(int status) {
    switch (status) {
    case 1: return "Brak możliwości weryfikacji podpisu";
    case 2: return "Podpis niepoprawny";
    case 3: return "Podpis częściowo zweryfikowany";
    case 4: return "Podpis zweryfikowany poprawnie";
    default: return nullptr;
    }
}

// Releases the context before signedData; the members' own order would do the reverse.
MsgInfoPkcs7::~MsgInfoPkcs7() {
    cmsContext.reset();
    signedData.reset();
}

MsgInfoXml::~MsgInfoXml() { xmlContext.reset(); }
