#pragma once

// The revocation manager of an engine context: CRL and OCSP handling, with
// the context's CRL database. CRL verification and storage belong to the
// certificate validation, which is not part of this build: both answer
// kNotBuilt, never success.

#include <memory>
#include <vector>

#include "src/src/crldb.h"

class ASNgenTime;
class BasicOCSPResponse;
class CertificateItem;
class SignedCertificate;
class SignedCertRevList;
class SingleResponse;
class VerificationValues;
struct ORVctx;

// Revocation checks used by path verification (stand-ins until the OCSP and
// CRL checking lands): the recursion guards, the signature's references and
// the values a status decision used.
class CrlsInProgress {
public:
    std::vector<const SignedCertRevList *> items;
};
class OcspInProgress {
public:
    std::vector<const BasicOCSPResponse *> items;
};
class RevocationRefs;
struct RevocationValuesUsed {
    std::shared_ptr<SignedCertRevList> crl;
    std::shared_ptr<BasicOCSPResponse> ocsp;
    SingleResponse *singleResponse = nullptr;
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
    static constexpr int kNotBuilt = -1;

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

    // Stores a verified CRL in the CRL database.
    int insert(SignedCertRevList &crl);
    // Checks the CRL's signature on a certification path of its issuer.
    int verifyCrl(SignedCertRevList &crl);

    // Whether two CRLs are the same item: equal encodings.
    static bool sameItem(SignedCertRevList &a, SignedCertRevList &b);

    // Revocation checks used by path verification (stand-ins until the OCSP
    // and CRL checking lands).
    BasicOCSPResponse *getValidAndVerifiedOcspResponse(SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                                       const ASNgenTime *verificationTime, bool checkThisUpdate,
                                                       const CrlsInProgress *crlsInProgress,
                                                       const OcspInProgress *ocspInProgress, bool useOnlyTmpStore,
                                                       RevocationRefs *revRefs, VerificationValues *collector);
    void clearOcspCache();
    int checkCertificateStatus(CertificateItem &item, const ASNgenTime *timemark, const ASNgenTime *now,
                               bool checkThisUpdate, BasicOCSPResponse *ocspResponse,
                               SignedCertificate *certIssuerCert, SignedCertRevList **crlToVerifyOut,
                               bool useOnlyTmpStore, RevocationValuesUsed *usedOut, SignedCertRevList *foundCrl,
                               RevocationRefs *revRefs);
    int verifyCrl(SignedCertRevList &crl, const ASNgenTime *timemark, const ASNgenTime *now, bool *expiredOut,
                  const CrlsInProgress *crlsInProgress, const OcspInProgress *ocspInProgress, bool useOnlyTmpStore,
                  VerificationValues *collector);
    // Takes `crl` over; false when it was not kept.
    bool addUnverifiedCrl(SignedCertRevList *crl);
    SignedCertRevList *findVerifiedCrl(SignedCertRevList &crl);
    SignedCertRevList *findUnverifiedCrl(SignedCertRevList &crl);
    void markCrlVerified(SignedCertRevList &crl);
    void unverifyAllCrls();
    static bool isSameCrl(const SignedCertRevList *a, const SignedCertRevList *b);

private:
    ORVctx *ctx = nullptr;
    std::unique_ptr<Crldb> crldb;
};
