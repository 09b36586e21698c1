#pragma once

// The verification of one certificate on a validation context: its
// certification path found or built (from the cache of verified paths when
// it holds one), the path verified at a time, the verdict (status and
// reason) and its trail in the context's report. The signature verifier
// verifies its signer with it; the TLS socket of an engine context its peer.
//
// Failures are OrvApiException with an engine code (VididException for a
// broken assumption); a negative or incomplete verdict is no failure.

#include <memory>

#include "src/stores/lcrtstore.h"

class ASNgenTime;
class ASNinteger;
class CertInfo;
class CertificatePath;
class DistinguishedName;
class IssuerAndSerialNumber;
class SignatureCrlOrOcspRefs;
class SignedCertificate;
class ValidationContext;
class VerificationValues;

class CertificateVerifier {
public:
    // A null context: OrvApiException EORV_API_INV_PAR. With
    // collectValidationData set, path verification gathers into `collector`
    // and keeps the verified end certificate in `*verifiedEndCertificate`
    // (either may be null: nothing kept there).
    explicit CertificateVerifier(ValidationContext *context, VerificationValues *collector = nullptr,
                                 std::unique_ptr<SignedCertificate> *verifiedEndCertificate = nullptr);
    virtual ~CertificateVerifier();
    CertificateVerifier(const CertificateVerifier &) = delete;
    CertificateVerifier &operator=(const CertificateVerifier &) = delete;

    // ---- signer and certification path ----
    bool searchSignerAndPath(DistinguishedName &issuer, ASNinteger &serial, bool isTimestamp, CertificatePath *path,
                             int &qualification, bool &foundButNoPath);
    bool buildCertificatePath(SignedCertificate *certificate, bool isTimestamp, CertificatePath *path,
                              int &qualification);
    void verifyPathAtTime(CertificatePath *path, int &status, int &reason, int qualification,
                          const ASNgenTime *existenceTime, const ASNgenTime *verificationTime, bool isTimestamp,
                          SignatureCrlOrOcspRefs *revocationRefs);
    // The verdict of a lone certificate, left in `info`; the result carries
    // no information.
    int verifyCertificate(CertInfo *info, SignedCertificate *certificate, const ASNgenTime *timemark,
                          const ASNgenTime *givenTime);
    // The cached path of the certificate of `id` into `path`, its flags into
    // `qualification`: true when the cache holds it and its issuer's entry
    // is current. A path verified for a time before one of its certificates
    // was revoked holds for that time only: it is verified again.
    bool takeCachedPath(IssuerAndSerialNumber &id, CertificatePath &path, int &qualification);
    // ---- end of signer and certification path ----

    // Set once the signer was found, its path built and its value verified.
    bool signerReady = false;
    // Keep the signer certificate and gather what path verification used.
    bool collectValidationData = false;
    // Passed unchanged to path building, path verification and nested verifiers.
    bool pathBuildSwitch = false;
    // Set by the TLS peer-certificate check.
    bool peerCertificateMode = false;
    // Path building also tries the system roots.
    bool strictPathOption = false;
    // The certificates of the message under verification (for a TLS peer,
    // those it carried).
    LCertificateStore store;

private:
    // The context of every step (the signature verifier names its engine
    // context by the same name).
    ValidationContext *ctx;
    VerificationValues *collector_;
    std::unique_ptr<SignedCertificate> *verifiedEndCertificate_;
};

// The report section "Weryfikacja ścieżki certyfikacji:" of `path`.
void reportCertificationPath(ValidationContext *ctx, CertificatePath *path);
