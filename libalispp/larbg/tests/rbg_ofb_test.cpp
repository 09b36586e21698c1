/*
 * Checks the output-feedback generator against Reference, which repeats the chaining with
 * OpenSSL's ECB ciphers, and pins the exception texts and details. Seeds are cut by hand into V
 * and key, in that order, to set up the model. Both sides keep a running V, but the generator also
 * holds back unused octets between requests, so the reinit test accounts for those before it
 * compares the new sequence. A cipher key built to make V a fixed point brings about the cycle
 * refusal.
 */
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "larbg/larbgofb.h"
#include "lasym/labc.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::cipher;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

constexpr char kFile[] = "libalispp/larbg/larbgofb.cpp";
// A key of bad length is refused by the cipher, not the generator, so the expected text names the
// cipher's source and full signature.
constexpr char kCipherFile[] = "libalispp/lasym/labc.cpp";
constexpr char kCipherSetKey[] =
    "void LaBc::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, LaKeyExpansionOption expOption)";

// Octets from up to but not including to; both must lie within b. slice(seed, 16, 32) is the
// AES-128 key of a 32-octet seed.
Bytes slice(const Bytes &b, std::size_t from, std::size_t to) {
    return Bytes(b.begin() + from, b.begin() + to);
}

// Independent model through OpenSSL: V = E_K(V) per block, the first half
// of each V given out. `ecbName` is the OpenSSL ECB cipher of the key.
struct Reference {
    std::string ecbName;
    Bytes key;
    // Holds the last encrypted block, so another call goes on from the next block and drops what
    // the previous one left over.
    Bytes v;

    Bytes octets(std::size_t n) {
        Bytes out;
        while (out.size() < n) {
            v = cipher(ecbName.c_str(), key, {}, v, true, false);
            out.insert(out.end(), v.begin(), v.begin() + v.size() / 2);
        }
        out.resize(n);
        return out;
    }
};

Bytes fill(LaRbg &rbg, std::size_t n) {
    Bytes out(n);
    rbg.fillOctets(out.data(), static_cast<unsigned int>(n));
    return out;
}

Bytes seeded(LaRbg &rbg, const Bytes &seed, std::size_t n) {
    rbg.init(seed.data(), static_cast<unsigned int>(seed.size()));
    return fill(rbg, n);
}

struct BadSeedText {
    std::string text;
    std::string details;
};

BadSeedText initRefusal(LaRbg &rbg, const Bytes &seed) {
    BadSeedText got;
    // The details are copied inside the lambda, and the exception is thrown on so that thrownText
    // can take its text.
    got.text = thrownText<LaBadKeyLengthException>([&] {
        try {
            rbg.init(seed.data(), static_cast<unsigned int>(seed.size()));
        } catch (const LaBadKeyLengthException &e) {
            got.details = e.getDetails();
            throw;
        }
    });
    return got;
}

TEST(RbgOfb, MatchesAesInOutputFeedback) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Each seed is a 16-octet V followed by the key: 16 + 16, 16 + 24 and 16 + 32 octets.
    const struct {
        unsigned int seedOctets;
        const char *ecb;
    } cases[] = {{32, "AES-128-ECB"}, {40, "AES-192-ECB"}, {48, "AES-256-ECB"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.ecb);
        const Bytes seed = rng.bytes(c.seedOctets);
        LaRbgOfb rbg;
        rbg.init(seed.data(), c.seedOctets);
        Bytes got;
        // Only the sizes of the pieces are used. Cutting the output at random points shows that
        // requests may end inside a half-block without losing or repeating octets.
        for (const auto piece : rng.pieces(Bytes(203), 11)) {
            const Bytes part = fill(rbg, piece.size());
            got.insert(got.end(), part.begin(), part.end());
        }
        Reference model{c.ecb, slice(seed, 16, c.seedOctets), slice(seed, 0, 16)};
        EXPECT_EQ(toHex(got), toHex(model.octets(203)));
    }
}

TEST(RbgOfb, EachEightOctetsTakeOneEncryptionOfV) {
    const Bytes seed = fromHex("000102030405060708090a0b0c0d0e0f" "2b7e151628aed2a6abf7158809cf4f3c");
    LaRbgOfb rbg;
    rbg.init(seed.data(), 32);
    Bytes v = slice(seed, 0, 16);
    for (int i = 0; i < 3; ++i) {
        v = cipher("AES-128-ECB", slice(seed, 16, 32), {}, v, true, false);
        EXPECT_EQ(toHex(fill(rbg, 8)), toHex(slice(v, 0, 8)));
        LaOctet untouched = 0xee;
        // A request for nothing must neither write nor take a step; a step here would make the
        // next round's comparison fail.
        rbg.fillOctets(&untouched, 0);
        EXPECT_EQ(untouched, 0xee);
    }
}

TEST(RbgOfb, IgnoresSeedOctetsBeyondTheLongestKey) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // 60 octets are 16 of V, 32 of key and 12 that must be ignored.
    const Bytes seed = rng.bytes(60);
    LaRbgOfb longSeed;
    LaRbgOfb exact;
    EXPECT_EQ(toHex(seeded(longSeed, seed, 64)), toHex(seeded(exact, slice(seed, 0, 48), 64)));
}

TEST(RbgOfb, RefusesSeedsTooShortForTheBlockOrTheKey) {
    LaRbgOfb rbg;
    const Bytes good(32, 7);
    // A good init first, so the check at the end shows that a failed init withdraws an earlier
    // seed.
    rbg.init(good.data(), 32);

    // 15 octets do not even fill V, so the generator refuses by itself and reports the limits of
    // the whole seed, 32 to 48.
    const BadSeedText block = initRefusal(rbg, Bytes(15, 1));
    EXPECT_TRUE(isSiteText(block.text.c_str(), "LaBadKeyLengthException", "Zbyt krotkie ziarno.", "LaRbgOfb::init",
                           kFile));
    EXPECT_EQ(block.details,
              "OCTETS: 0x0000000f\nMIN_OCTETS: 0x00000020\nMAX_OCTETS: 0x00000030\nSTEP_OCTETS: 0x00000008\n");

    // 31 octets leave a key of 15, 44 a key of 28: the cipher refuses both.
    const BadSeedText key = initRefusal(rbg, Bytes(31, 1));
    EXPECT_TRUE(isSiteText(key.text.c_str(), "LaBadKeyLengthException", "", kCipherSetKey, kCipherFile));
    EXPECT_EQ(key.details,
              "OCTETS: 0x0000000f\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000008\n");
    // 28 lies between 16 and 32 but is not a whole number of steps of 8 above 16.
    const BadSeedText step = initRefusal(rbg, Bytes(44, 1));
    EXPECT_EQ(step.details,
              "OCTETS: 0x0000001c\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000020\nSTEP_OCTETS: 0x00000008\n");

    // A failed init leaves the generator unseeded.
    LaOctet out[1];
    EXPECT_THROW(rbg.fillOctets(out, 1), LaRbgNotInitialisedException);
}

TEST(RbgOfb, ReinitXorsMaterialIntoV) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes seed = rng.bytes(32);
    LaRbgOfb plain;
    const Bytes expected = seeded(plain, seed, 48);

    // All-zero material changes nothing.
    LaRbgOfb zero;
    zero.init(seed.data(), 32);
    // Takes 5 of the 8 octets of the first half-block, so reinit comes while 3 are still pending.
    Bytes got = fill(zero, 5);
    const Bytes zeros(16, 0);
    zero.reinit(zeros.data(), 16);
    const Bytes rest = fill(zero, 43);
    got.insert(got.end(), rest.begin(), rest.end());
    EXPECT_EQ(toHex(got), toHex(expected));

    // The output still pending comes first; then V XOR material (its first 16 octets) is encrypted.
    const Bytes material = rng.bytes(20);
    LaRbgOfb mixed;
    mixed.init(seed.data(), 32);
    const Bytes head = fill(mixed, 5);
    mixed.reinit(material.data(), 20);
    // The 3 pending octets, then 40 new ones, which are five half-blocks made after the material
    // went in.
    const Bytes tail = fill(mixed, 3 + 40);
    EXPECT_EQ(toHex(head), toHex(slice(expected, 0, 5)));
    EXPECT_EQ(toHex(slice(tail, 0, 3)), toHex(slice(expected, 5, 8)));

    // One encryption has taken place before reinit, so the material meets E_K(V) and not the V of
    // the seed. Its octets 16 to 19 go unused.
    Bytes v = cipher("AES-128-ECB", slice(seed, 16, 32), {}, slice(seed, 0, 16), true, false);
    for (std::size_t i = 0; i < 16; ++i) v[i] ^= material[i];
    Reference model{"AES-128-ECB", slice(seed, 16, 32), v};
    EXPECT_EQ(toHex(slice(tail, 3, 43)), toHex(model.octets(40)));
}

TEST(RbgOfb, RefusesToRunUnseeded) {
    LaRbgOfb rbg;
    LaOctet out[4];
    const Bytes seed(32, 3);
    EXPECT_TRUE(isSiteText(thrownText<LaRbgNotInitialisedException>([&] { rbg.fillOctets(out, 4); }).c_str(),
                           "LaRbgNotInitialisedException", "Niezainicjowane RBG.", "LaRbgOfb::fillOctets", kFile));
    EXPECT_TRUE(isSiteText(thrownText<LaRbgNotInitialisedException>([&] { rbg.reinit(seed.data(), 32); }).c_str(),
                           "LaRbgNotInitialisedException", "Niezainicjowane RBG.", "LaRbgOfb::reinit", kFile));

    // 24 octets are three whole half-blocks, so nothing is pending after them; the last 8 are kept
    // for the check after the refused setCipher.
    const Bytes stream = Reference{"AES-128-ECB", slice(seed, 16, 32), slice(seed, 0, 16)}.octets(32);
    EXPECT_EQ(toHex(seeded(rbg, seed, 24)), toHex(slice(stream, 0, 24)));
    rbg.uninit();
    EXPECT_THROW(rbg.fillOctets(out, 4), LaRbgNotInitialisedException);
    EXPECT_EQ(toHex(seeded(rbg, seed, 24)), toHex(slice(stream, 0, 24)));

    // An unknown cipher changes nothing; a new cipher needs a new init.
    EXPECT_THROW(rbg.setCipher(0), LaLibNotImplementedException);
    // The stream goes on at octet 24, so the refused call has touched neither the cipher nor V.
    EXPECT_EQ(toHex(fill(rbg, 8)), toHex(slice(stream, 24, 32)));
    // Choosing the same kind of cipher still makes a new object without a key, hence the new init.
    rbg.setCipher(LA_BC_AES);
    EXPECT_THROW(rbg.fillOctets(out, 4), LaRbgNotInitialisedException);
}

TEST(RbgOfb, RunsOverAnotherCipher) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    LaRbgOfb rbg;
    rbg.setCipher(LA_BC_DES);
    // DES has 8-octet blocks and a single key length of 8, so both limits are 8 + 8 = 16 and the
    // step is 0.
    EXPECT_EQ(rbg.getMinSeedOctets(), 16u);
    EXPECT_EQ(rbg.getMaxSeedOctets(), 16u);
    EXPECT_EQ(rbg.getStepSeedOctets(), 0u);
    const Bytes seed = rng.bytes(16);
    Reference model{"DES-ECB", slice(seed, 8, 16), slice(seed, 0, 8)};
    // Each DES block gives 4 octets, so 30 take eight encryptions and leave 2 over.
    EXPECT_EQ(toHex(seeded(rbg, seed, 30)), toHex(model.octets(30)));
}

TEST(RbgOfb, RefusesOnACycle) {
    // DES-XEEEX computes X2 XOR E_K3(E_K2(E_K1(P XOR X1))). With X2 chosen
    // as P XOR E_K3(E_K2(E_K1(P XOR X1))), the seed's V = P is a fixed
    // point: V repeats at once, and so does every later V.
    const Bytes p = fromHex("0123456789abcdef");
    const Bytes x1 = fromHex("f0e1d2c3b4a59687");
    const Bytes k1 = fromHex("133457799bbcdff1");
    const Bytes k2 = fromHex("0e329232ea6d0d73");
    const Bytes k3 = fromHex("3b3898371520f75e");
    // y becomes E_K3(E_K2(E_K1(P XOR X1))).
    Bytes y = p;
    for (std::size_t i = 0; i < 8; ++i) y[i] ^= x1[i];
    for (const Bytes *k : {&k1, &k2, &k3}) y = cipher("DES-ECB", *k, {}, y, true, false);
    // X2 = y XOR P, so encrypting P gives X2 XOR y = P again.
    Bytes x2 = y;
    for (std::size_t i = 0; i < 8; ++i) x2[i] ^= p[i];
    // V comes first and then the 40-octet key in the order X1, K1, K2, K3, X2, which makes the 48
    // octets passed to init.
    Bytes seed = p;
    for (const Bytes *part : std::initializer_list<const Bytes *>{&x1, &k1, &k2, &k3, &x2}) {
        seed.insert(seed.end(), part->begin(), part->end());
    }

    LaRbgOfb rbg;
    rbg.setCipher(LA_BC_DES_XEEEX);
    rbg.init(seed.data(), 48);
    LaOctet out[1];
    // Asked twice, since a refusal leaves V on the fixed point and nothing buffered: the second
    // request has to step again and meets the same cycle.
    for (int i = 0; i < 2; ++i) {
        EXPECT_TRUE(isSiteText(thrownText<LaRbgCycleException>([&] { rbg.fillOctets(out, 1); }).c_str(),
                               "LaRbgCycleException", "Wykryto cykl RBG.", "LaRbgOfb::generate", kFile));
    }
    // Fresh material moves V off the fixed point.
    const LaOctet material = 0x80;
    // One octet is enough: it changes the first octet of V, and the check copy restarts from the
    // new V.
    rbg.reinit(&material, 1);
    EXPECT_NO_THROW(fill(rbg, 16));
}

TEST(RbgOfb, DescribesItself) {
    LaRbgOfb rbg;
    EXPECT_STREQ(rbg.getName(), "OFB");
    // For AES, 16 octets of V plus a key of 16 to 32 octets give the limits 32 and 48.
    EXPECT_EQ(rbg.getMinSeedOctets(), 32u);
    EXPECT_EQ(rbg.getMaxSeedOctets(), 48u);
    EXPECT_EQ(rbg.getStepSeedOctets(), 8u);
}

}  // namespace
