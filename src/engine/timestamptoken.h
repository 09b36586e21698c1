#pragma once

// A timestamp token: its information and, once the timestamp has been
// verified, the authority's certificate and names.

#include <cstdint>
#include <memory>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libcms/continfo.h"
#include "libcms/sgndata.h"
#include "libcms/tspinfo.h"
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
    // XML signatures keep tokens of derived kinds that remember their element.
    virtual ~TimeStampToken() = default;
    TimeStampToken(const TimeStampToken &) = delete;
    TimeStampToken &operator=(const TimeStampToken &) = delete;

    // The authority's certificate and its issuer and subject names as the
    // verification found them: owned copies, each replacing (and freeing)
    // the one held before.
    void setIssuerName(DistinguishedName &name);
    void setCertificate(const SignedCertificate &certificate);
    void setSubjectName(DistinguishedName &name);

    // Null until the verification stored them.
    void getIssuerName(const DistinguishedName *&out) const { out = issuerName_.get(); }
    void getCertificate(const SignedCertificate *&out) const { out = certificate_.get(); }
    void getSubjectName(const DistinguishedName *&out) const { out = subjectName_.get(); }
    // The fields of the generation time as the token carries them.
    void getGenerationTime(int &year, int &month, int &day, int &hour, int &minute, int &second) const;

    TimeStampInfo info;
    // A token read from a signature: the token as received and its TSTInfo.
    ContentInfo<SignedData> token;
    TimeStampTokenInfo tokenInfo;
    // Archive timestamps: the digest kind of the imprint and the digests the
    // imprint may equal, preferred first.
    int imprintAlgorithm = 0;
    std::vector<std::vector<std::uint8_t>> imprintCandidates;
    // Set once the timestamp has gone through verification, whatever its
    // status.
    bool verified = false;
    // The signature status values of a signature record; 1 until verified.
    int status = 1;
    // Bit 0 of the qualification flags of the TSA's path.
    int qualified = 0;
    // The reason of a status below 4, numbered as the reason texts.
    int reason = 0;
    // The token fixes the signature's time of existence.
    bool chosen = false;

private:
    std::unique_ptr<DistinguishedName> issuerName_;
    std::unique_ptr<SignedCertificate> certificate_;
    std::unique_ptr<DistinguishedName> subjectName_;
};

// Reads an attribute value as a token into `out`: 1 when it decodes and its
// SignedData and TSTInfo pass decodeTimeStampTokenInfo (`info` and the
// imprint algorithm are then set from the TSTInfo), 0 when it does not
// decode, -1 when it decodes but its TSTInfo does not pass.
int readTimeStampToken(ASNany &value, TimeStampToken &out);

// True when `signedData` encapsulates an id-ct-TSTInfo content that decodes
// into `tokenInfo`, has exactly one SignerInfo and an imprint of a known
// digest, whose number goes to `algorithm`.
bool decodeTimeStampTokenInfo(SignedData &signedData, TimeStampTokenInfo &tokenInfo, int &algorithm);
