#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "src/quenzellibs/abs_sync.h"
#include "src/tls/tls_buffer.h"
#include "src/tls/tls_secret.h"
#include "src/tls/tls_sessionrecord.h"

namespace TLSAPI {

class TLSKeyServices;

// What checkTicket found: copies of the PSK and of the cached record, taken
// under the cache's lock, so that eviction or use of the entry by another
// connection cannot pull them away.
struct TLSTicketCheck {
    TLSSecretBytes psk;
    std::unique_ptr<TLSSessionRecord> session;
    bool found = false;
};

// The server's resumable sessions: by session ID (TLS 1.0-1.2) and by
// ticket (TLS 1.3). Each map keeps at most `capacity` entries and drops its
// oldest ones beyond that. Every operation holds the cache's mutex.
class TLSSessionCache {
public:
    static constexpr std::size_t DEFAULT_CAPACITY = 10000;

    explicit TLSSessionCache(std::size_t capacity = DEFAULT_CAPACITY);
    TLSSessionCache(const TLSSessionCache &) = delete;
    TLSSessionCache &operator=(const TLSSessionCache &) = delete;

    // A fresh 32-byte ID not in use: 0, or 7 when the generator fails.
    int getNewID(TLSKeyServices &engineContext, ByteVector &idOut);
    void freeID(const ByteVector &id);
    // Keeps the first session stored under an ID.
    void addSession(const ByteVector &id, const TLSSessionRecord &record);
    // A copy of the session stored under `id` (its stored time refreshed), or none.
    std::unique_ptr<TLSSessionRecord> findSession(const ByteVector &id);
    void addTicketSession(const ByteVector &ticket, const TLSSecretBytes &psk, std::uint32_t ageAdd,
                          const TLSSessionRecord &record);
    void checkTicket(TLSTicketCheck &result, const ByteVector &ticket, std::uint32_t obfuscatedAge);
    // Forgets a ticket once it resumed a session, so it resumes only once.
    void ticketUsed(const ByteVector &ticket);

    std::uint32_t ticketLifetime = 0;

private:
    struct TicketEntry {
        std::unique_ptr<TLSSessionRecord> session;
        std::uint32_t ageAdd = 0;
        TLSSecretBytes psk;
    };
    struct Guard {
        explicit Guard(QUENZELLIBS::Abs_Mutex &m) : mutex(m) { mutex.lock(); }
        ~Guard() { mutex.unlock(); }
        QUENZELLIBS::Abs_Mutex &mutex;
    };

    std::size_t capacity;
    std::map<ByteVector, std::unique_ptr<TLSSessionRecord>> sessionsById;
    std::deque<ByteVector> idOrder;
    std::set<ByteVector> idsInUse;
    std::map<ByteVector, TicketEntry> sessionsByTicket;
    std::deque<ByteVector> ticketOrder;
    QUENZELLIBS::Abs_Mutex lock{true};
};

}  // namespace TLSAPI
