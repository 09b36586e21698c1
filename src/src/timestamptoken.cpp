#include "src/src/timestamptoken.h"

void TimeStampToken::setSignerCertificate(const SignedCertificate &certificate) {
    signerCertificate_ = std::make_unique<SignedCertificate>(certificate);
}

void TimeStampToken::setSignerSubjectName(DistinguishedName &name) {
    auto copy = std::make_unique<DistinguishedName>();
    *copy = name;
    signerSubjectName_ = std::move(copy);
}

void TimeStampToken::getGenerationTime(int &year, int &month, int &day, int &hour, int &minute,
                                       int &second) const {
    year = info.genTime.year;
    month = info.genTime.month;
    day = info.genTime.day;
    hour = info.genTime.hour;
    minute = info.genTime.minute;
    second = info.genTime.second;
}
