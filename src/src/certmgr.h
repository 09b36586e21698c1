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
#include <mutex>
#include <string>
#include <vector>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/extensions.h"
#include "src/src/localcrtdb.h"
#include "src/src/sgcrtdsc.h"

class ASNinteger;
class ASNobjectId;
class ASNoctstr;
class CertificateItem;
class CertificatePath;
class CertificateStore;
class DistinguishedName;
struct CertRef;
struct ORVctx;

// Engine options of path building.
inline constexpr std::int32_t ORVOPT_NO_PATH_BUILDING = 37;
inline constexpr std::int32_t ORVOPT_TSL_MAX_AGE_DAYS = 39;

class CertificateManager {
public:
    static constexpr int kMaxStores = 256;

    // Results besides the stores' 0, 1 and 14.
    static constexpr int kInserted = 0;
    static constexpr int kDatabaseError = 2;
    static constexpr int kAlreadyPresent = 13;
    static constexpr int kNoMemory = 1;
    static constexpr int kNoPath = 10;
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
    void attachContext(ORVctx *context);
    void rebindDatabaseStore();
    ORVctx *context() const { return ctx; }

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
    int buildPath(CertificatePath &path, CertificateItem *item, CertificateList &chain, CertificateList &rejected,
                  int pathType, bool localOnly, References *referenceList, bool includeSystemCertificates);
    // Tries the issuer candidates of the last certificate of `path` in order.
    int buildPath(CertificatePath &path, CertificateList &candidates, AuthorityKeyIdentifier *authorityKeyIdentifier,
                  bool fetched, CertificateList &chain, CertificateList &rejected, int pathType, bool localOnly,
                  References *referenceList, bool includeSystemCertificates);
    // 1 verified (the trust point appended to `path`), -3 none of them, 0
    // memory, -1, -2 or -4 a verification error.
    int verifyByTrustPoints(CertificatePath &path, ASNsequenceList<SignedCertificateWithDesc> &trustList,
                            SignedCertificate &certificate, AuthorityKeyIdentifier *authorityKeyIdentifier);
    static bool matchesAuthorityKeyId(SignedCertificate *candidate, AuthorityKeyIdentifier *authorityKeyIdentifier);
    // 1 signed by `issuer`, -3 names or key identifier do not match, else
    // the signature check's code.
    static int checkIssuedBy(SignedCertificate &issuer, SignedCertificate &certificate,
                             AuthorityKeyIdentifier *authorityKeyIdentifier);
    // Replaces `list` by the certificates of the system stores (kind 4).
    static void loadSystemCertificates(ASNsequenceList<SignedCertificateWithDesc> &list);
    // The process-wide system trust list, loaded on the first call.
    static ASNsequenceList<SignedCertificateWithDesc> &systemTrustList();
    // Cleared for the trusted-list manager's own context, whose path
    // building must not ask the lists (their lock is not re-entrant).
    bool consultTrustedLists = true;

    // Extension check and qualified status.
    // True when every extension of `certificate` is acceptable on a path of
    // `pathType`; a failure writes its entry to the context's report.
    bool checkExtensions(SignedCertificate &certificate, int pathType);

    // Network retrieval of certificates.
    // Appends the URI of every access description of `accessMethod`: true
    // when one was appended.
    static bool readURLFromAuthorityInformationAccess(AuthorityInfoAccess &aia, std::vector<std::string> &urls,
                                                      const ASNobjectId &accessMethod);
    // The certificates at the caIssuers URLs of `aia` (self-issued CA
    // certificates left out): true when there is one.
    bool netGetCerts(AuthorityInfoAccess &aia, CertificateList &certificates);

    LocalCertificateDb databaseStore;

private:
    // The walk shared by the searches: `ask` on each store, `askDatabase` on the database.
    template <class AskStore, class AskDatabase>
    int search(ASNsequenceList<SignedCertificate> &results, bool localOnly, AskStore ask, AskDatabase askDatabase);

    // Path building of the running entry-point call.
    int certificateForm(CertificatePath &path, CertificateItem *item, CertificateList &chain,
                        CertificateList &rejected, int pathType, bool localOnly, References *referenceList,
                        bool includeSystemCertificates);
    int networkCandidates(CertificatePath &path, SignedCertificate &certificate, AuthorityKeyIdentifier *aki,
                          int result, CertificateList &chain, CertificateList &rejected, int pathType,
                          References *referenceList, bool includeSystemCertificates);
    int aiaDownloads = 0;

    ORVctx *ctx = nullptr;
    int operationStoreCount = 0;
    std::array<CertificateStore *, kMaxStores> operationStores{};
    int contextStoreCount = 0;
    std::array<CertificateStore *, kMaxStores> contextStores{};
};
