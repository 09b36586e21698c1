/*
 * Derives TLS secrets and keys with TLSSecurityParameters and compares them with values that
 * OpenSSL computes from the same inputs. Sides gives a client and a server identical randoms,
 * version, suite and transcript; the tests then run both through the schedule, compare their keys
 * with the oracle and with each other, and send a record across. Each stage builds on the secret
 * left by the one before, so the order of calls matters. Inputs are random, and the seed goes into
 * the trace of a failure. The last tests cover the transcript hash and refused input.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cstring>
#include <stdexcept>

#include "libutils/src/vidid.h"
#include "src/tls/tests/tls_kdf_oracle.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_messages.h"
#include "src/tls/tls_random.h"
#include "src/tls/tls_securityparameters.h"
#include "testsupport/random_data.h"

using namespace TLSAPI;
using namespace tlstest;
using orvalis::test::TestRandom;

namespace {

// Maps the hash ids used by the key schedule to OpenSSL digests. An id outside the list falls
// through to SHA-512, so a wrong id shows up as a mismatch in a comparison and not as an error
// here.
const EVP_MD *md(int hashType) {
    switch (hashType) {
    case 8: return EVP_md5();
    case 1: return EVP_sha1();
    case 3: return EVP_sha256();
    case 4: return EVP_sha384();
    default: return EVP_sha512();
    }
}

// 64 bytes hold the largest digest md() can pick, SHA-512. Only the first len bytes are returned:
// 16 for id 8, 48 for id 4.
Bytes digest(int hashType, const Bytes &data) {
    unsigned char out[64];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), out, &len, md(hashType), nullptr);
    return Bytes(out, out + len);
}

Bytes hmac(int hashType, const Bytes &key, const Bytes &data) {
    unsigned char out[64];
    unsigned int len = 0;
    HMAC(md(hashType), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out, &len);
    return Bytes(out, out + len);
}

// The first operand is taken by value, so the append works on a copy and the caller's randoms can
// be joined again in the other order.
Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes plain(const TLSSecretBytes &b) { return Bytes(b.begin(), b.end()); }

// A client and a server that saw the same hellos and handshake bytes.
struct Sides {
    // The constructor argument is the role: 1 acts as the client, 2 as the server. It decides
    // which half of the derived keys a side writes with.
    TLSSecurityParameters client{1};
    TLSSecurityParameters server{2};
    // cw and sr are the two ends of client-to-server traffic, sw and cr those of the other
    // direction. Comparisons and record checks must pair them that way; cw against sw would
    // compare different keys.
    std::unique_ptr<TLSCipherSuiteBase> cw, cr, sw, sr;
    Bytes cr32, sr32, messages;

    Sides(TLSKeyServices &ks, TestRandom &rng, std::uint16_t version, std::uint16_t code) {
        cr32 = rng.bytes(32);
        sr32 = rng.bytes(32);
        messages = rng.bytes(700);
        for (TLSSecurityParameters *p : {&client, &server}) {
            p->resetHandshakeHash(false);
            std::memcpy(p->clientRandom, cr32.data(), 32);
            std::memcpy(p->serverRandom, sr32.data(), 32);
            p->session.version = version;
            p->session.cipherSuiteId = code;
            // The 700 bytes go in as 300 and 400, while the tests hash them in one call. Equal
            // results show that the split does not affect the transcript.
            p->updateHandshakeHash(messages.data(), 300);
            p->updateHandshakeHash(messages.data() + 300, 400);
        }
        // Version and suite id must already be in the session, because the suites are chosen from
        // them. EXPECT is used since gtest's ASSERT macros return from the function, which does
        // not compile in a constructor.
        EXPECT_TRUE(client.createCipherSuites(&ks, &cw, &cr));
        EXPECT_TRUE(server.createCipherSuites(&ks, &sw, &sr));
    }
};

// Takes the two ends of one direction. EXPECT lets all differing fields be reported in one run.
// For TLS 1.3 macKey carries the traffic secret, so that is compared too.
void expectSameKeys(const TLSKeyRecord &a, const TLSKeyRecord &b) {
    EXPECT_EQ(a.macKey, b.macKey);
    EXPECT_EQ(a.key, b.key);
    EXPECT_EQ(a.iv, b.iv);
    EXPECT_EQ(a.fixedIv, b.fixedIv);
    EXPECT_EQ(a.explicitIv, b.explicitIv);
}

// One application record each way must pass.
void expectRecordsFlow(TLSCipherSuiteBase &cw, TLSCipherSuiteBase &sr, std::uint16_t version) {
    TLSRecord in, prot, out;
    in.init(TLS_CT_APPLICATION_DATA, version);
    // 77 is a multiple of neither 8 nor 16, so the length by itself does not line up with a cipher
    // block.
    in.fragment = Bytes(77, 0x61);
    // Each end has its own counter and both start at 0, so they agree. That fits because every
    // call here comes right after new keys were put in place for the direction it tests.
    std::uint64_t a = 0, b = 0;
    // A failed ASSERT leaves only this helper; the calling test goes on with its next check.
    ASSERT_EQ(cw.encrypt(a, in, prot), IO_OK);
    ASSERT_EQ(sr.decryptRecord(b, prot, out), IO_OK);
    EXPECT_EQ(out.fragment, in.fragment);
}

}  // namespace

// Master secret, key block and its cut, Finished: against OpenSSL's
// TLS1-PRF for every version and cipher kind.
TEST(TlsKeySchedule, Tls10To12AgainstOpenSslPrf) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    TLSSoftwareKeyServices ks;
    struct Row {
        std::uint16_t version;
        std::uint16_t code;
        int prfHash;  // 0: MD5-SHA1
        std::size_t mac, key, iv;  // iv: the IVs taken from the key block per side
    };
    // TLS 1.0 CBC takes a block-sized IV per side from the key block, while CBC from TLS 1.1 on
    // sends one with each record and takes 0. The GCM rows have no MAC key and take 12 IV bytes.
    // The total for 0x002F in TLS 1.0 is 2 * (20 + 16 + 16) = 104 bytes, for 0xC02F 2 * (0 + 16 +
    // 12) = 56.
    const Row rows[] = {
        {TLS_VERSION_31, 0x002F, 0, 20, 16, 16}, {TLS_VERSION_31, 0x000A, 0, 20, 24, 8},
        {TLS_VERSION_32, 0x0035, 0, 20, 32, 0},  {TLS_VERSION_33, 0x002F, 3, 20, 16, 0},
        {TLS_VERSION_33, 0xC024, 4, 48, 32, 0},  {TLS_VERSION_33, 0xC02F, 3, 0, 16, 12},
        {TLS_VERSION_33, 0xC030, 4, 0, 32, 12},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(cipherSuiteName(row.code));
        Sides s(ks, rng, row.version, row.code);
        const Bytes pre = rng.bytes(48);
        // The code under test gets the hash the suite reports, the oracle gets prfHash from the
        // table, so the expected value does not depend on what the suite says.
        const int hash = s.cw->getHash();
        s.client.computeMasterSecret(pre.data(), pre.size(), hash);
        s.server.computeMasterSecret(pre.data(), pre.size(), hash);
        // The client random comes first here, but the server random comes first in the key
        // expansion below. Swapping either pair changes the output completely.
        const Bytes master = opensslPrf(row.prfHash, pre, "master secret", cat(s.cr32, s.sr32), 48);
        // ASSERT, because everything that follows is derived from the master secret and would only
        // repeat the same failure.
        ASSERT_EQ(Bytes(s.client.session.secret, s.client.session.secret + 48), master);

        s.client.computeKeys(*s.cw, *s.cr);
        s.server.computeKeys(*s.sw, *s.sr);
        const std::size_t total = 2 * (row.mac + row.key + row.iv);
        const Bytes block = opensslPrf(row.prfHash, master, "key expansion", cat(s.sr32, s.cr32), total);
        std::size_t at = 0;
        // Cuts the next n bytes off the key block and moves on, so the order of the calls is the
        // layout being checked.
        const auto next = [&](std::size_t n) {
            Bytes part(block.begin() + static_cast<std::ptrdiff_t>(at),
                       block.begin() + static_cast<std::ptrdiff_t>(at + n));
            at += n;
            return part;
        };
        // Declarators in one statement are initialised left to right, which next() relies on;
        // function arguments would give no such order. For 0x000A the parts start at 0, 20, 40 and
        // 64, and the IVs at 88.
        const Bytes cMac = next(row.mac), sMac = next(row.mac), cKey = next(row.key), sKey = next(row.key);
        EXPECT_EQ(plain(s.cw->activeKeys.macKey), cMac);
        EXPECT_EQ(plain(s.cr->activeKeys.macKey), sMac);
        EXPECT_EQ(plain(s.cw->activeKeys.key), cKey);
        EXPECT_EQ(plain(s.cr->activeKeys.key), sKey);
        if (s.cw->getSymmetricCipherType() == TLS_CIPHER_AEAD) {
            // Both 4-byte fixed parts come before both 8-byte explicit parts, so a side's 12-byte
            // IV is not contiguous in the block. For 0xC02F the client's IV is made of bytes 32 to
            // 35 and 40 to 47.
            const Bytes cFixed = next(4), sFixed = next(4), cExplicit = next(8), sExplicit = next(8);
            EXPECT_EQ(plain(s.cw->activeKeys.iv), cat(cFixed, cExplicit));
            EXPECT_EQ(plain(s.cr->activeKeys.iv), cat(sFixed, sExplicit));
        } else if (row.iv) {
            EXPECT_EQ(plain(s.cw->activeKeys.iv), next(row.iv));
            EXPECT_EQ(plain(s.cr->activeKeys.iv), next(row.iv));
        } else {
            EXPECT_TRUE(s.cw->activeKeys.iv.empty());
        }
        // Guards the test's own cutting: the whole block must be used up, or a row's sizes do not
        // match the parts taken.
        EXPECT_EQ(at, total);
        expectSameKeys(s.cw->activeKeys, s.sr->activeKeys);
        expectSameKeys(s.cr->activeKeys, s.sw->activeKeys);
        expectRecordsFlow(*s.cw, *s.sr, row.version);
        expectRecordsFlow(*s.sw, *s.cr, row.version);

        Bytes seed;
        // TLS 1.2 hashes the transcript once, with SHA-384 if the suite reports 4 and SHA-256 for
        // any other id. Older versions join MD5 and SHA-1, 16 + 20 = 36 bytes.
        if (row.version == TLS_VERSION_33)
            seed = digest(hash == 4 ? 4 : 3, s.messages);
        else
            seed = cat(digest(8, s.messages), digest(1, s.messages));
        // Both Finished values are computed on the client: its own with the write suite, the
        // server's with the read suite.
        for (bool fromClient : {true, false}) {
            std::uint8_t verify[12];
            s.client.computeVerifyData(fromClient, fromClient ? *s.cw : *s.cr, verify, 12, hash);
            EXPECT_EQ(Bytes(verify, verify + 12),
                      opensslPrf(row.prfHash, master, fromClient ? "client finished" : "server finished", seed, 12));
        }
    }
}

// The TLS 1.3 ladder recomputed with OpenSSL's HKDF and TLS13-KDF: both
// sides agree, records flow, Finished, KeyUpdate, resumption and binders.
TEST(TlsKeySchedule, Tls13LadderAgainstOpenSsl) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    TLSSoftwareKeyServices ks;
    for (std::uint16_t code : {std::uint16_t{0x1301}, std::uint16_t{0x1302}}) {
        SCOPED_TRACE(cipherSuiteName(code));
        Sides s(ks, rng, TLS_VERSION_34, code);
        const int h = s.cw->getHash();
        // The digest length sets the size of the secrets, of Finished and of the binder: 32 for
        // 0x1301 and 48 for 0x1302.
        const std::size_t L = static_cast<std::size_t>(tlsDigestLength(h));
        const Bytes shared = rng.bytes(L == 32 ? 32 : 48);
        // The early secret has to exist before the handshake keys, which are extracted on top of
        // it. Null means no PSK.
        for (TLSSecurityParameters *p : {&s.client, &s.server}) p->computeEarlySecret(h, nullptr);
        s.client.computeHandshakeKeys(*s.cw, *s.cr, shared.data(), shared.size());
        s.server.computeHandshakeKeys(*s.sw, *s.sr, shared.data(), shared.size());

        // "derived" and "res binder" take the hash of no data as context, L bytes long. Labels
        // such as "key", "iv" and "finished" take a context of length zero. The two are not
        // interchangeable.
        const Bytes empty = digest(h, {});
        const Bytes early = opensslExtract(h, Bytes(1, 0), Bytes(L, 0));
        // Each extract uses the previous secret, expanded with "derived", as salt and the new
        // input as key material. The master secret further down repeats the step without a shared
        // secret.
        const Bytes hs = opensslExtract(h, opensslExpandLabel(h, early, "derived", empty, L), shared);
        // No message is added after Sides is built, so this one hash serves the handshake,
        // application and resumption labels alike. In a real handshake they cover different
        // lengths of transcript.
        const Bytes th = digest(h, s.messages);
        const Bytes cHs = opensslExpandLabel(h, hs, "c hs traffic", th, L);
        // New keys wait in pendingKeys, and the traffic secret itself sits in macKey, from which
        // key and IV are expanded.
        EXPECT_EQ(plain(s.cw->pendingKeys.macKey), cHs);
        EXPECT_EQ(plain(s.cw->pendingKeys.key), opensslExpandLabel(h, cHs, "key", {}, s.cw->getKeyLength()));
        EXPECT_EQ(plain(s.cw->pendingKeys.iv), opensslExpandLabel(h, cHs, "iv", {}, 12));
        EXPECT_EQ(plain(s.cr->pendingKeys.macKey), opensslExpandLabel(h, hs, "s hs traffic", th, L));
        // Installing moves the pending keys to activeKeys and empties the pending slot. All four
        // suites must switch before a record can pass either way.
        for (auto *suite : {s.cw.get(), s.cr.get(), s.sw.get(), s.sr.get()}) {
            suite->installPendingKeys();
            EXPECT_TRUE(suite->pendingKeys.macKey.empty());
        }
        expectSameKeys(s.cw->activeKeys, s.sr->activeKeys);
        expectSameKeys(s.cr->activeKeys, s.sw->activeKeys);
        expectRecordsFlow(*s.cw, *s.sr, TLS_VERSION_34);
        expectRecordsFlow(*s.sw, *s.cr, TLS_VERSION_34);

        // Server Finished under the server handshake secret.
        Bytes fin(L), finPeer(L);
        // Checked while the handshake keys are still active: the Finished key is expanded from the
        // server's handshake traffic secret, which the application keys replace below.
        s.server.computeVerifyData(false, *s.sw, fin.data(), L, h);
        s.client.computeVerifyData(false, *s.cr, finPeer.data(), L, h);
        EXPECT_EQ(fin, finPeer);
        const Bytes sHs = opensslExpandLabel(h, hs, "s hs traffic", th, L);
        EXPECT_EQ(fin, hmac(h, opensslExpandLabel(h, sHs, "finished", {}, L), th));

        // Application keys.
        s.client.computeKeys(*s.cw, *s.cr);
        s.server.computeKeys(*s.sw, *s.sr);
        const Bytes master = opensslExtract(h, opensslExpandLabel(h, hs, "derived", empty, L), Bytes(L, 0));
        const Bytes cAp = opensslExpandLabel(h, master, "c ap traffic", th, L);
        EXPECT_EQ(plain(s.cw->pendingKeys.macKey), cAp);
        for (auto *suite : {s.cw.get(), s.cr.get(), s.sw.get(), s.sr.get()}) suite->installPendingKeys();
        expectRecordsFlow(*s.cw, *s.sr, TLS_VERSION_34);

        // KeyUpdate on both sides moves both directions.
        s.client.updateTrafficKeys(*s.cw, *s.cr);
        s.server.updateTrafficKeys(*s.sw, *s.sr);
        const Bytes cAp1 = opensslExpandLabel(h, cAp, "traffic upd", {}, L);
        // KeyUpdate derives the next secret from the current one alone and puts it straight into
        // activeKeys, with no install step.
        EXPECT_EQ(plain(s.cw->activeKeys.macKey), cAp1);
        EXPECT_EQ(plain(s.cw->activeKeys.key), opensslExpandLabel(h, cAp1, "key", {}, s.cw->getKeyLength()));
        expectRecordsFlow(*s.cw, *s.sr, TLS_VERSION_34);
        expectRecordsFlow(*s.sw, *s.cr, TLS_VERSION_34);

        // Resumption master secret and a ticket's PSK.
        s.client.computeResumptionMasterSecret(h);
        const Bytes res = opensslExpandLabel(h, master, "res master", th, L);
        // The resumption secret is stored in session.secret, the field that holds the early secret
        // in a later test. It holds one stage at a time, so these calls cannot be reordered
        // freely.
        EXPECT_EQ(Bytes(s.client.session.secret, s.client.session.secret + L), res);
        const ByteVector nonce = {0, 1};
        TLSSecretBytes psk;
        s.client.computeResumptionPsk(h, nonce, psk);
        const Bytes expectedPsk = opensslExpandLabel(h, res, "resumption", nonce, L);
        EXPECT_EQ(plain(psk), expectedPsk);

        // Binder over a truncated ClientHello hash.
        const Bytes chHash = rng.bytes(L);
        ByteVector binder;
        // The hash is passed without a length and must hold L bytes. The binder starts from a new
        // early secret made from the PSK, apart from the schedule run above.
        s.client.computeBinderData(h, &psk, chHash.data(), binder);
        const Bytes pskEarly = opensslExtract(h, Bytes(1, 0), expectedPsk);
        const Bytes binderKey = opensslExpandLabel(h, pskEarly, "res binder", empty, L);
        EXPECT_EQ(binder, hmac(h, opensslExpandLabel(h, binderKey, "finished", {}, L), chHash));
    }
}

TEST(TlsKeySchedule, EarlySecretWithoutPskEqualsZeroPsk) {
    TLSSecurityParameters a(1), b(1);
    a.computeEarlySecret(4, nullptr);
    // Hash 4 has a 48-byte digest, and the substitute for a missing PSK must have that length,
    // since the length of the extracted input affects the result.
    const TLSSecretBytes zeros(48, 0);
    b.computeEarlySecret(4, &zeros);
    EXPECT_EQ(0, std::memcmp(a.session.secret, b.session.secret, 48));
}

TEST(TlsKeySchedule, TranscriptSnapshotsAndRetry) {
    TLSSecurityParameters p(1);
    FinishedMsg fin(12);
    ByteVector encoded;
    // The encoded bytes are the reference: adding the message to the transcript must hash exactly
    // what write() produces.
    fin.write(encoded);
    p.addHandshakeMessage(fin);
    std::uint8_t s256[32], s1[20];
    p.transcriptSha256(s256);
    p.transcriptSha1(s1);
    // Snapshots leave the running hash alone.
    std::uint8_t again[32];
    p.transcriptSha256(again);
    EXPECT_EQ(0, std::memcmp(s256, again, 32));
    EXPECT_EQ(Bytes(s256, s256 + 32), digest(3, encoded));
    EXPECT_EQ(Bytes(s1, s1 + 20), digest(1, encoded));

    p.replaceTranscriptForRetry();
    p.transcriptSha256(again);
    // After a retry request the SHA-256 transcript restarts with a synthetic message: type 0xFE,
    // the three-byte length 32, then the old hash. The SHA-1 value checked next must stay as it
    // was.
    EXPECT_EQ(Bytes(again, again + 32), digest(3, cat({0xFE, 0, 0, 0x20}, Bytes(s256, s256 + 32))));
    std::uint8_t s1After[20];
    p.transcriptSha1(s1After);
    EXPECT_EQ(0, std::memcmp(s1, s1After, 20));

    // The message buffer exists only when asked for.
    EXPECT_EQ(p.handshakeMessages, nullptr);
    p.resetHandshakeHash(true);
    p.addHandshakeMessage(fin);
    ASSERT_NE(p.handshakeMessages, nullptr);
    EXPECT_EQ(*p.handshakeMessages, encoded);
}

TEST(TlsKeySchedule, Refusals) {
    TLSSoftwareKeyServices ks;
    TLSSecurityParameters p(1);
    p.session.version = TLS_VERSION_34;
    const Bytes pre(48, 1);
    // Caught by hand and not with EXPECT_THROW because the message text is checked as well. FAIL()
    // returns from the test, it does not throw.
    try {
        p.computeMasterSecret(pre.data(), pre.size(), 3);
        FAIL();
    } catch (const VididException &e) {
        EXPECT_STREQ(e.what(), "w tej wersji tego sie nie robi");
    }
    std::unique_ptr<TLSCipherSuiteBase> w, r;
    EXPECT_FALSE(p.createCipherSuites(&ks, &w, &r));  // suite id 0
    p.session.cipherSuiteId = 0xC02F;                  // not a TLS 1.3 suite
    EXPECT_FALSE(p.createCipherSuites(&ks, &w, &r));
    EXPECT_EQ(w, nullptr);
    EXPECT_EQ(r, nullptr);

    Random random(&ks);
    std::string error;
    ASSERT_EQ(random.generate(error), 0);
    // One byte more than a random needs, so that the length of 33 tried below describes a buffer
    // that really exists. Only exactly 32 is accepted.
    std::uint8_t dst[33];
    EXPECT_THROW(random.write(dst, 31), std::range_error);
    EXPECT_THROW(random.write(dst, 33), std::range_error);
    random.write(dst, 32);
    EXPECT_EQ(0, std::memcmp(dst, random.bytes, 32));
    InputBuffer in;
    // 31 bytes are one short of a full random; read reports that through its return value and not
    // by an exception.
    in.append(Bytes(31, 0));
    EXPECT_EQ(random.read(in), 1);
}
