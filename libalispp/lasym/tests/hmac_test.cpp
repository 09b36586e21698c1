/*
 * Checks LaHmac against RFC 4231, RFC 2202, Wycheproof vectors and OpenSSL, then tests its calling
 * rules. A MAC is made by setKey followed by compute, or by init, any number of steps and finish,
 * and is then read with getMac or compared with verify. Keys longer than the hash block are
 * refused, so the helpers hash such keys first, as a caller must. The later tests fix the state
 * rules: which calls throw in which state, when a new key takes effect, what a clone keeps and
 * which hash objects can serve.
 */
#include "lasym/lahmac.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lahash/lahash.h"
#include "lahash/lasha2fam.h"
#include "lahash/lasha3.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::toHex;

// Errors name the source file that raises them: getMac and verify report the first path, while
// setKey, step and finish report the second.
constexpr const char *kMacFile = "libalispp/lasym/lamac.cpp";
constexpr const char *kHmacFile = "libalispp/lasym/lahmac.cpp";

Bytes text(const std::string &s) { return Bytes(s.begin(), s.end()); }

// Uses the library's own hash, as a caller shortening a long key would. The 0 passed to getHash
// asks for the whole digest, so the buffer has to hold getHashOctets.
Bytes digestOf(LaHashAlgo id, const Bytes &data) {
    std::unique_ptr<LaHash> h(laHashCreateObject(id));
    h->hash(data.data(), static_cast<unsigned int>(data.size()));
    Bytes out(h->getHashOctets());
    h->getHash(0, out.data());
    return out;
}

// Zero stands for the whole MAC. It is passed on to getMac unchanged, so the default also
// exercises that meaning, while the buffer is sized from getMacOctets.
Bytes readMac(LaMac &mac, unsigned int octets = 0) {
    Bytes out(octets == 0 ? mac.getMacOctets() : octets);
    mac.getMac(octets, out.data());
    return out;
}

void setKey(LaMac &mac, const Bytes &key) { mac.setKey(key.data(), static_cast<unsigned int>(key.size())); }

// Sets the key anew on each call, so it also works on an object that has just refused a key or
// holds an earlier MAC.
Bytes computeMac(LaMac &mac, const Bytes &key, const Bytes &msg) {
    setKey(mac, key);
    mac.compute(msg.data(), static_cast<unsigned int>(msg.size()));
    return readMac(mac);
}

// The key HMAC actually takes: callers hash keys longer than the block themselves.
Bytes blockSizedKey(LaHmac &mac, LaHashAlgo id, const Bytes &key) {
    // A key of exactly one block is used as it is. A key of 131 octets becomes 32 octets for
    // SHA-256 and 48 for SHA-384, whose blocks are 64 and 128 octets.
    return key.size() > mac.getMaxKeyOctets() ? digestOf(id, key) : key;
}

// The expected sizes are written out by hand so that DescribesItself can compare them with what
// LaHmac reports; blockOctets also bounds the random keys and messages.
struct HashCase {
    LaHashAlgo id;
    const char *opensslName;
    unsigned int macOctets;
    unsigned int blockOctets;
};

constexpr HashCase kHashes[] = {
    {LA_HASH_SHA1, "SHA1", 20, 64},      {LA_HASH_SHA224, "SHA224", 28, 64},
    {LA_HASH_SHA256, "SHA256", 32, 64},  {LA_HASH_SHA384, "SHA384", 48, 128},
    {LA_HASH_SHA512, "SHA512", 64, 128}, {LA_HASH_MD5, "MD5", 16, 64},
};

// ---------------------------------------------------------------- RFC 4231

struct Rfc4231Case {
    int number;
    Bytes key;
    Bytes data;
    // Indexed in step with the ids array of the test below; reordering one without the other would
    // compare MACs of different hashes.
    const char *mac[4];  // SHA-224, SHA-256, SHA-384, SHA-512
};

std::vector<Rfc4231Case> rfc4231Cases() {
    // Case 4 uses the 25 octets 0x01 to 0x19 as its key.
    Bytes key4;
    for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<std::uint8_t>(i));
    return {
        {1, Bytes(20, 0x0b), text("Hi There"),
         {"896fb1128abbdf196832107cd49df33f47b4b1169912ba4f53684b22",
          "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7",
          "afd03944d84895626b0825f4ab46907f15f9dadbe4101ec682aa034c7cebc59cfaea9ea9076ede7f4af152e8b2fa9cb6",
          "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4"
          "be9d914eeb61f1702e696c203a126854"}},
        {2, text("Jefe"), text("what do ya want for nothing?"),
         {"a30e01098bc6dbbf45690f3a7e9e6d0f8bbea2a39e6148008fd05e44",
          "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
          "af45d2e376484031617f78d2b58a6b1b9c7ef464f5a01b47e42ec3736322445e8e2240ca5e69e2c78b3239ecfab21649",
          "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fd"
          "caeab1a34d4a6b4b636e070a38bce737"}},
        {3, Bytes(20, 0xaa), Bytes(50, 0xdd),
         {"7fb3cb3588c6c1f6ffa9694d7d6ad2649365b0c1f65d69d1ec8333ea",
          "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe",
          "88062608d3e6ad8a0aa2ace014c8a86f0aa635d947ac9febe83ef4e55966144b2a5ab39dc13814b94e3ab6e101a34f27",
          "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39bf3e848279a722c806b485a47e67c807"
          "b946a337bee8942674278859e13292fb"}},
        {4, key4, Bytes(50, 0xcd),
         {"6c11506874013cac6a2abc1bb382627cec6a90d86efc012de7afec5a",
          "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b",
          "3e8a69b7783c25851933ab6290af6ca77a9981480850009cc5577c6e1f573b4e6801dd23c4a7d679ccf8a386c674cffb",
          "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3dba91ca5c11aa25eb4d679275cc5788063"
          "a5f19741120c4f2de2adebeb10a298dd"}},
        // Published truncated to 128 bits.
        {5, Bytes(20, 0x0c), text("Test With Truncation"),
         {"0e2aea68a90c8d37c988bcdb9fca6fa8", "a3b6167473100ee06e0c796c2955552b",
          "3abf34c3503b2a23a46efc619baef897", "415fad6271580a531d4179bc891d87a6"}},
        {6, Bytes(131, 0xaa), text("Test Using Larger Than Block-Size Key - Hash Key First"),
         {"95e9a0db962095adaebe9b2d6f0dbce2d499f112f2d2b7273fa6870e",
          "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54",
          "4ece084485813e9088d2c63a041bc5b44f9ef1012a2b588f3cd11f05033ac4c60c2ef6ab4030fe8296248df163f44952",
          "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e52"
          "95e64f73f63f0aec8b915a985d786598"}},
        {7, Bytes(131, 0xaa),
         text("This is a test using a larger than block-size key and a larger than block-size data. The key "
              "needs to be hashed before being used by the HMAC algorithm."),
         {"3a854166ac5d9f023f54d517d0b39dbd946770db9c2b95c9f6f565d1",
          "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2",
          "6617178e941f020d351e2f254e8fd32c602420feb0b8fb9adccebb82461e99c5a678cc31e799176d3860e6110c46523e",
          "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944b6022cac3c4982b10d5eeb55c3e4de15"
          "134676fb6de0446065c97440fa8c6a58"}},
    };
}

TEST(Hmac, Rfc4231Sha2) {
    // Same order as the mac array of Rfc4231Case.
    const LaHashAlgo ids[] = {LA_HASH_SHA224, LA_HASH_SHA256, LA_HASH_SHA384, LA_HASH_SHA512};
    for (const Rfc4231Case &c : rfc4231Cases()) {
        for (int h = 0; h < 4; ++h) {
            SCOPED_TRACE("RFC 4231 case " + std::to_string(c.number) + " hash " + std::to_string(ids[h]));
            LaHmac mac(ids[h]);
            // The length of the published value picks the branch below: case 5 gives 16 octets,
            // less than any of the four full MACs.
            const Bytes expected = fromHex(c.mac[h]);
            if (c.key.size() > mac.getMaxKeyOctets()) {
                // Keys longer than the block are refused; hashed down by the caller they give the RFC's MAC.
                EXPECT_THROW(setKey(mac, c.key), LaBadKeyLengthException);
                // The object is new, so the refused key must not make it look keyed.
                EXPECT_FALSE(mac.isKeySet());
            }
            const Bytes mac0 = computeMac(mac, blockSizedKey(mac, ids[h], c.key), c.data);
            if (expected.size() < mac.getMacOctets()) {
                // Truncated MAC: getMac gives the prefix; verify accepts only the whole MAC.
                EXPECT_EQ(toHex(readMac(mac, static_cast<unsigned int>(expected.size()))), c.mac[h]);
                // Sixteen correct octets are still refused, because the length differs from that
                // of the full MAC.
                EXPECT_FALSE(mac.verify(expected.data(), static_cast<unsigned int>(expected.size())));
                // A length of 0 makes verify compare the whole MAC, so the pointer must lead to
                // getMacOctets octets; the truncated value would be too short for that.
                EXPECT_TRUE(mac.verify(mac0.data(), 0));
            } else {
                EXPECT_EQ(toHex(mac0), c.mac[h]);
                EXPECT_TRUE(mac.verify(expected.data(), 0));
            }
        }
    }
}

// ---------------------------------------------------------------- RFC 2202

TEST(Hmac, Rfc2202Sha1AndMd5) {
    Bytes key4;
    for (int i = 1; i <= 25; ++i) key4.push_back(static_cast<std::uint8_t>(i));
    const std::string large = "Test Using Larger Than Block-Size Key - Hash Key First";
    const std::string larger = "Test Using Larger Than Block-Size Key and Larger Than One Block-Size Data";
    // Mixes both hashes in one table. The 80-octet keys exceed the 64-octet block that SHA-1 and
    // MD5 share, so they take the refusal path before being hashed down.
    const struct {
        LaHashAlgo id;
        Bytes key;
        Bytes data;
        const char *mac;
    } cases[] = {
        {LA_HASH_SHA1, Bytes(20, 0x0b), text("Hi There"), "b617318655057264e28bc0b6fb378c8ef146be00"},
        {LA_HASH_SHA1, text("Jefe"), text("what do ya want for nothing?"), "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79"},
        {LA_HASH_SHA1, Bytes(20, 0xaa), Bytes(50, 0xdd), "125d7342b9ac11cd91a39af48aa17b4f63f175d3"},
        {LA_HASH_SHA1, key4, Bytes(50, 0xcd), "4c9007f4026250c6bc8414f9bf50c86c2d7235da"},
        {LA_HASH_SHA1, Bytes(20, 0x0c), text("Test With Truncation"), "4c1a03424b55e07fe7f27be1d58bb9324a9a5a04"},
        {LA_HASH_SHA1, Bytes(80, 0xaa), text(large), "aa4ae5e15272d00e95705637ce8a3b55ed402112"},
        {LA_HASH_SHA1, Bytes(80, 0xaa), text(larger), "e8e99d0f45237d786d6bbaa7965c7808bbff1a91"},
        {LA_HASH_MD5, Bytes(16, 0x0b), text("Hi There"), "9294727a3638bb1c13f48ef8158bfc9d"},
        {LA_HASH_MD5, text("Jefe"), text("what do ya want for nothing?"), "750c783e6ab0b503eaa86e310a5db738"},
        {LA_HASH_MD5, Bytes(16, 0xaa), Bytes(50, 0xdd), "56be34521d144c88dbb8c733f0e8b3f6"},
        {LA_HASH_MD5, key4, Bytes(50, 0xcd), "697eaf0aca3a3aea3a75164746ffaa79"},
        {LA_HASH_MD5, Bytes(16, 0x0c), text("Test With Truncation"), "56461ef2342edc00f9bab995690efd4c"},
        {LA_HASH_MD5, Bytes(80, 0xaa), text(large), "6b1ab7fe4bd7bf8f0b62e6ce61b9d0cd"},
        {LA_HASH_MD5, Bytes(80, 0xaa), text(larger), "6f630fad67cda0ee1fb1f562db3aa53e"},
    };
    // The expected MAC names the case in a failure message, since the table has no case numbers.
    // In the last check, 12 octets are the first 24 hex digits.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("expected ") + c.mac);
        LaHmac mac(c.id);
        if (c.key.size() > mac.getMaxKeyOctets()) {
            EXPECT_THROW(setKey(mac, c.key), LaBadKeyLengthException);
        }
        EXPECT_EQ(toHex(computeMac(mac, blockSizedKey(mac, c.id, c.key), c.data)), c.mac);
        // The 96-bit truncation of RFC 2202 case 5 is the prefix of the full MAC.
        EXPECT_EQ(toHex(readMac(mac, 12)), std::string(c.mac).substr(0, 24));
    }
}

// ---------------------------------------------------------------- Wycheproof

void checkWycheproof(const char *file, LaHashAlgo id) {
    const auto suite = orvalis::test::loadWycheproof(orvalis::test::testDataFile(TEST_DATA_DIR, file));
    // One object serves the whole file, so a key, session or MAC left over from an earlier vector
    // would show up as a wrong result.
    LaHmac mac(id);
    int checked = 0;
    for (const auto &group : suite.groups) {
        // The vectors give the tag size in bits: 128 becomes 16 octets.
        const auto tagOctets = static_cast<unsigned int>(group.integer("tagSize") / 8);
        for (const auto &t : group.tests) {
            SCOPED_TRACE(std::string(file) + " " + describe(t));
            const Bytes key = t.hex("key");
            const Bytes tag = t.hex("tag");
            const bool valid = t.result == "valid";
            // Any label other than valid or invalid stops the run, because the checks below know
            // just these two outcomes.
            ASSERT_TRUE(valid || t.result == "invalid");
            // Rule: keys longer than the hash block are refused; the caller hashes them down.
            if (key.size() > mac.getMaxKeyOctets()) {
                EXPECT_THROW(setKey(mac, key), LaBadKeyLengthException);
            }
            // Computed for invalid vectors too: they differ in the tag they offer, and the MAC
            // itself is still needed for the comparison.
            const Bytes full = computeMac(mac, blockSizedKey(mac, id, key), t.hex("msg"));
            if (tagOctets == mac.getMacOctets()) {
                EXPECT_EQ(mac.verify(tag.data(), static_cast<unsigned int>(tag.size())), valid);
            } else {
                // Rule: verify accepts only the whole MAC, so truncated tags are checked on getMac's prefix.
                EXPECT_EQ(tag.size() == tagOctets && readMac(mac, tagOctets) == tag, valid);
                // Holds even for a truncated tag marked valid, since its length is not that of the
                // full MAC.
                EXPECT_FALSE(mac.verify(tag.data(), static_cast<unsigned int>(tag.size())));
            }
            // The computed MAC must still verify after the checks above, so a failed verify may
            // not disturb it.
            EXPECT_TRUE(mac.verify(full.data(), 0));
            ++checked;
        }
    }
    // Fails if the loops visited fewer or more vectors than the suite declares.
    EXPECT_EQ(checked, suite.numberOfTests);
}

TEST(Hmac, WycheproofSha1) { checkWycheproof("wycheproof/hmac_sha1_test.json", LA_HASH_SHA1); }
TEST(Hmac, WycheproofSha256) { checkWycheproof("wycheproof/hmac_sha256_test.json", LA_HASH_SHA256); }
TEST(Hmac, WycheproofSha512) { checkWycheproof("wycheproof/hmac_sha512_test.json", LA_HASH_SHA512); }

// ---------------------------------------------------------------- OpenSSL oracle

// One object per hash serves every message: keys change between messages
// or stay, and messages arrive in random pieces.
TEST(Hmac, MatchesOpensslOnRandomKeysMessagesAndSplits) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const HashCase &hc : kHashes) {
        SCOPED_TRACE(hc.opensslName);
        LaHmac mac(hc.id);
        Bytes key;
        for (int trial = 0; trial < 60; ++trial) {
            // The first trial has to set a key because the object is new. Later a draw of 0 keeps
            // the old key, which tests that finishing a MAC leaves the key usable for the next
            // init.
            if (trial == 0 || rng.uniform(0, 2) != 0) {
                // Lengths stay within the block, as setKey would refuse longer keys. An empty key
                // is among the possible draws.
                key = rng.bytes(rng.uniform(0, hc.blockOctets));
                setKey(mac, key);
            }
            // The upper bound is 199 octets for a 64-octet block and 391 for a 128-octet one, so
            // messages may be empty, end inside a block or run over several.
            const Bytes msg = rng.bytes(rng.uniform(0, 3 * hc.blockOctets + 7));
            mac.init();
            for (const auto &piece : rng.pieces(msg, 7))
                mac.step(piece.data(), static_cast<unsigned int>(piece.size()));
            mac.finish();
            // Stops at the first mismatch and prints the key and message, which are enough to
            // repeat it.
            ASSERT_EQ(toHex(readMac(mac)), toHex(orvalis::test::hmac(hc.opensslName, key, msg)))
                << "key " << toHex(key) << " msg " << toHex(msg);
        }
    }
}

// ---------------------------------------------------------------- behaviour

TEST(Hmac, DescribesItself) {
    for (const HashCase &hc : kHashes) {
        LaHmac mac(hc.id);
        EXPECT_EQ(mac.getId(), 1u);
        EXPECT_STREQ(mac.getName(), "HMAC");
        EXPECT_EQ(mac.getMacOctets(), hc.macOctets);
        // Any length from 0 up to the block is allowed; the step of 0 is the same value the key
        // length exception reports.
        EXPECT_EQ(mac.getMinKeyOctets(), 0u);
        EXPECT_EQ(mac.getMaxKeyOctets(), hc.blockOctets);
        EXPECT_EQ(mac.getStepKeyOctets(), 0u);
        EXPECT_EQ(mac.getOidArcs()[0], 0u);
        // In DER, 0x06 is the tag of an object identifier and the 0 after it is its length. HMAC
        // thus reports an identifier without content, in line with an arc list that starts with 0.
        EXPECT_EQ(mac.getOidDer()[0], 0x06);
        EXPECT_EQ(mac.getOidDer()[1], 0x00);
        EXPECT_FALSE(mac.isKeySet());
    }
}

TEST(Hmac, KeyLengthLimitIsTheHashBlock) {
    LaHmac mac(LA_HASH_SHA256);
    const Bytes good(32, 0x11);
    setKey(mac, good);
    const Bytes before = computeMac(mac, good, text("m"));
    // The lowest lengths and the exact upper limit of 64 octets must be accepted.
    for (unsigned int octets : {0u, 1u, 64u}) EXPECT_NO_THROW(setKey(mac, Bytes(octets, 0x22))) << octets;

    // The loop left a 64-octet key in place. Without restoring the first key, the final comparison
    // with the earlier MAC would fail even if the refusal worked.
    setKey(mac, good);
    const Bytes tooLong(65, 0x33);
    try {
        setKey(mac, tooLong);
        FAIL() << "a 65-octet key was accepted";
    } catch (const LaBadKeyLengthException &e) {
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "Zła długość klucza.", "LaHmac::setKey",
                               kHmacFile));
        // 0x41 is the 65 octets offered and 0x40 the limit of 64, one SHA-256 block.
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x00000041\nMIN_OCTETS: 0x00000000\nMAX_OCTETS: 0x00000040\nSTEP_OCTETS: 0x00000000\n");
    }
    // The refused key left the old one in force.
    mac.compute(reinterpret_cast<const LaOctet *>("m"), 1);
    EXPECT_EQ(readMac(mac), before);
}

TEST(Hmac, GetMacAndVerifyLengths) {
    LaHmac mac(LA_HASH_SHA256);
    const Bytes full = computeMac(mac, Bytes(32, 0x44), text("message"));
    EXPECT_EQ(readMac(mac, 16), Bytes(full.begin(), full.begin() + 16));
    EXPECT_EQ(readMac(mac, 32), full);
    EXPECT_EQ(readMac(mac), full);  // read again: the state is unchanged
    // Larger than the 33 octets asked for, so the request is refused for exceeding the MAC length
    // and not for want of room.
    Bytes out(40, 0);
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { mac.getMac(33, out.data()); }).c_str(),
                           "LaArgumentRangeException", "Żądany jest zbyt długi MAC.", "LaMac::getMac", kMacFile));

    EXPECT_TRUE(mac.verify(full.data(), 32));
    EXPECT_TRUE(mac.verify(full.data(), 0));
    EXPECT_FALSE(mac.verify(full.data(), 16));  // a prefix never verifies
    Bytes longer = full;
    // The first 32 octets are still correct; the extra one alone must make verify fail.
    longer.push_back(0);
    EXPECT_FALSE(mac.verify(longer.data(), 33));
    // Changes one bit in each octet in turn, so a comparison that left out any position would be
    // caught.
    for (std::size_t i = 0; i < full.size(); ++i) {
        Bytes flipped = full;
        flipped[i] ^= 0x01;
        EXPECT_FALSE(mac.verify(flipped.data(), 0)) << i;
    }
}

TEST(Hmac, CallsOutOfOrderThrow) {
    LaHmac mac(LA_HASH_SHA1);
    // Twenty octets, the full SHA-1 MAC, because getMac with length 0 writes that many once the
    // MAC is ready.
    LaOctet buf[20] = {};
    auto fsm = [](auto &&f) { return thrownText<LaFsmException>(f); };
    const char *notReady = "MAC nie jest gotowy.";
    const char *noSession = "Nie rozpoczęta sesja.";

    // Never finished.
    EXPECT_TRUE(isSiteText(fsm([&] { mac.getMac(0, buf); }).c_str(), "LaFsmException", notReady, "LaMac::getMac",
                           kMacFile));
    // With no session ever opened, verify reports the same "not ready" text as getMac.
    EXPECT_TRUE(isSiteText(fsm([&] { mac.verify(buf, 0); }).c_str(), "LaFsmException", notReady, "LaMac::verify",
                           kMacFile));
    EXPECT_TRUE(isSiteText(fsm([&] { mac.step(buf, 1); }).c_str(), "LaFsmException", noSession, "LaHmac::step",
                           kHmacFile));
    EXPECT_TRUE(isSiteText(fsm([&] { mac.finish(); }).c_str(), "LaFsmException", noSession, "LaHmac::finish",
                           kHmacFile));

    // Open session.
    mac.init();
    mac.step(buf, 3);
    // During a session the two differ: verify says that the session is not finished, while getMac
    // keeps its "not ready" message.
    EXPECT_TRUE(isSiteText(fsm([&] { mac.verify(buf, 0); }).c_str(), "LaFsmException", "Sesja nie jest zakończona.",
                           "LaMac::verify", kMacFile));
    EXPECT_TRUE(isSiteText(fsm([&] { mac.getMac(0, buf); }).c_str(), "LaFsmException", notReady, "LaMac::getMac",
                           kMacFile));

    // Finished: a second finish or a step needs a new init, which makes the MAC unreadable again.
    mac.finish();
    EXPECT_NO_THROW(mac.getMac(0, buf));
    EXPECT_TRUE(isSiteText(fsm([&] { mac.finish(); }).c_str(), "LaFsmException", noSession, "LaHmac::finish",
                           kHmacFile));
    EXPECT_TRUE(isSiteText(fsm([&] { mac.step(buf, 1); }).c_str(), "LaFsmException", noSession, "LaHmac::step",
                           kHmacFile));
    // Opening a session is enough to withdraw the finished MAC, even before any data is added.
    // Callers must read it before the next init.
    mac.init();
    EXPECT_THROW(mac.getMac(0, buf), LaFsmException);
}

TEST(Hmac, WithoutKeyIsTheEmptyKey) {
    const Bytes msg = text("no key given");
    LaHmac mac(LA_HASH_SHA256);
    mac.compute(msg.data(), static_cast<unsigned int>(msg.size()));
    // Computing does not count as setting a key: the flag stays false although a MAC was produced.
    EXPECT_FALSE(mac.isKeySet());
    // HMAC fills a short key with zeros to the block, so having no key and having an empty one
    // give the same MAC.
    EXPECT_EQ(readMac(mac), orvalis::test::hmac("SHA256", {}, msg));
}

TEST(Hmac, EmptyMessageComputeEqualsInitFinish) {
    LaHmac mac(LA_HASH_SHA384);
    const Bytes key(48, 0x5a);
    // An empty vector may hand compute a null pointer along with the length 0, which has to work
    // as an empty message.
    const Bytes viaCompute = computeMac(mac, key, {});
    mac.init();
    mac.finish();
    EXPECT_EQ(readMac(mac), viaCompute);
    EXPECT_EQ(viaCompute, orvalis::test::hmac("SHA384", key, {}));
}

TEST(Hmac, SetKeyDuringSessionKeepsTheOldPads) {
    const Bytes oldKey(20, 0x01), newKey(20, 0x02);
    const Bytes msg = text("keyed before the session began");
    LaHmac mac(LA_HASH_SHA256);
    setKey(mac, oldKey);
    mac.init();
    mac.step(msg.data(), 10);
    // Changing the key here must not reach the running session. HMAC uses the key at both ends, in
    // the inner and the outer hash, so finish too has to work with the old key to give the MAC
    // expected below.
    setKey(mac, newKey);
    mac.step(msg.data() + 10, static_cast<unsigned int>(msg.size() - 10));
    mac.finish();
    EXPECT_EQ(readMac(mac), orvalis::test::hmac("SHA256", oldKey, msg));
    // The next session uses the new key.
    mac.compute(msg.data(), static_cast<unsigned int>(msg.size()));
    EXPECT_EQ(readMac(mac), orvalis::test::hmac("SHA256", newKey, msg));
}

TEST(Hmac, SetKeyKeepsAFinishedMacReadable) {
    LaHmac mac(LA_HASH_SHA1);
    const Bytes first = computeMac(mac, Bytes(10, 0x07), text("abc"));
    // Unlike init, setKey does not withdraw a finished MAC: the old value stays readable until the
    // next session begins.
    setKey(mac, Bytes(10, 0x08));
    EXPECT_EQ(readMac(mac), first);
}

TEST(Hmac, CloneComputesTheSameMac) {
    const Bytes key(17, 0x3c);
    const Bytes msg = text("cloned in the middle of a session");
    for (const HashCase &hc : kHashes) {
        SCOPED_TRACE(hc.opensslName);
        LaHmac mac(hc.id);
        setKey(mac, key);
        mac.init();
        mac.step(msg.data(), 5);
        // Taken with five octets already absorbed. The copy keeps the key but not the session, so
        // it must start again from the first octet of the message.
        std::unique_ptr<LaHmac> copy(mac.clone());
        EXPECT_TRUE(copy->isKeySet());
        // The copy has no session and no MAC of its own yet.
        EXPECT_THROW(copy->step(msg.data(), 1), LaFsmException);
        EXPECT_THROW(readMac(*copy), LaFsmException);
        mac.step(msg.data() + 5, static_cast<unsigned int>(msg.size() - 5));
        mac.finish();
        // The copy computes the full message on its own while the original finishes from the sixth
        // octet. Equal results show that the two share no running state.
        copy->compute(msg.data(), static_cast<unsigned int>(msg.size()));
        EXPECT_EQ(readMac(*copy), readMac(mac));
        EXPECT_EQ(readMac(mac), orvalis::test::hmac(hc.opensslName, key, msg));
    }
}

TEST(Hmac, ConstructedFromAHashObject) {
    std::unique_ptr<LaHash> sha512(laHashCreateObject(LA_HASH_SHA512));
    sha512->init();  // its state does not matter: init starts over
    LaHmac mac(*sha512);
    // Longer than a 64-octet block but within the 128 of SHA-512, so it is accepted only if the
    // limit was taken from the hash object passed in.
    const Bytes key(100, 0x61);
    EXPECT_EQ(mac.getMaxKeyOctets(), 128u);
    EXPECT_EQ(computeMac(mac, key, text("from an object")),
              orvalis::test::hmac("SHA512", key, text("from an object")));
}

// A hash class of its own (outside code may derive one): its states are
// copied through clone() rather than in place.
class DerivedSha256 : public LaSha256 {
public:
    // Returns the derived type with its current state, through the copy constructor. The caller
    // owns the new object.
    LaHash *clone() const override { return new DerivedSha256(*this); }
};

TEST(Hmac, HashClassOfItsOwnServesToo) {
    DerivedSha256 derived;
    LaHmac mac(derived);
    // The messages have 13, 0 and 68 octets, so the last crosses the 64-octet block. The remainder
    // by 40 gives keys of 13, 0 and 28 octets, all within the limit.
    for (const char *m : {"first message", "", "a third, longer message that spans more than one block of sixty-four"}) {
        const Bytes key(static_cast<std::size_t>(std::string(m).size() % 40), 0x6b);
        EXPECT_EQ(computeMac(mac, key, text(m)), orvalis::test::hmac("SHA256", key, text(m))) << m;
        // Computes again without setting the key, so the keyed state must survive a finished MAC
        // for this kind of hash as well.
        mac.compute(reinterpret_cast<const LaOctet *>(m), static_cast<unsigned int>(std::string(m).size()));
        EXPECT_EQ(readMac(mac), orvalis::test::hmac("SHA256", key, text(m))) << "same key again: " << m;
    }
}

TEST(Hmac, RefusesAHashWithoutBlockLength) {
    LaSha3 sponge(256);  // a sponge hash has no block length
    // The constructor itself throws, so the object is built inside the lambda. The error names a
    // third source file, where the block length is looked up.
    EXPECT_TRUE(isSiteText(thrownText<LaLibNotImplementedException>([&] { LaHmac mac(sponge); }).c_str(),
                           "LaLibNotImplementedException", "Funkcja skrótu bez długości bloku nie jest wspierana.",
                           "laIteratedBlockOctets", "libalispp/lasym/lahashobject.cpp"));
}

}  // namespace
