#pragma once

// The revocation manager of an engine context: the CRLs and OCSP responses
// the context collects while it verifies, the OCSP client that fetches and
// verifies responses for one certificate, and the CRL checks.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asngent.h"
#include "libasn/asnseql.h"
#include "libcms/ocspreq.h"
#include "libcms/ocspresp.h"
#include "libx509/crl.h"
#include "src/src/certrefs.h"
#include "src/src/crldb.h"

class CertificateItem;
class CertificatePath;
class VerificationValues;
struct ORVctx;

// The CRLs and OCSP responses whose verification is in progress higher up
// in the current verification (not owned); they keep nested verifications
// of revocation data finite.
using CrlsInProgress = std::vector<SignedCertRevList *>;
using OcspInProgress = std::vector<BasicOCSPResponse *>;

// The complete revocation references of a signature: only revocation data
// matching them is used (an empty list restricts nothing).
struct RevocationRefs {
    std::vector<CrlRef> crls;
    std::vector<OcspRef> ocsp;
};

// The values a status decision used (stand-in until the CRL checking lands).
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
    virtual ~RevocationManager();
    RevocationManager(const RevocationManager &) = delete;
    RevocationManager &operator=(const RevocationManager &) = delete;

    // Sets both back-pointers: the manager's and its CRL database's.
    void setContext(ORVctx *context);
    ORVctx *context() const { return ctx; }
    // The context's CRL database; null before setContext.
    Crldb *crlDatabase() { return crldb.get(); }

    // ---- Life cycle and stores (revmgr.cpp) ----

    // The CRL lists become copies of `other`'s; each cached response of
    // `other` is copied in unless its key is cached here already.
    // std::bad_alloc when memory fails.
    void copyFrom(const RevocationManager &other);

    // Revocation values carried by the signature under verification.
    void addTmpOcspResponse(std::shared_ptr<BasicOCSPResponse> response);
    void addTmpCrl(std::shared_ptr<SignedCertRevList> crl);
    // Empties both temporary stores.
    void clearPending();
    // Deletes every cached response.
    void clearOcspCache();

    // Appends `crl` (owned from now on) unless a CRL with equal signature
    // bits is pending already: then false and `crl` is deleted.
    bool addUnverifiedCrl(std::unique_ptr<SignedCertRevList> crl);

    // ---- OCSP retrieval (revmgr_ocsp.cpp) ----

    // A verified response for `cert` at `verificationTime` (null: now) from
    // the signature's own responses, the cache, the configured responders or
    // the certificate's AIA responders, in that order; null when none.
    std::unique_ptr<BasicOCSPResponse> getValidAndVerifiedOcspResponse(
        SignedCertificate &cert, SignedCertificate *certIssuerCert, const ASNgenTime *verificationTime,
        bool checkThisUpdate, const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
        bool useOnlyTmpStore, RevocationRefs *revRefs, VerificationValues *collector);

    // ---- OCSP request and envelope (revmgr_ocspreq.cpp) ----

    // Appends the request for `cert` to `request` (unsigned, no requestor,
    // no extensions); `hashAlgo` is the engine's digest number.
    bool prepareOCSPRequest(SignedCertificate &cert, SignedCertificate *certIssuerCert, OCSPRequest &request,
                            std::int32_t hashAlgo);
    // The status and type of `ocspResponse`, its basic response decoded into `basicOut`.
    bool checkOcspResponse(OCSPResponse &ocspResponse, BasicOCSPResponse &basicOut);
    // The CertID issuer key hash: of the issuer's key, or without the issuer
    // (SHA-1 only) the certificate's 20-octet authority key identifier.
    static bool computeIssuerKeyHash(SignedCertificate &cert, SignedCertificate *certIssuerCert,
                                     std::int32_t hashAlgo, std::vector<std::uint8_t> &keyHash);

    // ---- OCSP response verification (revmgr_ocspverify.cpp) ----

    // Whether `response` can be used for `cert`: a fitting single response,
    // no critical response extension and a verified responder. `tooEarly` is
    // set when the only hindrance was a thisUpdate less than
    // `toleranceSeconds` before the verification time.
    bool verifyOcspResponse(BasicOCSPResponse &response, SignedCertificate &cert, SignedCertificate *certIssuerCert,
                            const ASNgenTime *verificationTime, bool checkThisUpdate,
                            const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                            bool useOnlyTmpStore, bool &tooEarly, int toleranceSeconds, VerificationValues *collector);
    // The first single response for `cert` whose time window fits.
    bool findSingleResponse(const ASNgenTime &verificationTime, bool checkThisUpdate, SignedCertificate &cert,
                            SignedCertificate *certIssuerCert, BasicOCSPResponse &response,
                            SingleResponse **chosenOut, bool &tooEarly, int toleranceSeconds);
    bool matchesCertId(SignedCertificate &cert, SignedCertificate *certIssuerCert, SingleResponse &singleResponse);
    // 0 (`signedOut` whether `candidate` is the responder and signed the
    // response), 1 the responder's signature is invalid, 48 a bad responder ID.
    int checkResponderCandidate(SignedCertificate &candidate, BasicOCSPResponse &response, bool &signedOut);
    // The responder's identification and certification path: 0 verified.
    int verifyOcspResponder(SignedCertificate &cert, SignedCertificate *certIssuerCert, BasicOCSPResponse &response,
                            const ASNgenTime *verificationTime, const CrlsInProgress &crlsInProgress,
                            const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                            VerificationValues *collector);
    // A copy of `response` under the DER of `cert`, replacing an older one.
    void cacheOcspResponse(SignedCertificate &cert, BasicOCSPResponse &response);

    // ---- CRLs ----

    // Stores a verified CRL in the CRL database.
    int insert(SignedCertRevList &crl);
    // Checks the CRL's signature on a certification path of its issuer.
    int verifyCrl(SignedCertRevList &crl);

    // Whether two CRLs are the same item: equal encodings.
    static bool sameItem(SignedCertRevList &a, SignedCertRevList &b);

    // CRL checks used by path verification (stand-ins until the CRL
    // checking lands).
    int checkCertificateStatus(CertificateItem &item, const ASNgenTime *timemark, const ASNgenTime *now,
                               bool checkThisUpdate, BasicOCSPResponse *ocspResponse,
                               SignedCertificate *certIssuerCert, SignedCertRevList **crlToVerifyOut,
                               bool useOnlyTmpStore, RevocationValuesUsed *usedOut, SignedCertRevList *foundCrl,
                               RevocationRefs *revRefs);
    int verifyCrl(SignedCertRevList &crl, const ASNgenTime *timemark, const ASNgenTime *now, bool *expiredOut,
                  const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress, bool useOnlyTmpStore,
                  VerificationValues *collector);
    SignedCertRevList *findVerifiedCrl(SignedCertRevList &crl);
    SignedCertRevList *findUnverifiedCrl(SignedCertRevList &crl);
    void markCrlVerified(SignedCertRevList &crl);
    void unverifyAllCrls();
    static bool isSameCrl(const SignedCertRevList *a, const SignedCertRevList *b);

    // ---- Data ----

    // CRLs whose signature and issuer path were verified, and the others.
    ASNsequenceList<SignedCertRevList> verifiedCrls;
    ASNsequenceList<SignedCertRevList> unverifiedCrls;
    // Verified responses by the DER of the certificate they were verified for.
    std::map<std::vector<std::uint8_t>, std::unique_ptr<BasicOCSPResponse>> ocspCache;
    // Revocation values of the signature under verification.
    std::list<std::shared_ptr<SignedCertRevList>> tmpCrls;
    std::list<std::shared_ptr<BasicOCSPResponse>> tmpOcspResponses;

private:
    // One source's attempts (at most 3, waiting 1, 2, 4 s after a too-early
    // answer): `query` fills the response and answers the transport's code.
    enum class Attempts { verified, nextSource, malformed };
    Attempts querySource(const std::function<int(OCSPResponse &)> &query,
                         const std::function<void(int attempt)> &logFailure, SignedCertificate &cert,
                         SignedCertificate *certIssuerCert, const ASNgenTime &verificationTime, bool checkThisUpdate,
                         const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                         VerificationValues *collector, std::unique_ptr<BasicOCSPResponse> &result);
    // The responder found by the carried certificates, the trust anchors and
    // the checked certificate's issuer: 0 with `responder` and `pathType`
    // set (`responder` null for a trust anchor), else the result code.
    int findResponder(SignedCertificate &cert, SignedCertificate *certIssuerCert, BasicOCSPResponse &response,
                      SignedCertificate *carriedSigner, std::unique_ptr<SignedCertificate> &responder,
                      int &pathType, bool &anchor);
    // The responder's path: built, then verified (or, for an id-pkix-ocsp-nocheck
    // responder, only its validity), its certificates added to the response.
    int verifyResponderPath(SignedCertificate &responder, int pathType, SignedCertificate &cert,
                            BasicOCSPResponse &response, const ASNgenTime *verificationTime,
                            const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                            bool useOnlyTmpStore, VerificationValues *collector);

    ORVctx *ctx = nullptr;
    std::unique_ptr<Crldb> crldb;
};
