#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <deque>

#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_sessioncache.h"

using namespace TLSAPI;

namespace {

// Hands out scripted 32-byte IDs (each filled with one byte value), or a
// generator failure for a value of -1.
class ScriptedRandom : public TLSSoftwareKeyServices {
public:
    std::deque<int> script;
    int rbgFill(std::uint8_t *buffer, std::size_t length) override {
        const int next = script.front();
        script.pop_front();
        if (next < 0) return 11;
        std::memset(buffer, next, length);
        return 0;
    }
};

ByteVector bytes(std::size_t n, std::uint8_t v) { return ByteVector(n, v); }

TLSSessionRecord recordWithSuite(std::uint32_t suite) {
    TLSSessionRecord r;
    r.cipherSuiteId = suite;
    r.secret[0] = static_cast<std::uint8_t>(suite);
    return r;
}

}  // namespace

TEST(SessionCache, NewIdsAvoidIdsInUseAndReturnAfterFree) {
    TLSSessionCache cache;
    ScriptedRandom rng;
    rng.script = {1, 1, 2, 1, -1};
    ByteVector a, b, c, d;
    ASSERT_EQ(cache.getNewID(rng, a), 0);
    EXPECT_EQ(a, bytes(32, 1));
    ASSERT_EQ(cache.getNewID(rng, b), 0);  // 1 is in use: drawn again
    EXPECT_EQ(b, bytes(32, 2));
    cache.freeID(a);
    ASSERT_EQ(cache.getNewID(rng, c), 0);
    EXPECT_EQ(c, bytes(32, 1));
    EXPECT_EQ(cache.getNewID(rng, d), 7);
}

TEST(SessionCache, AddKeepsFirstSessionAndFindRefreshesTime) {
    TLSSessionCache cache;
    const ByteVector id = bytes(32, 9);
    EXPECT_EQ(cache.findSession(id), nullptr);
    EXPECT_EQ(cache.findSession(ByteVector{}), nullptr);
    TLSSessionRecord first = recordWithSuite(0xC02F);
    first.time = 5;
    cache.addSession(id, first);
    cache.addSession(id, recordWithSuite(0x009C));
    std::unique_ptr<TLSSessionRecord> found = cache.findSession(id);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->cipherSuiteId, 0xC02Fu);
    EXPECT_EQ(found->secret[0], 0x2F);
    EXPECT_GE(found->time, static_cast<std::int64_t>(std::time(nullptr)) - 1);
    // The caller owns its copy: the entry's eviction does not touch it.
    TLSSessionCache small(1);
    small.addSession(id, first);
    std::unique_ptr<TLSSessionRecord> held = small.findSession(id);
    small.addSession(bytes(32, 10), recordWithSuite(0x009C));
    EXPECT_EQ(small.findSession(id), nullptr);
    EXPECT_EQ(held->cipherSuiteId, 0xC02Fu);
}

TEST(SessionCache, OldestEntriesDroppedBeyondCapacity) {
    TLSSessionCache cache(3);
    for (std::uint8_t i = 1; i <= 5; ++i) cache.addSession(bytes(32, i), recordWithSuite(i));
    for (std::uint8_t i = 1; i <= 5; ++i)
        EXPECT_EQ(cache.findSession(bytes(32, i)) != nullptr, i > 2) << int(i);

    // Tickets: a used ticket frees its place, the oldest live ones go first.
    for (std::uint8_t i = 1; i <= 3; ++i) cache.addTicketSession(bytes(8, i), TLSSecretBytes(32, i), 0, recordWithSuite(i));
    cache.ticketUsed(bytes(8, 2));
    cache.addTicketSession(bytes(8, 4), TLSSecretBytes(32, 4), 0, recordWithSuite(4));
    cache.addTicketSession(bytes(8, 5), TLSSecretBytes(32, 5), 0, recordWithSuite(5));
    for (std::uint8_t i = 1; i <= 5; ++i) {
        TLSTicketCheck check;
        cache.checkTicket(check, bytes(8, i), 0);
        EXPECT_EQ(check.found, i >= 3) << int(i);
    }
    // Many add/use rounds stay within the bound.
    for (int round = 0; round < 1000; ++round) {
        const ByteVector t = {static_cast<std::uint8_t>(round >> 8), static_cast<std::uint8_t>(round), 0xEE};
        cache.addTicketSession(t, TLSSecretBytes(32, 1), 0, recordWithSuite(1));
        cache.ticketUsed(t);
    }
    TLSTicketCheck check;
    cache.checkTicket(check, bytes(8, 5), 0);
    EXPECT_TRUE(check.found);
}

TEST(SessionCache, TicketAgeWindow) {
    struct Row {
        std::uint32_t lifetime, ageAdd, reported;
        bool valid;
    } rows[] = {
        {7200, 0xFFFFFFF0u, 0x00000010u, true},   // 32 ms across the wrap
        {7200, 0xFFFFFFF0u, 0xFFFFFFEFu, false},  // one ms "before" issue
        {0, 1000, 1000 + 76, true},
        {0, 1000, 1000 + 77, false},
        {1, 0, 1076, true},
        {1, 0, 1077, false},
    };
    for (const Row &row : rows) {
        TLSSessionCache cache;
        cache.ticketLifetime = row.lifetime;
        const ByteVector ticket = bytes(96, 0x42);
        cache.addTicketSession(ticket, TLSSecretBytes(32, 0x5A), row.ageAdd, recordWithSuite(0x1301));
        TLSTicketCheck check;
        check.found = true;
        cache.checkTicket(check, ticket, row.reported);
        EXPECT_EQ(check.found, row.valid) << row.lifetime << " " << row.reported;
        if (row.valid) {
            EXPECT_EQ(check.psk, TLSSecretBytes(32, 0x5A));
            ASSERT_NE(check.session, nullptr);
            EXPECT_EQ(check.session->cipherSuiteId, 0x1301u);
        }
    }
}

TEST(SessionCache, TicketResumesOnlyOnce) {
    TLSSessionCache cache;
    const ByteVector ticket = bytes(96, 1);
    cache.addTicketSession(ticket, TLSSecretBytes(32, 1), 0, recordWithSuite(0x1301));
    cache.addTicketSession(ticket, TLSSecretBytes(32, 2), 0, recordWithSuite(0x1302));  // ignored
    TLSTicketCheck check;
    cache.checkTicket(check, ticket, 0);
    ASSERT_TRUE(check.found);
    EXPECT_EQ(check.session->cipherSuiteId, 0x1301u);
    cache.ticketUsed(ticket);
    EXPECT_EQ(check.session->cipherSuiteId, 0x1301u);  // the copy outlives the entry
    cache.checkTicket(check, ticket, 0);
    EXPECT_FALSE(check.found);
    EXPECT_EQ(check.session, nullptr);
    cache.ticketUsed(ticket);  // already gone: nothing happens
}
