/*
 * Keeps import numbers in a map guarded by a mutex. The public methods check the server type
 * before they touch the map and lower-case the name for the key, so "Host" and "HOST" share one
 * entry.
 */
#include "src/db_sql/db_srv_mem.h"

#include <stdexcept>

#include "libutils/src/strutil.h"
#include "src/base/orvexception.h"
#include "src/db_sql/db_mem_lock.h"

namespace {

constexpr std::int32_t kInvalidParameter = 20;  // EORV_API_INV_PAR

}  // namespace

DbSrvMem::DbSrvMem() : mutex_(true) {}

DbSrvMem::DbSrvMem(DbSrvMem &&other) : mutex_(true) {
    // Only the source needs locking, as no other thread can know the new object yet. The mutex
    // itself is not moved; each object has its own.
    MemStoreLock hold(other.mutex_);
    servers_ = std::move(other.servers_);
    // A moved-from map is valid but its content is unspecified, so it is emptied explicitly.
    other.servers_.clear();
}

std::string DbSrvMem::lowered(const std::string &name) {
    std::string text = name;
    stringToLower(text);
    return text;
}

void DbSrvMem::remove(std::int32_t type, const std::string &name) {
    if (type != kCertificateServer) return;
    MemStoreLock hold(mutex_);
    servers_.erase(lowered(name));
}

void DbSrvMem::get(std::int32_t type, const std::string &name, std::int32_t &number) {
    if (type != kCertificateServer)
        throw OrvApiException(kInvalidParameter, "Odczyt numeru importu dozwolony jest tylko dla serwera certyfikatów");
    const std::string key = lowered(name);
    MemStoreLock hold(mutex_);
    const auto it = servers_.find(key);
    if (it == servers_.end()) throw std::runtime_error("Serwer nie znaleziony: " + key);
    number = it->second;
}

void DbSrvMem::set(std::int32_t type, const std::string &name, std::int32_t number) {
    if (type != kCertificateServer)
        throw OrvApiException(kInvalidParameter, "Zmiana numeru importu dozwolona jest tylko dla serwera certyfikatów");
    MemStoreLock hold(mutex_);
    // Inserts a new name or overwrites the number of a stored one.
    servers_[lowered(name)] = number;
}
