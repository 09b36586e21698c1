#pragma once

// A certification path as path building and verification leave it: the
// certificates from the end entity up to the anchor, each with the result of
// checking it, and the trusted-list findings of the path.

#include <cstdint>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/x509time.h"
#include "src/base/api/orvobject.h"

// The certificate check passed.
inline constexpr int WWC_OK = 1;

// One certificate of a path and the result of checking it.
class CertificateItem : public ASNsequenceF {
public:
    CertificateItem() = default;

    // The certificate and every result of `other`.
    void copyFrom(const CertificateItem &other);

    int read_contents(GenericFile &in, int length) override { return certificate.read(in, length); }
    int write_contents(GenericFile &out) override { return certificate.write(out); }
    int lenOfBody() override { return certificate.encodedLength(); }

    SignedCertificate certificate;
    // Until when the results of checking this certificate hold.
    X509time validUntil{0};

    // Revocation status.
    // 1 valid, 2 revoked, 3 expired at the check time, 4 not yet valid then,
    // 5 suspended (certificateHold); 0 a needed CRL could not be had.
    int status = 0;
    // 0 not checked, 1 revocation data used, 2 none found, 3 its nextUpdate
    // has passed, 4 it is not newer than the check time, 5 a needed CRL
    // failed, 6 not newer than the timemark and expired before it.
    int revocationCheck = 0;
    // 0 none, 1 CRL, 2 OCSP.
    int revocationSource = 0;
    // Fresher revocation data should be fetched.
    std::uint8_t refreshWanted = 0;
    std::int32_t revocationReason = 0;
    X509time revocationTime{0};
    // thisUpdate of the CRL or single response used.
    X509time revocationDataTime{0};
};

// The signer's certificate first; the list owns its items.
class CertificatePath : public ASNsequenceList<CertificateItem> {
public:
    CertificatePath() = default;

    // Replaces this path by copies of the items and fields of `other`;
    // std::bad_alloc when memory fails.
    void copyFrom(const CertificatePath &other);

    // 1 the policy check passed, 2 it failed, 0 it did not run.
    int policyCheck = 0;

    // Trusted-list acceptance and qualified status.
    static constexpr int kQualifierWords = 7;
    // Moves the items of `above` to the end of this path and takes its
    // trusted-list fields (path building).
    void appendPath(CertificatePath &above);
    // Bits: 0x1 qualified certificate, 0x2 key in a qualified creation
    // device, 0x4 legal person, 0x8 for electronic signatures.
    int qualifiedStatus();
    bool tslVerified = false;
    bool qualifiedService = false;
    // Word 0: the qualifier bits of the service for the first certificate.
    std::vector<std::int32_t> tslQualifiers = std::vector<std::int32_t>(kQualifierWords, 0);

    // Path verification: what the X.509 check refused, 0 nothing, 1 the
    // policies, 2 another constraint.
    int x509Failure = 0;
};

// The result of a certificate verification: the SigInfo status values and
// the certification path of the certificate.
class CertInfo : public ORVObject {
public:
    int status = 0;
    CertificatePath path;
    int reason = 0;
    // The qualification flags of the path, as SigInfo::pathFlags.
    int pathFlags = 0;
};

// 1 when `a` is the more severe revocation reason, -1 when `b` is, 0 when
// they rank alike or either is not ranked.
int compareReasonSeverity(int a, int b);
