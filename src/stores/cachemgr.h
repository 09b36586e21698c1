#pragma once

// The process-wide caches in front of the network: servers whose connection
// failed, CRLs fetched from the network and the results of network
// certificate queries, each kept for `kLifetime` seconds (an entry exactly
// that old is still valid) and each list under its own mutex. Expired
// entries are deleted by the walks that pass them.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>

#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"
#include "src/core/asncertid.h"
#include "src/quenzellibs/abs_sync.h"

class CacheManager {
public:
    // Seconds since 1970-01-01 UTC.
    using Clock = std::function<std::int64_t()>;

    static constexpr std::int64_t kLifetime = 300;
    static constexpr int kQueryCapacity = 100;
    static constexpr std::size_t kMaxHostLength = 255;

    // Query kinds and the type of their key.
    static constexpr int kBySubject = 0;  // DistinguishedName
    static constexpr int kByEmail = 1;    // ASNoctstr
    static constexpr int kByIssuerAndSerial = 2;  // ASNCertificateID

    struct Connection {
        std::string host;
        std::int32_t port = 0;
        std::int64_t time = 0;
    };
    struct CrlCacheItem {
        SignedCertRevList crl;
        std::int64_t time = 0;
        bool flag = false;
    };
    struct CrtQuery {
        int kind = 0;
        DistinguishedName name;
        std::unique_ptr<ASNobject> key;
        ASNsequenceList<SignedCertificate> certificates;
        std::int32_t status = 0;
        std::int64_t time = 0;
    };

    // The wall clock when `clock` is empty. Throws the mutex's exception
    // when a mutex cannot be made.
    explicit CacheManager(Clock clock = {}, int queryCapacity = kQueryCapacity);
    ~CacheManager();
    CacheManager(const CacheManager &) = delete;
    CacheManager &operator=(const CacheManager &) = delete;

    // The process's instance, on the engine clock (orvClockNow).
    static CacheManager &instance();

    // `host` compares exactly; a host longer than kMaxHostLength is stored cut.
    bool isServerUnavailable(const char *host, std::int32_t port);
    void markServerUnavailable(const char *host, std::int32_t port);

    // Keeps a copy unless one of the same flag, issuer and signature is kept.
    void addCrl(SignedCertRevList &crl, bool flag);
    // Appends a copy of the first kept CRL of `issuer` (flagged ones only with `flaggedOnly`).
    bool findCrl(DistinguishedName &issuer, std::list<std::unique_ptr<SignedCertRevList>> &results,
                 bool flaggedOnly);
    void dropFlaggedCrls();
    // Forgets every kept CRL (an outermost path verification starts afresh).
    void clearCrls();

    // `key` has the type of `kind`. The oldest entry gives way when the list is full.
    void addQuery(int kind, DistinguishedName &name, ASNobject &key, ASNsequenceList<SignedCertificate> &results,
                  std::int32_t status);
    // Copies the certificates and the status of the entry of that kind, name and key.
    bool findQuery(int kind, DistinguishedName &name, ASNobject &key, ASNsequenceList<SignedCertificate> &results,
                   std::int32_t &status);

private:
    std::int64_t now() const;
    // Whether an unexpired record has the host and port; deletes expired ones.
    // The caller holds the connections' lock.
    bool connectionListed(const std::string &host, std::int32_t port, std::int64_t at);
    bool expired(std::int64_t stored, std::int64_t at) const { return at > stored + kLifetime; }
    // The first unexpired record of `records` that `match` accepts, or null;
    // deletes the expired records it passes. The caller holds their lock.
    template <typename Record, typename Match>
    Record *firstLive(std::list<std::unique_ptr<Record>> &records, std::int64_t at, Match match) {
        for (auto it = records.begin(); it != records.end();) {
            if (expired((*it)->time, at)) {
                it = records.erase(it);
                continue;
            }
            if (match(**it)) return it->get();
            ++it;
        }
        return nullptr;
    }

    Clock clock_;
    int queryCapacity_;
    QUENZELLIBS::Abs_Mutex connectionsLock_;
    QUENZELLIBS::Abs_Mutex crlItemsLock_;
    QUENZELLIBS::Abs_Mutex crtQueriesLock_;
    std::list<std::unique_ptr<Connection>> connections_;
    std::list<std::unique_ptr<CrlCacheItem>> crlItems_;
    std::list<std::unique_ptr<CrtQuery>> crtQueries_;
};
