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
#include "src/core/certrefs.h"
#include "src/stores/crldb.h"

class AuthorityKeyIdentifier;
class CertificateItem;
class CertificatePath;
class ReportStream;
class VerificationValues;
class ValidationContext;

// The CRLs and OCSP responses whose verification is in progress higher up
// in the current verification (not owned); they keep nested verifications
// of revocation data finite.
using CrlsInProgress = std::vector<SignedCertRevList *>;
using OcspInProgress = std::vector<BasicOCSPResponse *>;

// Option: OCSP responses are fetched from the network (0: never).
inline constexpr std::int32_t ORVOPT_USE_OCSP = 38;

// The complete revocation references of a signature: only revocation data
// matching them is used (an empty list restricts nothing).
struct RevocationRefs {
    std::list<CrlRef> crls;
    std::list<OcspRef> ocsp;
};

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
    virtual ~RevocationManager();
    RevocationManager(const RevocationManager &) = delete;
    RevocationManager &operator=(const RevocationManager &) = delete;

    // Sets both back-pointers: the manager's and its CRL database's.
    void setContext(ValidationContext *context);
    ValidationContext *context() const { return ctx; }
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
    // the certificate's AIA responders, in that order; null when none. One
    // of the signature's own is given as it is held (to be read, not changed).
    std::shared_ptr<BasicOCSPResponse> getValidAndVerifiedOcspResponse(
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
    // The first single response for `cert` whose time window fits; one
    // dated after the engine's clock (beyond a small skew) never does.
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

    // ---- CRL checking and revocation status (revmgr_crl*.cpp) ----

    // Writes the item's status and revocation fields; 0, or the CRL
    // database's error code.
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
    static bool isSameCrl(const SignedCertRevList *a, const SignedCertRevList *b);
    static bool crlMatchesRevRefs(SignedCertRevList *crl, RevocationRefs *revRefs);
    // Stores a CRL in the CRL database: the database's code.
    int insert(SignedCertRevList &crl);

    // Whether two CRLs are the same item: equal encodings.
    static bool sameItem(SignedCertRevList &a, SignedCertRevList &b);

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
    // answer): `query` fills the response and answers the transport's code;
    // a failed attempt logs `failurePrefix` and its number.
    enum class Attempts { verified, nextSource, malformed };
    Attempts querySource(const std::function<int(OCSPResponse &)> &query, const std::string &failurePrefix,
                         const std::string &successLine, SignedCertificate &cert, SignedCertificate *certIssuerCert,
                         const ASNgenTime &verificationTime, bool checkThisUpdate,
                         const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                         VerificationValues *collector, std::unique_ptr<BasicOCSPResponse> &result);
    // The responder of a response: a trust anchor, or a certificate with the
    // type of the path to build for it; `needsTrustedList` when only a
    // trusted list naming it as an OCSP service lets it answer.
    struct ResponderChoice {
        // A copy of `responder`.
        void keep(SignedCertificate &responder) {
            held = std::make_unique<SignedCertificate>(responder);
            certificate = held.get();
        }
        // `responder` itself, which outlives the check.
        void refer(SignedCertificate &responder) {
            held.reset();
            certificate = &responder;
        }
        SignedCertificate *certificate = nullptr;
        std::unique_ptr<SignedCertificate> held;
        int pathType = 1;
        bool anchor = false;
        bool needsTrustedList = false;
    };
    // The carried signer, the trust anchors, the certificate's issuer, then
    // the certificates named by the responder ID: 0 with `choice` set, or
    // the result code.
    int findResponder(SignedCertificate &cert, SignedCertificate *certIssuerCert, BasicOCSPResponse &response,
                      SignedCertificate *carriedSigner, ResponderChoice &choice);
    // Whether the key that signed `cert` (its issuer's) signed `responder`.
    bool issuedByIssuerOf(SignedCertificate &responder, SignedCertificate &cert, SignedCertificate *certIssuerCert);
    // The responder's path: built, then verified (for an id-pkix-ocsp-nocheck
    // responder only its validity); its certificates added to the response.
    int verifyResponderPath(ResponderChoice &choice, BasicOCSPResponse &response, const ASNgenTime *verificationTime,
                            const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                            bool useOnlyTmpStore, VerificationValues *collector);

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

    ValidationContext *ctx = nullptr;
    std::unique_ptr<Crldb> crldb;
};
