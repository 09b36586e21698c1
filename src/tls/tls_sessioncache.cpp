/*
 * Keeps the server's resumable TLS sessions in memory under one mutex, in two separate stores: one
 * keyed by session ID, one by ticket. Each store pairs a map with a queue of keys in order of
 * arrival, and an addition ends by trimming the oldest entries. Records go in and come out as
 * copies, so callers hold no pointer into the cache. A ticket is looked up with checkTicket and
 * removed with ticketUsed; until that second call it can be found again.
 */
#include "src/tls/tls_sessioncache.h"

#include <algorithm>
#include <ctime>

#include "libutils/src/hexcodec.h"
#include "libutils/src/logger.h"
#include "src/tls/tls_keyservices.h"

namespace TLSAPI {

namespace {

constexpr std::size_t kSessionIdSize = 32;

void logLine(const char *prefix, const ByteVector &key, const char *suffix = nullptr) {
    Logger *logger = getLogger();
    if (!logger->isLevelEnabled(kLogDebug)) return;
    std::string hex;
    if (!key.empty()) binaryToHexString(key.data(), static_cast<std::int32_t>(key.size()), nullptr, hex);
    std::string line = prefix + hex;
    if (suffix != nullptr) line += suffix;
    logger->debug(line.c_str(), "tls");
}

// Drops the oldest keys of `order` from `map` until it holds `capacity`.
// Keys already gone (used tickets) are skipped.
template <class Map>
void trimOldest(Map &map, std::deque<ByteVector> &order, std::size_t capacity) {
    // With capacity 2, a map of B, C, D and a queue A, B, C, D whose A was used, erasing A changes
    // nothing, erasing B brings the map to 2 and the loop stops.
    while (map.size() > capacity && !order.empty()) {
        map.erase(order.front());
        order.pop_front();
    }
    // The order queue also holds keys of entries removed by use; keep it
    // from growing past the bound.
    if (order.size() > 2 * capacity + 1) {
        // Rebuilding in queue order keeps the oldest key first. With capacity 2 this runs once a
        // sixth key is queued.
        std::deque<ByteVector> live;
        for (auto &key : order)
            if (map.count(key) != 0) live.push_back(std::move(key));
        order.swap(live);
    }
}

}  // namespace

// A capacity of 0 becomes 1; otherwise an added entry would be trimmed at once.
TLSSessionCache::TLSSessionCache(std::size_t capacity) : capacity(std::max<std::size_t>(capacity, 1)) {}

// Draws until the ID is not in idsInUse, then reserves it there under the same lock, so two
// connections cannot get the same one. The reservation lasts until freeID.
int TLSSessionCache::getNewID(TLSKeyServices &engineContext, ByteVector &idOut) {
    Guard guard(lock);
    for (;;) {
        std::uint8_t drawn[kSessionIdSize];
        if (engineContext.rbgFill(drawn, sizeof drawn) > 10) return IO_INTERNAL_ERROR;
        idOut.assign(drawn, drawn + sizeof drawn);
        if (idsInUse.count(idOut) != 0) continue;
        logLine("### Server session cache: new session id: ", idOut);
        idsInUse.insert(idOut);
        return IO_OK;
    }
}

void TLSSessionCache::freeID(const ByteVector &id) {
    if (id.empty()) return;
    Guard guard(lock);
    logLine("### Server session cache: free session id: ", id);
    idsInUse.erase(id);
}

void TLSSessionCache::addSession(const ByteVector &id, const TLSSessionRecord &record) {
    Guard guard(lock);
    if (sessionsById.count(id) != 0) return;
    logLine("### Server session cache: add session parameters: ", id);
    sessionsById.emplace(id, std::make_unique<TLSSessionRecord>(record));
    idOrder.push_back(id);
    trimOldest(sessionsById, idOrder, capacity);
}

std::unique_ptr<TLSSessionRecord> TLSSessionCache::findSession(const ByteVector &id) {
    if (id.empty()) return nullptr;
    Guard guard(lock);
    const auto it = sessionsById.find(id);
    if (it == sessionsById.end()) {
        logLine("### Server session cache: session id not found: ", id);
        return nullptr;
    }
    logLine("### Server session cache: session id found !!!: ", id);
    // Refreshed before the copy, so both records carry the new time. The place in idOrder does not
    // change: eviction goes by insertion, not by last use.
    it->second->time = static_cast<std::int64_t>(std::time(nullptr));
    return std::make_unique<TLSSessionRecord>(*it->second);
}

void TLSSessionCache::addTicketSession(const ByteVector &ticket, const TLSSecretBytes &psk, std::uint32_t ageAdd,
                                       const TLSSessionRecord &record) {
    Guard guard(lock);
    if (sessionsByTicket.count(ticket) != 0) return;
    logLine("### Server session cache: add session parameters for data: ", ticket);
    sessionsByTicket.emplace(ticket, TicketEntry{std::make_unique<TLSSessionRecord>(record), ageAdd, psk});
    ticketOrder.push_back(ticket);
    trimOldest(sessionsByTicket, ticketOrder, capacity);
}

void TLSSessionCache::checkTicket(TLSTicketCheck &result, const ByteVector &ticket, std::uint32_t obfuscatedAge) {
    Guard guard(lock);
    // Cleared first so that a reused result cannot show an earlier hit; psk is written only for a
    // valid ticket.
    result.found = false;
    result.session.reset();
    const char *status = "not in cache";
    const auto it = sessionsByTicket.find(ticket);
    if (it != sessionsByTicket.end()) {
        const std::uint32_t window = ticketLifetime * 1000u + 77u;
        if (static_cast<std::uint32_t>(obfuscatedAge - it->second.ageAdd) < window) {
            status = "valid";
            result.psk = it->second.psk;
            result.session = std::make_unique<TLSSessionRecord>(*it->second.session);
            result.found = true;
        } else {
            status = "expired";
        }
    }
    std::string suffix = std::string(" status: ") + status;
    logLine("### Server session cache: data check: ", ticket, suffix.c_str());
}

void TLSSessionCache::ticketUsed(const ByteVector &ticket) {
    Guard guard(lock);
    const auto it = sessionsByTicket.find(ticket);
    if (it == sessionsByTicket.end()) return;
    logLine("### Server session cache: data used: ", ticket);
    // The key stays in ticketOrder until trimOldest drops it.
    sessionsByTicket.erase(it);
}

}  // namespace TLSAPI
