#pragma once

// The certificate manager of an engine context: the certificate searches
// over its chain of certificate stores and the local certificate database,
// the insertion of certificates into that database, and path building.
//
// A search asks the operation stores in registration order, then (unless
// `localOnly`) the local database, then the context stores. A store answer
// other than 0 and 14 ends the search with that answer; a database error
// ends it with 2. Otherwise the answer is 0 when `results` holds a
// certificate, else 14.
//
// Path building continues a path upward from a certificate to an anchor:
// a self-signed certificate of the key manager's certificate list, a
// trusted-list service, a trust point of that list that issued it, or (when
// asked) a system root. Issuer candidates come from the stores, then the
// certificate servers, then the caIssuers URLs of the certificate's Authority
// Information Access extension. Results: 0 anchored, 1 memory, 2 database,
// 10 no trusted path, 14 nothing found, or a store's own answer.

#include <array>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/extensions.h"
#include "src/stores/localcrtdb.h"
#include "src/validation/revmgr.h"
#include "src/validation/sgcrtdsc.h"

class ASNgenTime;
class ASNinteger;
class ASNobjectId;
class ASNoctstr;
class CertificateItem;
class CertificatePath;
class CertificateStore;
class DistinguishedName;
class ReportStream;
class SignedCertRevList;
class VerificationValues;
struct CertRef;
class ValidationContext;

// Engine options of path building.
inline constexpr std::int32_t ORVOPT_NO_PATH_BUILDING = 37;
inline constexpr std::int32_t ORVOPT_TSL_MAX_AGE_DAYS = 39;
// Path building also tries the system roots (includeSystemCertificates).
inline constexpr std::int32_t ORVOPT_PATH_SYSTEM_CERTIFICATES = 54;

class CertificateManager {
public:
    static constexpr int kMaxStores = 256;

    // Results besides the stores' 0, 1 and 14.
    static constexpr int kInserted = 0;
    static constexpr int kDatabaseError = 2;
    static constexpr int kAlreadyPresent = 13;
    static constexpr int kNoMemory = 1;
    static constexpr int kNoPath = 10;
    // Module build: the issuer named by the key identifier carries an
    // alternative key, the certificate no alternative signature.
    static constexpr int kNoAltSignature = 53;
    static constexpr int kNotFound = 14;

    // Path types.
    static constexpr int PATH_TIMESTAMP = 0;
    static constexpr int PATH_OCSP = 1;
    static constexpr int PATH_CRL = 2;
    static constexpr int PATH_SIGNER = 3;

    CertificateManager() = default;
    virtual ~CertificateManager() = default;
    CertificateManager(const CertificateManager &) = delete;
    CertificateManager &operator=(const CertificateManager &) = delete;

    // Binds the manager and its database search to `context`.
    void attachContext(ValidationContext *context);
    void rebindDatabaseStore();
    ValidationContext *context() const { return ctx; }

    // Takes over the long-lived stores of another context's manager, except
    // that context's own collection of fetched certificates (this context
    // has its own). The stores of an operation in progress stay with it.
    void copyFrom(const CertificateManager &other);

    // Stores for one operation, searched first, and long-lived stores,
    // searched after the database; false when the list is full.
    bool addOperationStore(CertificateStore *store);
    bool addContextStore(CertificateStore *store);
    // Takes the last registration of `store` out of the operation stores.
    void removeStore(CertificateStore *store);

    // Certificates whose subject equals `subjectName`; with `issuerName`,
    // found certificates of another issuer are removed afterwards.
    int findBySubject(ASNsequenceList<SignedCertificate> &results, DistinguishedName &subjectName,
                      DistinguishedName *issuerName, bool encryptionOnly, bool localOnly);
    // Certificates of the issuer whose subject key digest is `keyHash`.
    int findByIssuerAndKeyHash(ASNsequenceList<SignedCertificate> &results, DistinguishedName &issuerName,
                               ASNoctstr &keyHash, bool encryptionOnly, bool localOnly);
    int findByEmail(ASNsequenceList<SignedCertificate> &results, const char *address, bool encryptionOnly,
                    bool localOnly);

    // Into the local database: 0 inserted, 13 already present, 2 database error.
    int insertCertificate(SignedCertificate &certificate);

    // Path building.
    using CertificateList = ASNsequenceList<SignedCertificate>;
    // The certificates on the way up a path being built, not owned: each
    // outlives the search above it.
    using ChainList = std::vector<SignedCertificate *>;
    using References = std::vector<CertRef>;
    // Bounds of one entry-point call: the certificates on the way up, the
    // caIssuers downloads; beyond either the search gives 10.
    static constexpr int kMaxPathLevels = 32;
    static constexpr int kMaxAiaDownloads = 64;

    // Each appends the path found to `path`; `found` tells whether the
    // starting certificate itself was found, whatever the result.
    int buildPathForCertificate(CertificatePath &path, SignedCertificate &certificate, int pathType, bool localOnly,
                                References *referenceList, bool includeSystemCertificates);
    int buildPathForIssuerAndKeyId(CertificatePath &path, DistinguishedName &issuerName,
                                   AuthorityKeyIdentifier &authorityKeyIdentifier, int pathType, bool localOnly,
                                   bool *found);
    int buildPathForIssuerAndSerial(CertificatePath &path, DistinguishedName &issuerName, ASNinteger &serialNumber,
                                    int pathType, bool localOnly, References *referenceList, bool *found);
    // Continues `path` upward from the certificate of `item` (appended to
    // `path`, which owns it from then on). `chain` holds the certificates
    // on the way, `rejected` the candidates that led nowhere.
    int buildPath(CertificatePath &path, CertificateItem *item, ChainList &chain, CertificateList &rejected,
                  int pathType, bool localOnly, References *referenceList, bool includeSystemCertificates);
    // Tries the issuer candidates of the last certificate of `path` in order.
    int buildPath(CertificatePath &path, CertificateList &candidates, AuthorityKeyIdentifier *authorityKeyIdentifier,
                  bool fetched, ChainList &chain, CertificateList &rejected, int pathType, bool localOnly,
                  References *referenceList, bool includeSystemCertificates);
    // 1 verified (the trust point appended to `path`), -3 none of them, 0
    // memory, -1, -2 or -4 a verification error. A trust point whose
    // extensions fail the check for `pathType` is passed over.
    int verifyByTrustPoints(CertificatePath &path, ASNsequenceList<SignedCertificateWithDesc> &trustList,
                            SignedCertificate &certificate, AuthorityKeyIdentifier *authorityKeyIdentifier,
                            int pathType);
    static bool matchesAuthorityKeyId(SignedCertificate *candidate, AuthorityKeyIdentifier *authorityKeyIdentifier);
    // 1 signed by `issuer`, -3 names or key identifier do not match or the
    // issuer's key usage forbids signing certificates, else the signature
    // check's code.
    static int checkIssuedBy(SignedCertificate &issuer, SignedCertificate &certificate,
                             AuthorityKeyIdentifier *authorityKeyIdentifier);
    // Replaces `list` by the certificates of the system stores (kind 4).
    static void loadSystemCertificates(ASNsequenceList<SignedCertificateWithDesc> &list);
    // The process-wide system trust list, loaded on the first call.
    static ASNsequenceList<SignedCertificateWithDesc> &systemTrustList();

    // Extension check and qualified status.
    // True when every extension of `certificate` is acceptable on a path of
    // `pathType`; a failure writes its entry to the context's report.
    bool checkExtensions(SignedCertificate &certificate, int pathType);
    // Whether `anchor` may end a path of `pathType`: its extensions pass the
    // check of every certificate on the path. Held to it are the trust
    // points and the service certificates of trusted lists.
    bool acceptsAnchor(SignedCertificate &anchor, int pathType);

    // Network retrieval of certificates.
    // Appends the URI of every access description of `accessMethod`: true
    // when one was appended.
    static bool readURLFromAuthorityInformationAccess(AuthorityInfoAccess &aia, std::vector<std::string> &urls,
                                                      const ASNobjectId &accessMethod);
    // The certificates at the caIssuers URLs of `aia` (self-issued CA
    // certificates left out): true when there is one.
    bool netGetCerts(AuthorityInfoAccess &aia, CertificateList &certificates);

    LocalCertificateDb databaseStore;

    // Path verification.
    using CrlList = std::list<std::unique_ptr<SignedCertRevList>>;
    using UrlList = std::vector<std::string>;

    // Verifies a built path (end entity first, anchor last) for `timemark`
    // (none: `now`): the revocation status of every element but the anchor,
    // then the X.509 constraint and policy check. 0 verified, 1 memory,
    // 11 not verified, or a code of the revocation checks.
    int verifyPath(CertificatePath &path, const ASNgenTime *timemark, const ASNgenTime *now, bool checkThisUpdate,
                   int pathType, const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                   bool useOnlyTmpStore, RevocationRefs *revRefs, ReportStream *report,
                   VerificationValues *collector);
    // The status of one element, `issuerItem` its issuer's (or null): 0 with
    // the status in `item`, or a code of the revocation checks.
    int checkRevocation(CertificateItem &item, CertificateItem *issuerItem, const ASNgenTime *timemark,
                        const ASNgenTime *now, bool checkThisUpdate, int pathType,
                        const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                        bool useOnlyTmpStore, RevocationRefs *revRefs, ReportStream *report,
                        VerificationValues *collector);
    // Reads the element's distribution points and fetches the fresh CRL a
    // critical extension demands: 0, or 11 with the element failed. `dpState`
    // 0 none, 1 usable non-critical points (in `distributionUrls`), 2 critical.
    int checkFreshCrl(CertificateItem &item, const ASNgenTime *timemark, const ASNgenTime *now,
                      const CrlsInProgress &crlsInProgress, const OcspInProgress &ocspInProgress,
                      UrlList &distributionUrls, int *dpState, VerificationValues *collector,
                      SignedCertRevList **freshCrl);
    // The CRL the critical extensions demand, or null.
    std::unique_ptr<SignedCertRevList> fetchFreshCrl(SignedCertificate &certificate, int freshState, int dpState,
                                                     const UrlList &freshUrls, const UrlList &distributionUrls);
    // The CRLs of the first http(s), then ldap, URL that gives some; other
    // URLs are passed over. False when none did.
    bool downloadCrls(const UrlList &urls, CrlList &crls, DistinguishedName &issuerName, bool freshFlag);
    // The constraint and policy check: 0, 1 memory, 11 with `x509Failure` set.
    int verifyPathX509(CertificatePath &path);
    // Checks the path's certificates with the Tirva device: 0, 1 refused,
    // 9 device error, 44 a key longer than the device takes.
    int verifyPathOnTirva(std::uint32_t sequenceId, CertificatePath &path);
    // Appends copies of the path's certificates but the last that `list`
    // does not hold yet; the number appended.
    int addPathCertificates(ASNsequenceList<SignedCertificate> &list, CertificatePath &path);

    // FreshestCRL and CRLDistributionPoints of `certificate`: states 0 absent
    // (or unusable and not critical), 1 usable, 2 critical; false for a
    // critical extension that does not decode or pass.
    static bool readCrlDistributionPoints(SignedCertificate &certificate, int &freshState, int &dpState,
                                          UrlList &freshUrls, UrlList &distributionUrls);
    // Every point for all reasons, named by URIs of a full name, and with a
    // CRL issuer (if any) that is `issuerName`; the URIs go to `urls`.
    static bool checkDistributionPoints(CRLDistributionPoints &points, DistinguishedName &issuerName,
                                        UrlList *urls);
    // The latest of the CRLs covering `certificate` (taken out of `crls`), or null.
    static std::unique_ptr<SignedCertRevList> selectCrl(SignedCertificate &certificate, CrlList &crls);

    // Whether a CRL equal to `crl` is under verification higher up.
    static bool crlInProgress(const CrlsInProgress &crls, const SignedCertRevList &crl);

    // Nesting depth of path verifications: 1 in the outermost.
    int verifyDepth = 0;

private:
    // The walk shared by the searches: `ask` on each store, `askDatabase` on the database.
    template <class AskStore, class AskDatabase>
    int search(ASNsequenceList<SignedCertificate> &results, bool localOnly, AskStore ask, AskDatabase askDatabase);

    // Path building of the running entry-point call.
    int certificateForm(CertificatePath &path, CertificateItem *item, ChainList &chain,
                        CertificateList &rejected, int pathType, bool localOnly, References *referenceList,
                        bool includeSystemCertificates);
    int networkCandidates(CertificatePath &path, SignedCertificate &certificate, AuthorityKeyIdentifier *aki,
                          int result, ChainList &chain, CertificateList &rejected, int pathType,
                          References *referenceList, bool includeSystemCertificates);
    int aiaDownloads = 0;

    ValidationContext *ctx = nullptr;
    int operationStoreCount = 0;
    std::array<CertificateStore *, kMaxStores> operationStores{};
    int contextStoreCount = 0;
    std::array<CertificateStore *, kMaxStores> contextStores{};
};
