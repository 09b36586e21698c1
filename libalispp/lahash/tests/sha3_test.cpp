// SHA-3 and SHAKE: the FIPS 202 examples, rate boundaries and random
// messages against OpenSSL, the permutation routines against each other,
// the descriptive queries, sessions and clones, and the configuration
// errors of SHAKE.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "labasic/laexception.h"
#include "lahash/keccak_routines.h"
#include "lahash/lasha3.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

// One of the six functions, as an object of our own and by its OpenSSL name.
struct Variant {
    const char *openssl;
    bool shake;
    int param;                 // digest bits of SHA-3, identifier of SHAKE
    unsigned int rateOctets;
};

const Variant kVariants[] = {
    {"SHA3-224", false, 224, 144}, {"SHA3-256", false, 256, 136}, {"SHA3-384", false, 384, 104},
    {"SHA3-512", false, 512, 72},  {"SHAKE128", true, 14, 168},   {"SHAKE256", true, 15, 136},
};

// SHA-3 objects have their fixed length; SHAKE objects are built for `outOctets`.
std::unique_ptr<LaHash> make(const Variant &v, unsigned int outOctets) {
    if (v.shake) return std::make_unique<LaShake>(v.param, static_cast<int>(8 * outOctets));
    return std::make_unique<LaSha3>(v.param);
}

std::string digestOf(LaHash &h) { return toHex(h.getHashPtr(), h.getHashOctets()); }

std::string oracle(const Variant &v, const Bytes &msg, std::size_t outOctets) {
    return toHex(orvalis::test::digest(v.openssl, msg, v.shake ? outOctets : 0));
}

const Bytes kAbc = {'a', 'b', 'c'};
const Bytes kA3x200(200, 0xA3);

}  // namespace

// The FIPS 202 example values, fed at once and octet by octet.
TEST(Sha3, Fips202Examples) {
    struct Kat {
        const Variant &v;
        const Bytes &msg;
        const char *expected;
    };
    const Bytes empty;
    const Kat kats[] = {
        {kVariants[0], empty, "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7"},
        {kVariants[0], kAbc, "e642824c3f8cf24ad09234ee7d3c766fc9a3a5168d0c94ad73b46fdf"},
        {kVariants[0], kA3x200, "9376816aba503f72f96ce7eb65ac095deee3be4bf9bbc2a1cb7e11e0"},
        {kVariants[1], empty, "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
        {kVariants[1], kAbc, "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"},
        {kVariants[1], kA3x200, "79f38adec5c20307a98ef76e8324afbfd46cfd81b22e3973c65fa1bd9de31787"},
        {kVariants[2], empty,
         "0c63a75b845e4f7d01107d852e4c2485c51a50aaaa94fc61995e71bbee983a2ac3713831264adb47fb6bd1e058d5f004"},
        {kVariants[2], kAbc,
         "ec01498288516fc926459f58e2c6ad8df9b473cb0fc08c2596da7cf0e49be4b298d88cea927ac7f539f1edf228376d25"},
        {kVariants[2], kA3x200,
         "1881de2ca7e41ef95dc4732b8f5f002b189cc1e42b74168ed1732649ce1dbcdd76197a31fd55ee989f2d7050dd473e8f"},
        {kVariants[3], empty,
         "a69f73cca23a9ac5c8b567dc185a756e97c982164fe25859e0d1dcc1475c80a6"
         "15b2123af1f5f94c11e3e9402c3ac558f500199d95b6d3e301758586281dcd26"},
        {kVariants[3], kAbc,
         "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e"
         "10e116e9192af3c91a7ec57647e3934057340b4cf408d5a56592f8274eec53f0"},
        {kVariants[3], kA3x200,
         "e76dfad22084a8b1467fcf2ffa58361bec7628edf5f3fdc0e4805dc48caeeca8"
         "1b7c13c30adf52a3659584739a2df46be589c51ca1a4a8416df6545a1ce8ba00"},
        {kVariants[4], empty, "7f9c2ba4e88f827d616045507605853ed73b8093f6efbc88eb1a6eacfa66ef26"},
        {kVariants[5], empty,
         "46b9dd2b0ba88d13233b3feb743eeb243fcd52ea62b81b82b50c27646ed5762f"
         "d75dc4ddd8c0f200cb05019d67b592f6fc821c49479ab48640292eacb3b7c4be"},
    };
    for (const Kat &k : kats) {
        SCOPED_TRACE(std::string(k.v.openssl) + " of " + std::to_string(k.msg.size()) + " octets");
        const std::string expected = k.expected;
        auto h = make(k.v, static_cast<unsigned int>(expected.size() / 2));
        h->hash(k.msg.data(), static_cast<unsigned int>(k.msg.size()));
        EXPECT_EQ(digestOf(*h), expected);
        h->init();
        for (LaOctet octet : k.msg) h->step(&octet, 1);
        h->finish();
        EXPECT_EQ(digestOf(*h), expected);
    }
}

// SHAKE of the 1600-bit message of 0xA3 with the 4096-bit outputs of the
// FIPS 202 examples: several permutations while squeezing.
TEST(Sha3, ShakeLongOutputOfTheA3Message) {
    struct Kat {
        const Variant &v;
        const char *prefix;  // the first 32 output octets
    };
    const Kat kats[] = {
        {kVariants[4], "131ab8d2b594946b9c81333f9bb6e0ce75c3b93104fa3469d3917457385da037"},
        {kVariants[5], "cd8a920ed141aa0407a22d59288652e9d9f1a7ee0c1e7c1ca699424da84a904d"},
    };
    for (const Kat &k : kats) {
        SCOPED_TRACE(k.v.openssl);
        LaShake h(k.v.param, 4096);
        h.hash(kA3x200.data(), 200);
        const std::string out = digestOf(h);
        EXPECT_EQ(out.substr(0, 64), k.prefix);
        EXPECT_EQ(out, oracle(k.v, kA3x200, 512));
    }
}

// SHAKE128 with 1600 output bits squeezes past two rate blocks; its first
// 256 bits are the 256-bit output.
TEST(Sha3, ShakeOutputIsAPrefixOfALongerOne) {
    LaShake shortOut(LA_HASH_SHAKE128, 256), longOut(LA_HASH_SHAKE128, 1600);
    shortOut.hash(kAbc.data(), 3);
    longOut.hash(kAbc.data(), 3);
    EXPECT_EQ(longOut.getHashOctets(), 200u);
    EXPECT_EQ(digestOf(longOut).substr(0, 64), digestOf(shortOut));
    EXPECT_EQ(digestOf(longOut), oracle(kVariants[4], kAbc, 200));
}

// Around every rate: r - 1 (the padding octet alone), r (a whole extra
// block), r + 1, and two and three blocks, fed at once and in pieces that
// cross the block limit.
TEST(Sha3, RateBoundariesAgreeWithOpenssl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.openssl);
        for (unsigned int blocks = 0; blocks <= 3; ++blocks) {
            for (int delta = -2; delta <= 2; ++delta) {
                const int n = static_cast<int>(blocks * v.rateOctets) + delta;
                if (n < 0) continue;
                const Bytes msg = rng.bytes(static_cast<std::size_t>(n));
                const std::string expected = oracle(v, msg, 32);
                auto h = make(v, 32);
                h->hash(msg.data(), static_cast<unsigned int>(msg.size()));
                EXPECT_EQ(digestOf(*h), expected) << n << " octets at once";
                h->init();
                const std::size_t cut = msg.size() / 2;
                h->step(msg.data(), static_cast<unsigned int>(cut));
                h->step(msg.data() + cut, static_cast<unsigned int>(msg.size() - cut));
                h->finish();
                EXPECT_EQ(digestOf(*h), expected) << n << " octets in two pieces";
            }
        }
    }
}

// Random messages, random pieces and (for SHAKE) random output lengths up
// to several rate blocks, against OpenSSL.
TEST(Sha3, RandomMessagesAgreeWithOpenssl) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.openssl);
        for (int i = 0; i < 60; ++i) {
            const Bytes msg = rng.bytes(rng.uniform(0, 6 * v.rateOctets));
            const unsigned int outOctets = static_cast<unsigned int>(rng.uniform(1, 4 * v.rateOctets));
            auto h = make(v, outOctets);
            h->init();
            for (auto piece : rng.pieces(msg, 10)) h->step(piece.data(), static_cast<unsigned int>(piece.size()));
            h->finish();
            ASSERT_EQ(digestOf(*h), oracle(v, msg, h->getHashOctets())) << toHex(msg);
        }
    }
}

// The BMI permutation (true lanes, ANDN) and the portable one (complemented
// lanes) on random states, the all-zero and all-one states among them (every
// lane the portable routine inverts then starts from its extreme), chained
// so that each output is the next input.
TEST(KeccakRoutines, BmiAgreesWithPortable) {
    if (!laKeccakPermuteBmiSupported()) GTEST_SKIP() << "no BMI1/BMI2 on this processor or tier";
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int i = 0; i < 200; ++i) {
        std::uint64_t portable[25], bmi[25];
        const Bytes seed = i == 0 ? Bytes(200, 0x00) : i == 1 ? Bytes(200, 0xff) : rng.bytes(200);
        std::memcpy(portable, seed.data(), 200);
        std::memcpy(bmi, seed.data(), 200);
        for (int round = 0; round < 3; ++round) {
            laKeccakPermutePortable(portable);
            laKeccakPermuteBmi(bmi);
            ASSERT_EQ(0, std::memcmp(portable, bmi, 200)) << "state " << i << ", permutation " << round;
        }
    }
}

TEST(Sha3, DescribesItself) {
    struct Expected {
        int bits;
        LaHashAlgo id;
        const char *name;
        unsigned int octets;
        const char *oidDer;
        std::uint32_t lastArc;
    };
    const Expected table[] = {
        {224, LA_HASH_SHA3_224, "SHA-3-224", 28, "0609608648016503040207", 7},
        {256, LA_HASH_SHA3_256, "SHA-3-256", 32, "0609608648016503040208", 8},
        {384, LA_HASH_SHA3_384, "SHA-3-384", 48, "0609608648016503040209", 9},
        {512, LA_HASH_SHA3_512, "SHA-3-512", 64, "060960864801650304020a", 10},
        {200, LA_HASH_SHA3_256, "SHA-3-256", 32, "0609608648016503040208", 8},  // other values: 256
    };
    for (const Expected &e : table) {
        SCOPED_TRACE(e.bits);
        LaSha3 h(e.bits);
        EXPECT_EQ(h.getId(), e.id);
        EXPECT_STREQ(h.getName(), e.name);
        EXPECT_EQ(h.getHashOctets(), e.octets);
        EXPECT_EQ(toHex(h.getOidDer(), 11), e.oidDer);
        const std::uint32_t *arcs = h.getOidArcs();
        ASSERT_NE(arcs, nullptr);
        EXPECT_EQ(std::vector<std::uint32_t>(arcs, arcs + 10),
                  (std::vector<std::uint32_t>{9, 2, 16, 840, 1, 101, 3, 4, 2, e.lastArc}));
        EXPECT_EQ(h.getRevision(), 1);
        EXPECT_STREQ(h.getType(), "DHF");
        EXPECT_TRUE(h.isApproved());
    }
    LaShake s128(LA_HASH_SHAKE128, 128), s256(LA_HASH_SHAKE256, 0);
    EXPECT_EQ(s128.getId(), LA_HASH_SHAKE128);
    EXPECT_STREQ(s128.getName(), "SHAKE128");
    EXPECT_EQ(s128.getHashOctets(), 16u);
    EXPECT_EQ(s256.getId(), LA_HASH_SHAKE256);
    EXPECT_STREQ(s256.getName(), "SHAKE256");
    EXPECT_EQ(s256.getHashOctets(), 0u);
    EXPECT_EQ(s128.getOidArcs(), nullptr);
    EXPECT_EQ(s128.getOidDer(), nullptr);
    EXPECT_EQ(s128.getRevision(), 1);
    EXPECT_STREQ(s128.getType(), "DHF");
}

// The same object switched between the four lengths (as the generic hash does).
TEST(Sha3, SetAlgoVersionSwitchesTheDigest) {
    LaSha3 h(256);
    h.init();
    h.step(kAbc.data(), 2);  // a session that the switch discards
    h.setAlgoVersion(512);
    EXPECT_EQ(h.getId(), LA_HASH_SHA3_512);
    EXPECT_THROW(h.getHashPtr(), LaFsmException);
    h.hash(kAbc.data(), 3);
    EXPECT_EQ(digestOf(h), oracle(kVariants[3], kAbc, 0));
    h.setAlgoVersion(224);
    EXPECT_THROW(h.getHashPtr(), LaFsmException);  // the 64-octet digest is gone
    h.hash(kAbc.data(), 3);
    EXPECT_EQ(digestOf(h), oracle(kVariants[0], kAbc, 0));
}

// step and finish outside a session (new, finished) throw and change
// nothing: the next session gives the digest of its own message.
TEST(Sha3, StepAndFinishNeedASession) {
    const Bytes msg(150, 0x3c);
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.openssl);
        const std::string cls = v.shake ? "LaShake" : "LaSha3";
        auto h = make(v, 32);
        const auto expectNoSession = [&] {
            EXPECT_TRUE(orvalis::test::isSiteText(
                orvalis::test::thrownText<LaFsmException>([&] { h->step(msg.data(), 10); }).c_str(),
                "LaFsmException", "Nie wykonano funkcji init.", (cls + "::step").c_str(),
                "libalispp/lahash/lasha3.cpp"));
            EXPECT_TRUE(orvalis::test::isSiteText(
                orvalis::test::thrownText<LaFsmException>([&] { h->finish(); }).c_str(), "LaFsmException",
                "Nie wykonano funkcji init.", (cls + "::finish").c_str(), "libalispp/lahash/lasha3.cpp"));
        };
        expectNoSession();
        EXPECT_THROW(h->getHashPtr(), LaFsmException);
        h->init();
        h->step(msg.data(), 150);
        h->finish();
        const std::string expected = oracle(v, msg, 32);
        EXPECT_EQ(digestOf(*h), expected);
        expectNoSession();
        EXPECT_EQ(digestOf(*h), expected);
        h->hash(msg.data(), 150);
        EXPECT_EQ(digestOf(*h), expected);
    }
}

// A clone taken mid-session continues on its own and starts from fresh
// mechanism settings.
TEST(Sha3, SessionsAndClones) {
    const Bytes msg(300, 0x5c);
    for (const Variant &v : kVariants) {
        SCOPED_TRACE(v.openssl);
        const std::string expected = oracle(v, msg, 40);
        auto h = make(v, 40);
        h->setStandards(1);
        h->init();
        h->step(msg.data(), 150);
        std::unique_ptr<LaHash> copy(h->clone());
        EXPECT_EQ(copy->getStandards(), 0);
        EXPECT_EQ(copy->getId(), h->getId());
        h->step(msg.data() + 150, 150);
        h->finish();
        copy->step(msg.data() + 150, 150);
        copy->finish();
        EXPECT_EQ(digestOf(*h), expected);
        EXPECT_EQ(digestOf(*copy), expected);

        // A clone of a finished object carries its digest.
        std::unique_ptr<LaHash> finished(h->clone());
        EXPECT_EQ(digestOf(*finished), expected);
    }
}

// The readers of the hash interface keep their checks for the sponge hashes.
TEST(Sha3, ReadersNeedAFinishedDigest) {
    LaSha3 h(256);
    LaOctet out[32];
    EXPECT_THROW(h.getHash(0, out), LaFsmException);
    h.init();
    EXPECT_THROW(h.getHash(0, out), LaFsmException);
    EXPECT_THROW(h.getHashObject(), LaFsmException);
    h.step(kAbc.data(), 3);
    h.finish();
    h.getHash(5, out);
    EXPECT_EQ(toHex(out, 5), "3a985da74f");
    EXPECT_THROW(h.getHash(33, out), LaArgumentRangeException);
}

// Wrong configurations are plain std::runtime_error; the output length is
// tested before the identifier, and a refused reconfiguration changes nothing.
TEST(Sha3, ShakeConfigurationErrors) {
    const std::string badLength = "LaShake::setAlgoVersion(): hash lenght in bits has to be a multiplication of 8";
    const std::string badAlgo = "LaShake::setAlgoVersion(): invalid algorithm version";
    struct Case {
        int algo, bits;
        const std::string &text;
    };
    const Case cases[] = {
        {LA_HASH_SHAKE128, 100, badLength}, {LA_HASH_SHA3_512, 256, badAlgo}, {LA_HASH_SHA3_512, 100, badLength},
        {LA_HASH_SHAKE256, -8, badLength},  {16, 8, badAlgo},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.algo) + ", " + std::to_string(c.bits));
        try {
            LaShake h(c.algo, c.bits);
            ADD_FAILURE() << "accepted";
        } catch (const LaException &) {
            ADD_FAILURE() << "an LaException";
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(e.what(), c.text);
        }
    }

    LaShake h(LA_HASH_SHAKE256, 256);
    EXPECT_THROW(h.setAlgoVersion(LA_HASH_SHAKE128, 12), std::runtime_error);
    EXPECT_THROW(h.setAlgoVersion(3, 128), std::runtime_error);
    EXPECT_EQ(h.getId(), LA_HASH_SHAKE256);
    h.hash(kAbc.data(), 3);
    EXPECT_EQ(digestOf(h), oracle(kVariants[5], kAbc, 32));
    h.setAlgoVersion(LA_HASH_SHAKE128, 64);
    h.hash(kAbc.data(), 3);
    EXPECT_EQ(digestOf(h), oracle(kVariants[4], kAbc, 8));
}
