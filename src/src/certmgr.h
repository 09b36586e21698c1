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

#include <array>
#include <cstdint>

#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "src/src/localcrtdb.h"

class ASNoctstr;
class CertificatePath;
class CertificateStore;
class DistinguishedName;
struct ORVctx;

class CertificateManager {
public:
    static constexpr int kMaxStores = 256;

    // Results besides the stores' 0, 1 and 14.
    static constexpr int kInserted = 0;
    static constexpr int kDatabaseError = 2;
    static constexpr int kAlreadyPresent = 13;
    // Path building is not part of this build: never a path.
    static constexpr int kNotBuilt = -1;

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

    // The certification path of `certificate`; kNotBuilt in this build.
    int buildPathForCertificate(CertificatePath &path, SignedCertificate &certificate, int pathType, bool localOnly,
                                void *referenceList, bool includeSystemCertificates);

    LocalCertificateDb databaseStore;

private:
    // The walk shared by the searches: `ask` on each store, `askDatabase` on the database.
    template <class AskStore, class AskDatabase>
    int search(ASNsequenceList<SignedCertificate> &results, bool localOnly, AskStore ask, AskDatabase askDatabase);

    ORVctx *ctx = nullptr;
    int operationStoreCount = 0;
    std::array<CertificateStore *, kMaxStores> operationStores{};
    int contextStoreCount = 0;
    std::array<CertificateStore *, kMaxStores> contextStores{};
};
