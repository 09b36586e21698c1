#include "src/stores/cachemgr.h"

#include <ctime>

#include "libutils/src/vidid.h"
#include "src/core/orvclock.h"
#include "src/db_sql/db_mem_lock.h"

namespace {

// Appends copies of every certificate of `from` to `to`.
void copyCertificates(ASNsequenceList<SignedCertificate> &from, ASNsequenceList<SignedCertificate> &to) {
    for (ListPosition pos = from.GetHeadPosition(); pos;) {
        auto copy = std::make_unique<SignedCertificate>(*from.GetNext(pos));
        if (to.AddTail(copy.get())) copy.release();
    }
}

// A copy of the query key in the type of `kind`.
std::unique_ptr<ASNobject> copyKey(int kind, ASNobject &key) {
    switch (kind) {
    case CacheManager::kBySubject: {
        auto copy = std::make_unique<DistinguishedName>();
        *copy = dynamic_cast<DistinguishedName &>(key);
        return copy;
    }
    case CacheManager::kByEmail: {
        auto copy = std::make_unique<ASNoctstr>();
        copy->copyFrom(dynamic_cast<ASNoctstr &>(key));
        return copy;
    }
    case CacheManager::kByIssuerAndSerial: {
        auto &id = dynamic_cast<ASNCertificateID &>(key);
        auto copy = std::make_unique<ASNCertificateID>();
        copy->issuer = id.issuer;
        copy->serialNumber.copyFrom(id.serialNumber);
        return copy;
    }
    default:
        vididAssertFailed("0", "src/src/cachemgr", 286);
    }
}

bool keysEqual(int kind, ASNobject &stored, ASNobject &key, int line) {
    switch (kind) {
    case CacheManager::kBySubject:
        return dynamic_cast<DistinguishedName &>(stored) == dynamic_cast<DistinguishedName &>(key);
    case CacheManager::kByEmail:
        return dynamic_cast<ASNoctstr &>(stored).equals(dynamic_cast<ASNoctstr &>(key));
    case CacheManager::kByIssuerAndSerial:
        return dynamic_cast<ASNCertificateID &>(stored) == dynamic_cast<ASNCertificateID &>(key);
    default:
        vididAssertFailed("0", "src/src/cachemgr", line);
    }
}

}  // namespace

CacheManager::CacheManager(Clock clock, int queryCapacity)
    : clock_(std::move(clock)),
      queryCapacity_(queryCapacity),
      connectionsLock_(true),
      crlItemsLock_(true),
      crtQueriesLock_(true) {}

CacheManager::~CacheManager() {
    MemStoreLock connections(connectionsLock_);
    MemStoreLock crls(crlItemsLock_);
    MemStoreLock queries(crtQueriesLock_);
    connections_.clear();
    crlItems_.clear();
    crtQueries_.clear();
}

CacheManager &CacheManager::instance() {
    // On the engine clock, which tests may set.
    static CacheManager manager(orvClockNow);
    return manager;
}

std::int64_t CacheManager::now() const {
    return clock_ ? clock_() : static_cast<std::int64_t>(std::time(nullptr));
}

bool CacheManager::connectionListed(const std::string &host, std::int32_t port, std::int64_t at) {
    return firstLive(connections_, at, [&](const Connection &record) {
               return record.port == port && record.host == host;
           }) != nullptr;
}

bool CacheManager::isServerUnavailable(const char *host, std::int32_t port) {
    const std::string wanted = host ? host : "";
    MemStoreLock hold(connectionsLock_);
    return connectionListed(wanted, port, now());
}

void CacheManager::markServerUnavailable(const char *host, std::int32_t port) {
    auto record = std::make_unique<Connection>();
    record->host = host ? host : "";
    if (record->host.size() > kMaxHostLength) record->host.resize(kMaxHostLength);
    record->port = port;
    MemStoreLock hold(connectionsLock_);
    record->time = now();
    if (connectionListed(record->host, port, record->time)) return;
    connections_.push_back(std::move(record));
}

void CacheManager::addCrl(SignedCertRevList &crl, bool flag) {
    MemStoreLock hold(crlItemsLock_);
    const std::int64_t at = now();
    if (firstLive(crlItems_, at, [&](CrlCacheItem &item) {
            return item.flag == flag && item.crl.tbsCertList.issuer == crl.tbsCertList.issuer &&
                   item.crl.signatureValue.equals(crl.signatureValue);
        }))
        return;
    auto item = std::make_unique<CrlCacheItem>();
    item->crl = crl;
    item->time = at;
    item->flag = flag;
    crlItems_.push_back(std::move(item));
}

bool CacheManager::findCrl(DistinguishedName &issuer, std::list<std::unique_ptr<SignedCertRevList>> &results,
                           bool flaggedOnly) {
    MemStoreLock hold(crlItemsLock_);
    const std::int64_t at = now();
    CrlCacheItem *item = firstLive(crlItems_, at, [&](CrlCacheItem &candidate) {
        return (!flaggedOnly || candidate.flag) && candidate.crl.tbsCertList.issuer == issuer;
    });
    if (item == nullptr) return false;
    results.push_back(std::make_unique<SignedCertRevList>(item->crl));
    return true;
}

void CacheManager::dropFlaggedCrls() {
    MemStoreLock hold(crlItemsLock_);
    crlItems_.remove_if([](const std::unique_ptr<CrlCacheItem> &item) { return item->flag; });
}

void CacheManager::clearCrls() {
    MemStoreLock hold(crlItemsLock_);
    crlItems_.clear();
}

void CacheManager::addQuery(int kind, DistinguishedName &name, ASNobject &key,
                            ASNsequenceList<SignedCertificate> &results, std::int32_t status) {
    if (queryCapacity_ < 1) return;
    MemStoreLock hold(crtQueriesLock_);
    const std::int64_t at = now();
    if (firstLive(crtQueries_, at, [&](CrtQuery &query) {
            return query.kind == kind && query.name == name && keysEqual(kind, *query.key, key, 254);
        }))
        return;
    if (crtQueries_.size() >= static_cast<std::size_t>(queryCapacity_)) crtQueries_.pop_front();
    auto query = std::make_unique<CrtQuery>();
    query->kind = kind;
    query->name = name;
    query->key = copyKey(kind, key);
    copyCertificates(results, query->certificates);
    query->status = status;
    query->time = at;
    crtQueries_.push_back(std::move(query));
}

bool CacheManager::findQuery(int kind, DistinguishedName &name, ASNobject &key,
                             ASNsequenceList<SignedCertificate> &results, std::int32_t &status) {
    if (queryCapacity_ < 1) return false;
    MemStoreLock hold(crtQueriesLock_);
    const std::int64_t at = now();
    CrtQuery *query = firstLive(crtQueries_, at, [&](CrtQuery &candidate) {
        return candidate.kind == kind && candidate.name == name && keysEqual(kind, *candidate.key, key, 336);
    });
    if (query == nullptr) return false;
    copyCertificates(query->certificates, results);
    status = query->status;
    return true;
}
