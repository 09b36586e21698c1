#pragma once

// The revocation manager of an engine context: CRL and OCSP handling, with
// the context's CRL database.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/crl.h"
#include "src/src/crldb.h"

class ASNgenTime;
class AuthorityKeyIdentifier;
class BasicOCSPResponse;
class CertificateItem;
class ReportStream;
class SingleResponse;
class VerificationValues;
struct CrlRef;
struct ORVctx;

// Option: a CA certificate needs revocation data issued after the time it
// is checked for.
inline constexpr std::int32_t ORVOPT_NEW_ARL_NEEDED = 27;

// The revocation data a status decision used: a CRL, or an OCSP response
// with its single response for the certificate (pointing into `ocsp`).
struct RevocationValuesUsed {
    std::shared_ptr<SignedCertRevList> crl;
    std::shared_ptr<BasicOCSPResponse> ocsp;
    SingleResponse *singleResponse = nullptr;

    void reset();
};

class RevocationManager {
public:
    // Answers of insert.
    static constexpr int kStored = 0;
    static constexpr int kNoMemory = 1;
    static constexpr int kDatabaseError = 2;
    static constexpr int kNotStored = 4;
    static constexpr int kOutdated = 6;
    // Answers of verifyCrl besides 0.
    static constexpr int kBadSignature = 7;
    static constexpr int kNoIssuerPath = 10;

    RevocationManager() = default;
    RevocationManager(const RevocationManager &) = delete;
    RevocationManager &operator=(const RevocationManager &) = delete;

    // Sets both back-pointers: the manager's and its CRL database's.
    void setContext(ORVctx *context);
    ORVctx *context() const { return ctx; }
    // The context's CRL database; null before setContext.
    Crldb *crlDatabase() { return crldb.get(); }

    // The verified state of another context's manager; this build keeps none.
    void copyFrom(const RevocationManager &other);

    // CRL checking and revocation status.
    // Item fields written: wwc (1 valid, 2 revoked, 3 expired, 4 not yet
    // valid, 5 suspended), checkState, source (1 CRL, 2 OCSP), flag (fresher
    // data wanted), revocationTime, revocationReason, crlLastUpdate (the
    // thisUpdate of the data used). 0, or the CRL database's error code.
    int checkCertificateStatus(CertificateItem &item, const ASNgenTime *timemark, const ASNgenTime *now,
                               bool checkThisUpdate, BasicOCSPResponse *ocspResponse,
                               SignedCertificate *certIssuerCert, SignedCertRevList **crlToVerifyOut,
                               bool useOnlyTmpStore, RevocationValuesUsed *usedOut, SignedCertRevList *foundCrl,
                               RevocationRefs *revRefs);
    // 0 verified (and moved to the verified CRLs when pending); 4 bad format
    // or extensions, 7 bad signature of a trust point or trusted list, 1 bad
    // signature of an issuer on a path, 10 no issuer path; codes of the
    // certificate search and path verification pass through.
    int verifyCrl(SignedCertRevList &crl, const ASNgenTime *timemark, const ASNgenTime *now, bool *expiredOut,
                  const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                  VerificationValues *collector);
    // 1 `cert` signs the CRL, 0 it is not the CRL's issuer (name, key id or
    // key usage), -1 the signature does not verify.
    int verifyCrlWithTrustPoint(SignedCertRevList &crl, AuthorityKeyIdentifier *keyId, SignedCertificate &cert,
                                ReportStream *report);
    bool checkCrlExtensions(SignedCertRevList &crl);
    bool checkCrlEntryExtensions(Extensions &extensions);
    SignedCertRevList *findVerifiedCrl(SignedCertRevList &crl);
    SignedCertRevList *findUnverifiedCrl(SignedCertRevList &crl);
    // Moves the pending CRL equal to `crl` to the verified CRLs, dropping
    // older verified CRLs of its issuer and scope.
    void markCrlVerified(SignedCertRevList &crl);
    void unverifyAllCrls();
    // Same issuer, thisUpdate, nextUpdate and signature (or the same object).
    static bool isSameCrl(SignedCertRevList *a, SignedCertRevList *b);
    static bool crlMatchesRevRefs(SignedCertRevList *crl, RevocationRefs *revRefs);
    // Stores a CRL in the CRL database: the database's code.
    int insert(SignedCertRevList &crl);

    // Whether two CRLs are the same item: equal encodings.
    static bool sameItem(SignedCertRevList &a, SignedCertRevList &b);

private:
    // CRL checking and revocation status.
    void reportCrlError(const std::string &text);
    void logCrlCounts(const char *prefix, int code);
    // The pending or verified CRL the status decision uses, or null;
    // `needsVerification` tells which.
    int chooseCrl(SignedCertificate &cert, RevocationRefs *revRefs, bool useOnlyTmpStore,
                  const class X509time &now, SignedCertRevList *&choice, bool &needsVerification);
    int verifyCrlSteps(SignedCertRevList &crl, const ASNgenTime *timemark, const ASNgenTime *now, bool *expiredOut,
                       const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                       VerificationValues *collector);
    int verifyCrlByIssuerPath(SignedCertRevList &crl, AuthorityKeyIdentifier &keyId, const ASNgenTime *timemark,
                              const ASNgenTime *now, const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                              bool useOnlyTmpStore, VerificationValues *collector);
    int verifyCrlByCandidates(SignedCertRevList &crl, ASNsequenceList<SignedCertificate> &candidates, bool fetched,
                              const ASNgenTime *timemark, const ASNgenTime *now, const CrlsInProgress &crlsInProgress,
                              const OcspInProgress &ocspInProgress, bool useOnlyTmpStore, VerificationValues *collector,
                              bool &decided);

    ORVctx *ctx = nullptr;
    std::unique_ptr<Crldb> crldb;
};
