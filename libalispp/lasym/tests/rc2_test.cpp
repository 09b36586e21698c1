/*
 * Tests the RC2 block cipher with fixed vectors, at the limits of key length and effective key
 * bits, after cloning, without a key, and against OpenSSL on random input. Each test makes its own
 * LaRc2, and apart from the test of the unkeyed state it calls setKey before it encrypts. Most
 * block work goes through two helpers that take the base class LaBc, so they serve a clone as
 * well. Refusals are checked by exception type, by the place named in the text, and by the
 * details.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/larc2.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::toHex;

namespace {

// Both setKey forms are expected to name this four-argument signature when they refuse a key. A
// change to that declaration in the library has to be repeated here.
const char *const SET_KEY_FUNCTION =
    "void LaRc2::setKey(const LaOctet *externalKey, unsigned int externalKeyOctets, unsigned int "
    "externalEffKeyBits, LaKeyExpansionOption expOption)";

// The input must hold at least 8 octets, because only its pointer is passed on and no length.
Bytes encryptBlock(LaBc &cipher, const Bytes &in) {
    Bytes out(8);
    cipher.encryptBlock(in.data(), out.data());
    return out;
}

// The tests that decrypt expand the key with LA_EXPAND_BOTH; the one that uses LA_EXPAND_ENCRYPT
// only encrypts.
Bytes decryptBlock(LaBc &cipher, const Bytes &in) {
    Bytes out(8);
    cipher.decryptBlock(in.data(), out.data());
    return out;
}

}  // namespace

// RFC 2268 section 5, all eight vectors, through the four-argument setKey.
TEST(LaRc2, Rfc2268Vectors) {
    // The same 16-octet key appears with 64 and with 128 effective bits and gives two different
    // ciphertexts, so a cipher that ignored the bits argument would fail one of them. The counts
    // 63 and 129 are not multiples of 8 (129 = 16 * 8 + 1), which covers a partly used octet.
    struct Case {
        const char *key;
        unsigned int effectiveBits;
        const char *plain, *cipher;
    } const cases[] = {
        {"0000000000000000", 63, "0000000000000000", "ebb773f993278eff"},
        {"ffffffffffffffff", 64, "ffffffffffffffff", "278b27e42e2f0d49"},
        {"3000000000000000", 64, "1000000000000001", "30649edf9be7d2c2"},
        {"88", 64, "0000000000000000", "61a8a244adacccf0"},
        {"88bca90e90875a", 64, "0000000000000000", "6ccf4308974c267f"},
        {"88bca90e90875a7f0f79c384627bafb2", 64, "0000000000000000", "1a807d272bbe5db1"},
        {"88bca90e90875a7f0f79c384627bafb2", 128, "0000000000000000", "2269552ab0f85ca6"},
        {"88bca90e90875a7f0f79c384627bafb216f80a6f85920584c42fceb0be255daf1e", 129, "0000000000000000",
         "5b78d3a43dfff1f1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + " / " + std::to_string(c.effectiveBits));
        LaRc2 rc2;
        const Bytes key = fromHex(c.key);
        rc2.setKey(key.data(), static_cast<unsigned int>(key.size()), c.effectiveBits, LA_EXPAND_BOTH);
        // Each direction is compared with the table and not with the other direction, so matching
        // errors in both cannot cancel out.
        EXPECT_EQ(toHex(encryptBlock(rc2, fromHex(c.plain))), c.cipher);
        EXPECT_EQ(toHex(decryptBlock(rc2, fromHex(c.cipher))), c.plain);
    }
}

// The short form must act like the long one with 8 * octets: 16 octets stand for 128 bits, and 1
// octet for 8 bits.
TEST(LaRc2, ThreeArgumentSetKeyUsesEightBitsPerOctet) {
    const Bytes key = fromHex("88bca90e90875a7f0f79c384627bafb2");
    LaRc2 a, b;
    a.setKey(key.data(), 16, LA_EXPAND_ENCRYPT);
    b.setKey(key.data(), 16, 128, LA_EXPAND_ENCRYPT);
    const Bytes p = fromHex("0123456789abcdef");
    EXPECT_EQ(encryptBlock(a, p), encryptBlock(b, p));
    // This key, block and bit count are also a vector in the table above, which ties the two equal
    // results to a known answer.
    EXPECT_EQ(toHex(encryptBlock(a, Bytes(8, 0))), "2269552ab0f85ca6");
    // Through the base-class slot as well.
    LaBc &base = a;
    // This replaces the 16-octet key of a. The temporary from fromHex lives only until the end of
    // the statement, so the later encryption relies on setKey having finished with the octets by
    // then.
    base.setKey(fromHex("88").data(), 1, LA_EXPAND_BOTH);
    LaRc2 c;
    c.setKey(fromHex("88").data(), 1, 8, LA_EXPAND_BOTH);
    EXPECT_EQ(encryptBlock(a, p), encryptBlock(c, p));
}

TEST(LaRc2, KeyLengthBounds) {
    // One octet more than the maximum, so that even the refused call with 129 points at as many
    // octets as it claims.
    const Bytes key(129, 0x5a);
    LaRc2 rc2;
    EXPECT_NO_THROW(rc2.setKey(key.data(), 1, LA_EXPAND_BOTH));
    EXPECT_NO_THROW(rc2.setKey(key.data(), 128, LA_EXPAND_BOTH));
    const Bytes p = fromHex("0123456789abcdef");
    // Taken under the 128-octet key, the last one accepted, for comparison after the refusals.
    const Bytes c = encryptBlock(rc2, p);

    // The details print in hexadecimal: 129 appears as 0x00000081 beside the maximum of 128,
    // 0x00000080.
    struct Case {
        unsigned int octets;
        const char *details;
    } const cases[] = {
        {0, "OCTETS: 0x00000000\nMIN_OCTETS: 0x00000001\nMAX_OCTETS: 0x00000080\nSTEP_OCTETS: 0x00000000\n"},
        {129, "OCTETS: 0x00000081\nMIN_OCTETS: 0x00000001\nMAX_OCTETS: 0x00000080\nSTEP_OCTETS: 0x00000000\n"},
    };
    for (const Case &cs : cases) {
        // The long form passes 64 effective bits, which is in range, so only the octet count can
        // cause the refusal.
        for (int form = 0; form < 2; ++form) {
            SCOPED_TRACE(std::to_string(cs.octets) + (form ? " four arguments" : " three arguments"));
            try {
                if (form == 0) {
                    rc2.setKey(key.data(), cs.octets, LA_EXPAND_BOTH);
                } else {
                    rc2.setKey(key.data(), cs.octets, 64, LA_EXPAND_BOTH);
                }
                // ADD_FAILURE records the failure and carries on, so the remaining cases still
                // run.
                ADD_FAILURE() << "accepted";
            } catch (const LaBadKeyLengthException &e) {
                EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "", SET_KEY_FUNCTION,
                                       "libalispp/lasym/larc2.cpp"));
                EXPECT_STREQ(e.getDetails(), cs.details);
            }
        }
    }
    // A refused key leaves the previous one in force.
    EXPECT_EQ(encryptBlock(rc2, p), c);
}

// Effective key bits outside RFC 2268's 1 to 1024 are refused with the bits
// and their range in the details.
TEST(LaRc2, EffectiveKeyBitsBounds) {
    // 16 octets is a valid length, which leaves the bit count as the only thing that can be
    // refused.
    const Bytes key(16, 0x11);
    LaRc2 rc2;
    EXPECT_NO_THROW(rc2.setKey(key.data(), 16, 1, LA_EXPAND_BOTH));
    EXPECT_NO_THROW(rc2.setKey(key.data(), 16, 1024, LA_EXPAND_BOTH));
    // The direct neighbours of the two accepted limits, 1 and 1024.
    for (unsigned int bits : {0u, 1025u}) {
        try {
            rc2.setKey(key.data(), 16, bits, LA_EXPAND_BOTH);
            ADD_FAILURE() << bits << " effective bits accepted";
        } catch (const LaBadKeyLengthException &e) {
            EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "", SET_KEY_FUNCTION,
                                   "libalispp/lasym/larc2.cpp"));
            // The limit on bits is reported under the octets label: 0x400 is 1024.
            EXPECT_NE(std::string(e.getDetails()).find("MAX_OCTETS: 0x00000400"), std::string::npos);
        }
    }
}

TEST(LaRc2, Description) {
    LaRc2 rc2;
    EXPECT_EQ(rc2.getId(), 7u);
    EXPECT_STREQ(rc2.getName(), "RC2");
    EXPECT_EQ(rc2.getBlockOctets(), 8u);
    EXPECT_EQ(rc2.getMinKeyOctets(), 1u);
    EXPECT_EQ(rc2.getMaxKeyOctets(), 128u);
    EXPECT_EQ(rc2.getStepKeyOctets(), 0u);
    EXPECT_FALSE(rc2.hasSeparateDecryptionKey());
    // Tag 06, length 08, then eight content octets: 2a is 1 * 40 + 2, 86 48 is 840 (6 * 128 + 72),
    // and 86 f7 0d is 113549.
    EXPECT_EQ(toHex(rc2.getOidDer(), 10), "06082a864886f70d0303");
    const std::uint32_t *arcs = rc2.getOidArcs();
    // The leading 6 is the number of arcs that follow, hence seven elements are compared.
    EXPECT_EQ(std::vector<std::uint32_t>(arcs, arcs + 7), (std::vector<std::uint32_t>{6, 1, 2, 840, 113549, 3, 3}));
}

TEST(LaRc2, CloneKeepsKeyAndEffectiveBits) {
    LaRc2 rc2;
    const Bytes key = fromHex("88bca90e90875a7f0f79c384627bafb2");
    rc2.setKey(key.data(), 16, 64, LA_EXPAND_BOTH);
    // The caller owns the clone and destroys it through LaBc.
    std::unique_ptr<LaBc> clone(rc2.clone());
    // This is the 64-bit answer from the vectors. A clone that kept the key but fell back to 8
    // bits per octet would give 2269552ab0f85ca6.
    EXPECT_EQ(toHex(encryptBlock(*clone, Bytes(8, 0))), "1a807d272bbe5db1");
}

TEST(LaRc2, WithoutKeyThrows) {
    LaRc2 rc2;
    LaOctet block[8] = {};
    // The output pointer is null, so the missing key has to be noticed before anything is written.
    EXPECT_THROW(rc2.encryptBlock(block, nullptr), LaNotInitException);
    EXPECT_THROW(rc2.decryptBlock(block, nullptr), LaNotInitException);
}

TEST(LaRc2, AgreesWithOpenSsl) {
    // OpenSSL 3 offers RC2 only through its legacy provider, so a missing algorithm skips the test
    // and does not fail it.
    if (!orvalis::test::opensslHas("RC2-ECB")) GTEST_SKIP() << "OpenSSL without RC2 (legacy provider)";
    TestRandom rng;
    // Puts the seed into any failure message, so that a failing random run can be repeated.
    SCOPED_TRACE(rng.seedText());
    for (int i = 0; i < 200; ++i) {
        // Length and effective bits are drawn independently, so the bits may lie below or above 8
        // per octet.
        const std::size_t octets = rng.uniform(1, 128);
        const unsigned int bits = static_cast<unsigned int>(rng.uniform(1, 1024));
        const Bytes key = rng.bytes(octets);
        // Whole blocks only, because the loops below advance by 8 and pass no length.
        const Bytes p = rng.bytes(8 * rng.uniform(1, 4));
        LaRc2 rc2;
        rc2.setKey(key.data(), static_cast<unsigned int>(octets), bits, LA_EXPAND_BOTH);
        Bytes c(p.size());
        // In ECB mode no block depends on another, so separate block calls must equal the single
        // OpenSSL call.
        for (std::size_t off = 0; off < p.size(); off += 8) rc2.encryptBlock(p.data() + off, c.data() + off);
        ASSERT_EQ(c, orvalis::test::cipher("RC2-ECB", key, {}, p, true, false, static_cast<int>(bits)))
            << toHex(key) << " / " << bits;
        Bytes back(p.size());
        for (std::size_t off = 0; off < p.size(); off += 8) rc2.decryptBlock(c.data() + off, back.data() + off);
        ASSERT_EQ(back, p);
    }
}
