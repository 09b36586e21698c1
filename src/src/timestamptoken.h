#pragma once

// A timestamp token: its information and, once the timestamp has been
// verified, the signer's certificate and subject name.

#include <cstdint>
#include <memory>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libx509/certificate.h"
#include "libx509/dn.h"

struct TimeStampInfo {
    ASNobjectId policy;
    std::vector<std::uint8_t> imprint;  // the hashed message's digest
    ASNinteger serialNumber;
    ASNgenTime genTime;
};

class TimeStampToken {
public:
    TimeStampToken() = default;
    TimeStampToken(const TimeStampToken &) = delete;
    TimeStampToken &operator=(const TimeStampToken &) = delete;

    // Owned copies; each replaces (and frees) the one held before.
    void setSignerCertificate(const SignedCertificate &certificate);
    void setSignerSubjectName(DistinguishedName &name);

    // Null until the verification stored them.
    void getSignerCertificate(const SignedCertificate *&out) const { out = signerCertificate_.get(); }
    void getSignerSubjectName(const DistinguishedName *&out) const { out = signerSubjectName_.get(); }
    // The fields of the generation time as the token carries them.
    void getGenerationTime(int &year, int &month, int &day, int &hour, int &minute, int &second) const;

    TimeStampInfo info;
    // Set once the timestamp has passed verification.
    bool verified = false;
    // The signature status values of a signature record; 1 until verified.
    int status = 1;
    // Bit 0 of the qualification flags of the TSA's path.
    int qualified = 0;
    // The reason of a status below 4, numbered as the reason texts.
    int reason = 0;

private:
    std::unique_ptr<SignedCertificate> signerCertificate_;
    std::unique_ptr<DistinguishedName> signerSubjectName_;
};
