#include <gtest/gtest.h>

#include <cstring>
#include <ctime>

#include "libx509/certificate.h"
#include "src/tls/tls_sessionrecord.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace TLSAPI;

namespace {

std::int64_t now() { return static_cast<std::int64_t>(std::time(nullptr)); }

InputBuffer reader(const ByteVector &blob) {
    InputBuffer in;
    in.append(blob.data(), blob.size());
    return in;
}

TLSSessionRecord tls13Record(std::uint32_t suite, std::size_t pskLength, std::int64_t received = now()) {
    TLSSessionRecord r;
    r.version = 0x0304;
    r.cipherSuiteId = suite;
    r.keyShareGroup = 24;
    std::memset(r.secret, 0xAB, sizeof r.secret);
    r.addTicket(TLSSecretBytes(pskLength, 0x11), ByteVector{1, 2, 3}, 7200, 0x01020304, received);
    r.addTicket(TLSSecretBytes(pskLength, 0x22), ByteVector{4, 5}, 7200, 5, received);
    return r;
}

}  // namespace

TEST(SessionRecord, Tls12BlobRoundTrip) {
    TLSSessionRecord r;
    r.version = 0x0303;
    r.cipherSuiteId = 0xC02F;
    for (int i = 0; i < 48; ++i) r.secret[i] = static_cast<std::uint8_t>(i);
    ByteVector blob;
    ASSERT_EQ(r.exportSession(blob), IO_OK);
    ASSERT_EQ(blob.size(), 54u);
    EXPECT_EQ(blob[0], 0x03);
    EXPECT_EQ(blob[1], 0x03);
    EXPECT_EQ((ByteVector{blob[2], blob[3], blob[4], blob[5]}), (ByteVector{0x2F, 0xC0, 0, 0}));  // little-endian

    TLSSessionRecord back;
    InputBuffer in = reader(blob);
    ASSERT_EQ(back.importSession(in), IO_OK);
    EXPECT_EQ(back.version, 0x0303);
    EXPECT_EQ(back.cipherSuiteId, 0xC02Fu);
    EXPECT_EQ(std::memcmp(back.secret, r.secret, 48), 0);
}

TEST(SessionRecord, Tls13BlobCarriesFirstTicketAndNoSecret) {
    struct Row {
        std::uint32_t suite;
        std::size_t psk;
    } rows[] = {{0x1301, 32}, {0x1302, 48}};
    for (const Row &row : rows) {
        TLSSessionRecord r = tls13Record(row.suite, row.psk);
        ByteVector blob;
        ASSERT_EQ(r.exportSession(blob), IO_OK);
        ASSERT_EQ(blob.size(), 2 + 4 + 48 + 1 + 1 + row.psk + 2 + 3 + 4 + 4 + 8);
        EXPECT_EQ(ByteVector(blob.begin() + 6, blob.begin() + 54), ByteVector(48, 0x77));
        // Age add before lifetime, both big-endian.
        const std::size_t at = 55 + 1 + row.psk + 2 + 3;
        EXPECT_EQ(ByteVector(blob.begin() + at, blob.begin() + at + 8),
                  (ByteVector{1, 2, 3, 4, 0, 0, 0x1C, 0x20}));

        TLSSessionRecord back;
        InputBuffer in = reader(blob);
        ASSERT_EQ(back.importSession(in), IO_OK) << row.suite;
        EXPECT_TRUE(back.sameParameters(r));
        EXPECT_EQ(std::memcmp(back.secret, ByteVector(48, 0x77).data(), 48), 0);
        ASSERT_EQ(back.tickets.size(), 1u);
        const TLSTicketRecord &t = back.tickets.front();
        EXPECT_EQ(t.resumptionPsk, TLSSecretBytes(row.psk, 0x11));
        EXPECT_EQ(t.ticket, (ByteVector{1, 2, 3}));
        EXPECT_EQ(t.ageAdd, 0x01020304u);
        EXPECT_EQ(t.lifetime, 7200u);
        EXPECT_EQ(t.receiveTime, r.tickets.front().receiveTime);
    }
}

TEST(SessionRecord, MalformedBlobsRefused) {
    TLSSessionRecord good = tls13Record(0x1301, 32);
    ByteVector blob;
    ASSERT_EQ(good.exportSession(blob), IO_OK);
    auto edited = [&](std::size_t at, std::uint8_t value) {
        ByteVector b = blob;
        b[at] = value;
        return b;
    };
    const std::size_t pskLenAt = 55, ticketLenAt = 55 + 1 + 32;
    ByteVector stale;
    ASSERT_EQ(tls13Record(0x1301, 32, now() - 7200).exportSession(stale), IO_OK);
    ByteVector trailing = blob;
    trailing.push_back(0x30);
    struct Row {
        const char *what;
        ByteVector bytes;
        IOStatus expected;
    } rows[] = {
        {"unknown suite", edited(2, 0x99), IO_INTERNAL_ERROR},
        {"TLS 1.2 suite under TLS 1.3", edited(2, 0x2F), IO_INTERNAL_ERROR},
        {"bad group", edited(54, 29), IO_INTERNAL_ERROR},
        {"no group", ByteVector(blob.begin(), blob.begin() + 54), IO_NEED_MORE_DATA},
        {"PSK length 31", edited(pskLenAt, 31), IO_INVALID_LENGTH},
        {"PSK length 49", edited(pskLenAt, 49), IO_INVALID_LENGTH},
        {"PSK length not the suite's", edited(pskLenAt, 33), IO_NEED_MORE_DATA},
        {"empty ticket", [&] { ByteVector b = edited(ticketLenAt, 0); b[ticketLenAt + 1] = 0; return b; }(),
         IO_INVALID_LENGTH},
        {"ticket cut short", ByteVector(blob.begin(), blob.end() - 1), IO_NEED_MORE_DATA},
        {"expired ticket", stale, IO_INTERNAL_ERROR},
        {"trailing bytes", trailing, IO_INTERNAL_ERROR},
    };
    for (const Row &row : rows) {
        TLSSessionRecord r;
        InputBuffer in = reader(row.bytes);
        EXPECT_EQ(r.importSession(in), row.expected) << row.what;
    }
    // A 48-byte PSK where the suite's hash gives 32 is refused even when
    // the blob is well formed.
    TLSSessionRecord wrong = tls13Record(0x1302, 48);
    ByteVector mismatch;
    ASSERT_EQ(wrong.exportSession(mismatch), IO_OK);
    mismatch[2] = 0x01;
    TLSSessionRecord r;
    InputBuffer in = reader(mismatch);
    EXPECT_EQ(r.importSession(in), IO_INTERNAL_ERROR);
}

TEST(SessionRecord, TicketsTakenOnceAndExpiredOnesPruned) {
    TLSSessionRecord r;
    r.version = 0x0304;
    r.cipherSuiteId = 0x1301;
    ByteVector empty;
    EXPECT_EQ(r.exportSession(empty), IO_INTERNAL_ERROR);  // no ticket to offer

    r.addTicket(TLSSecretBytes(32, 1), ByteVector{1}, 10, 0, now() - 10);  // expires now
    r.addTicket(TLSSecretBytes(32, 2), ByteVector{2}, 100, 0, now());
    r.addTicket(TLSSecretBytes(32, 3), ByteVector{3}, 100, 0, now());
    r.removeExpiredTickets(now());
    ASSERT_EQ(r.tickets.size(), 2u);
    EXPECT_EQ(r.tickets.front().ticket, ByteVector{2});

    TLSSessionRecord copy(r);
    EXPECT_EQ(copy.tickets.size(), 2u);
    EXPECT_TRUE(copy.sameParameters(r));
    copy.keyShareGroup = 25;
    EXPECT_FALSE(copy.sameParameters(r));
}

// The peer's verified path travels after the secret or the ticket.
TEST(SessionRecord, PeerCertificatesCarriedInTheBlob) {
    orvalis::test::TempDir dir;
    std::vector<ByteVector> ders;
    for (const char *name : {"leaf", "ca"}) {
        const auto key = orvalis::test::opensslGenKey(dir.path(), name, {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ders.push_back(orvalis::test::opensslSelfSigned(dir.path(), name, key, {}).der);
    }
    TLSSessionRecord tls12;
    tls12.version = 0x0303;
    tls12.cipherSuiteId = 0xC02B;
    TLSSessionRecord tls13 = tls13Record(0x1301, 32);
    for (TLSSessionRecord *r : {&tls12, &tls13}) {
        for (const ByteVector &der : ders) {
            auto certificate = std::make_unique<SignedCertificate>();
            ASSERT_EQ(certificate->readFrom(der, 0), static_cast<int>(der.size()));
            r->peerCertificates.AddTail(certificate.release());
        }
        ByteVector blob;
        ASSERT_EQ(r->exportSession(blob), IO_OK);
        const std::size_t certificates = ders[0].size() + ders[1].size();
        EXPECT_EQ(ByteVector(blob.end() - static_cast<std::ptrdiff_t>(certificates),
                             blob.end() - static_cast<std::ptrdiff_t>(ders[1].size())),
                  ders[0]);

        TLSSessionRecord back;
        InputBuffer in = reader(blob);
        ASSERT_EQ(back.importSession(in), IO_OK);
        ASSERT_EQ(back.peerCertificates.GetCount(), 2);
        TLSSessionRecord copy(back);
        ASSERT_EQ(copy.peerCertificates.GetCount(), 2);
        EXPECT_TRUE(*copy.peerCertificates.GetHead() == *r->peerCertificates.GetHead());
        EXPECT_TRUE(*copy.peerCertificates.GetTail() == *r->peerCertificates.GetTail());
        ByteVector again;
        ASSERT_EQ(copy.exportSession(again), IO_OK);
        EXPECT_EQ(again, blob);

        // A certificate cut short: the one before it stays, the result is 7.
        ByteVector cut(blob.begin(), blob.end() - 1);
        TLSSessionRecord broken;
        InputBuffer cutIn = reader(cut);
        EXPECT_EQ(broken.importSession(cutIn), IO_INTERNAL_ERROR);
        EXPECT_EQ(broken.peerCertificates.GetCount(), 1);
    }
}
