#pragma once

// The revocation manager of an engine context: CRL and OCSP handling, with
// the context's CRL database. CRL verification and storage belong to the
// certificate validation, which is not part of this build: both answer
// kNotBuilt, never success.

#include <memory>

#include "src/src/crldb.h"

class SignedCertRevList;
struct ORVctx;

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

private:
    ORVctx *ctx = nullptr;
    std::unique_ptr<Crldb> crldb;
};
