#include "src/src/timestamptoken.h"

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
