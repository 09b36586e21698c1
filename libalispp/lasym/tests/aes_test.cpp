/*
 * Checks AES and Rijndael in three ways: against published vectors, against a slow reference
 * cipher written out below, and against OpenSSL. The cipher objects supply the round key
 * schedules, and the tests hand those same schedules straight to each kernel set the machine
 * offers, so one key expansion serves all sets. Bulk operations go through runBulk, which runs
 * them once into a separate buffer and once in place, and expectSame then compares data and
 * chaining values. Random tests put their seed into the failure trace, so a failing run names the
 * data it used.
 */
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpuroutines.h"
#include "labasic/laexception.h"
#include "lahash/ghash128_kernels.h"
#include "lasym/aes_kernels.h"
#include "lasym/larijndael.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/vector_state.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::TestRandom;
using orvalis::test::toHex;

namespace {

// ---- a textbook Rijndael over the 4 x Nb octet matrix, as an oracle ----

LaOctet gmul(LaOctet a, LaOctet b) {
    // Shift-and-add multiplication in GF(2^8): r gathers a for each set bit of b while a doubles
    // at every step. Addition in this field is XOR, so no carries arise.
    LaOctet r = 0;
    for (; b; b >>= 1) {
        if (b & 1) r ^= a;
        // The cast drops bit 8 and 0x1B puts back its remainder modulo the AES polynomial. For
        // gmul(0x80, 2) the first pass adds nothing and turns a into 0x1B, and the second pass
        // adds it, giving 0x1B.
        a = static_cast<LaOctet>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
    }
    return r;
}

LaOctet sbox(LaOctet x) {
    // Zero has no inverse and keeps 0 here, so sbox(0) comes out as the bare constant 0x63.
    LaOctet inv = 0;
    // The inverse is found by trying every nonzero octet; exactly one y gives the product 1. This
    // is slow but needs no table that could share an error with the cipher under test.
    for (unsigned int y = 1; y < 256 && x != 0; ++y) {
        if (gmul(x, static_cast<LaOctet>(y)) == 1) inv = static_cast<LaOctet>(y);
    }
    LaOctet s = 0x63;
    for (unsigned int bit = 0; bit < 8; ++bit) {
        // Each output bit is the XOR of five bits of the inverse, with indexes taken modulo 8. For
        // x = 1 the inverse is 1, bits 0 to 4 come out set (0x1F), and 0x63 ^ 0x1F gives 0x7C.
        const unsigned int v = ((inv >> bit) ^ (inv >> ((bit + 4) % 8)) ^ (inv >> ((bit + 5) % 8)) ^
                                (inv >> ((bit + 6) % 8)) ^ (inv >> ((bit + 7) % 8))) & 1;
        s ^= static_cast<LaOctet>(v << bit);
    }
    return s;
}

Bytes referenceEncrypt(unsigned int nb, const Bytes &key, const Bytes &block) {
    // Row nb - 4 holds the left shifts, in columns, of the four octet rows, so nb must lie in 4 to
    // 8. The shifts differ from those of AES only for 7 and 8 columns.
    static const unsigned int SHIFTS[5][4] = {{0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 3}, {0, 1, 2, 4}, {0, 1, 3, 4}};
    const unsigned int nk = static_cast<unsigned int>(key.size() / 4);
    // The longer of block and key sets the round count. With nb = 8 and nk = 4 that is 14 rounds,
    // and w holds 8 * 15 = 120 words, one round key more than there are rounds.
    const unsigned int nr = std::max(nb, nk) + 6;
    std::vector<std::array<LaOctet, 4>> w(nb * (nr + 1));
    LaOctet rcon = 1;
    for (unsigned int i = 0; i < w.size(); ++i) {
        if (i < nk) {
            for (unsigned int r = 0; r < 4; ++r) w[i][r] = key[4 * i + r];
            continue;
        }
        std::array<LaOctet, 4> t = w[i - 1];
        // The first word of each group of nk is rotated by one octet, substituted and XORed with
        // the round constant; the other words mostly just chain from their neighbour.
        if (i % nk == 0) {
            t = {sbox(t[1]), sbox(t[2]), sbox(t[3]), sbox(t[0])};
            t[0] ^= rcon;
            // The constant has to double in the field and not as an integer: long schedules go
            // past 0x80, where the next value is 0x1B and not 0. With nk = 4 and 120 words this
            // step runs 29 times.
            rcon = gmul(rcon, 2);
        } else if (nk > 6 && i % nk == 4) {
            // Keys of 7 or 8 words get an extra substitution in mid-group, without rotation or
            // constant; for nk = 8 the first such word is i = 12.
            for (auto &o : t) o = sbox(o);
        }
        for (unsigned int r = 0; r < 4; ++r) w[i][r] = w[i - nk][r] ^ t[r];
    }
    std::vector<std::array<LaOctet, 4>> s(nb), n(nb);
    // Round key 0 is added before the first round, which is why the rounds below start at 1 and
    // use words from round * nb on.
    for (unsigned int c = 0; c < nb; ++c)
        for (unsigned int r = 0; r < 4; ++r) s[c][r] = block[4 * c + r] ^ w[c][r];
    for (unsigned int round = 1; round <= nr; ++round) {
        // Substitution and row shift are done together. The result goes to n because the shift
        // reads columns of s that a write in place would already have changed.
        for (unsigned int c = 0; c < nb; ++c)
            for (unsigned int r = 0; r < 4; ++r) n[c][r] = sbox(s[(c + SHIFTS[nb - 4][r]) % nb][r]);
        for (unsigned int c = 0; c < nb; ++c) {
            const auto a = n[c];
            for (unsigned int r = 0; r < 4; ++r) {
                // The last round leaves out the column mixing. In the others each octet becomes
                // 2a0 ^ 3a1 ^ a2 ^ a3 counted from its own row; a column of four equal octets
                // stays as it is, since 2 ^ 3 ^ 1 ^ 1 = 1.
                s[c][r] = round == nr ? a[r]
                                      : gmul(a[r], 2) ^ gmul(a[(r + 1) % 4], 3) ^ a[(r + 2) % 4] ^ a[(r + 3) % 4];
                s[c][r] ^= w[round * nb + c][r];
            }
        }
    }
    Bytes out(4 * nb);
    for (unsigned int c = 0; c < nb; ++c)
        for (unsigned int r = 0; r < 4; ++r) out[4 * c + r] = s[c][r];
    return out;
}

// ---- helpers ----

Bytes encryptWith(LaBc &cipher, const Bytes &in) {
    // The output takes the size of the input, so the caller has to pass exactly one block of the
    // cipher's own length, such as 28 octets for nb = 7.
    Bytes out(in.size());
    cipher.encryptBlock(in.data(), out.data());
    return out;
}

Bytes decryptWith(LaBc &cipher, const Bytes &in) {
    Bytes out(in.size());
    cipher.decryptBlock(in.data(), out.data());
    return out;
}

// Lists the kernel sets usable here, with the portable one always first. A getter that returns
// null adds nothing, so on some machines the list has a single entry and the comparisons cover the
// portable set alone.
std::vector<const LaAesKernels *> kernelSets() {
    std::vector<const LaAesKernels *> sets = {&laAesPortableKernels()};
    if (const LaAesKernels *k = laAesNiKernels()) sets.push_back(k);
    if (const LaAesKernels *k = laAesVaesKernels()) sets.push_back(k);
    if (const LaAesKernels *k = laAesVaes256Kernels()) sets.push_back(k);
    return sets;
}

// All three members are hex text. Results are compared as text with toHex, so the vectors must be
// written in the same letter case as its output.
struct Kat {
    const char *key;
    const char *plain;
    const char *cipher;
};

// FIPS 197 appendix C, and appendix B.
const Kat FIPS197[] = {
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
};

}  // namespace

TEST(Aes, Fips197KnownAnswersBothDirections) {
    for (const Kat &kat : FIPS197) {
        SCOPED_TRACE(kat.key);
        const Bytes key = fromHex(kat.key), pt = fromHex(kat.plain), ct = fromHex(kat.cipher);
        LaAes aes;
        LaRijndael rijndael(4);
        // The same key and block go through both classes by way of the LaBc interface, so AES and
        // Rijndael with four columns must both reproduce the published values.
        for (LaBc *c : {static_cast<LaBc *>(&aes), static_cast<LaBc *>(&rijndael)}) {
            c->setKey(key.data(), static_cast<unsigned int>(key.size()), LA_EXPAND_BOTH);
            EXPECT_EQ(toHex(encryptWith(*c, pt)), kat.cipher) << c->getName();
            EXPECT_EQ(toHex(decryptWith(*c, ct)), kat.plain) << c->getName();
        }
        // Every kernel set on the same schedules.
        for (const LaAesKernels *k : kernelSets()) {
            Bytes out(16);
            // The kernels take bare round keys and a round count, so every set must accept the
            // schedule layout that LaAes builds. Decryption has its own schedule and must not be
            // given the encryption one.
            k->encryptBlock(aes.encryptionRoundKeys(), aes.getRounds(), pt.data(), out.data());
            EXPECT_EQ(toHex(out), kat.cipher) << k->name;
            k->decryptBlock(aes.decryptionRoundKeys(), aes.getRounds(), ct.data(), out.data());
            EXPECT_EQ(toHex(out), kat.plain) << k->name;
        }
    }
}

TEST(Aes, Fips197KeyExpansionLastWords) {
    struct Case {
        const char *key;
        unsigned int lastWord;
        std::uint32_t value;  // little-endian word of the listed octets
    };
    const Case cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c", 43, 0xa60c63b6u},                                  // b6630ca6
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b", 51, 0x02220001u},                  // 01002202
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4", 59, 0x1e636c70u},  // 706c631e
    };
    for (const Case &c : cases) {
        const Bytes key = fromHex(c.key);
        LaAes aes;
        aes.setKey(key.data(), static_cast<unsigned int>(key.size()), LA_EXPAND_ENCRYPT);
        // A schedule has four words for each round plus four for the initial key, so its last
        // index is rounds * 4 + 3: 10 rounds give 43, 12 give 51 and 14 give 59.
        EXPECT_EQ(aes.getRounds() * 4 + 3, c.lastWord);
        // The last word is the end of a recurrence over the earlier ones, so a slip earlier in the
        // expansion will normally show up here too.
        EXPECT_EQ(aes.encryptionRoundKeys()[c.lastWord], c.value) << c.key;
    }
}

TEST(Rijndael, AllBlockAndKeyLengthsMatchTextbookCipher) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Five block lengths times five key lengths make 25 pairs, each with a fresh key and three
    // random blocks.
    for (unsigned int nb = 4; nb <= 8; ++nb) {
        for (unsigned int keyOctets = 16; keyOctets <= 32; keyOctets += 4) {
            SCOPED_TRACE(testing::Message() << "Nb " << nb << ", key octets " << keyOctets);
            LaRijndael cipher(nb);
            EXPECT_EQ(cipher.getBlockOctets(), 4 * nb);
            const Bytes key = rng.bytes(keyOctets);
            cipher.setKey(key.data(), keyOctets, LA_EXPAND_BOTH);
            EXPECT_EQ(cipher.getRounds(), std::max(nb, keyOctets / 4) + 6);
            for (int i = 0; i < 3; ++i) {
                const Bytes pt = rng.bytes(4 * nb);
                const Bytes ct = encryptWith(cipher, pt);
                // Encryption is measured against the reference cipher. There is no reference
                // decryption, so the next check relies on it inverting a ciphertext already found
                // right.
                EXPECT_EQ(toHex(ct), toHex(referenceEncrypt(nb, key, pt)));
                EXPECT_EQ(toHex(decryptWith(cipher, ct)), toHex(pt));
            }
        }
    }
}

TEST(Rijndael, RoundCountsOfTheEdgeCases) {
    const Bytes key(32, 0x11);
    LaRijndael r4(4), r8(8);
    // Only the first 20 octets of the key buffer count. Five key words exceed the four block
    // words, so the rounds are 5 + 6 = 11.
    r4.setKey(key.data(), 20, LA_EXPAND_BOTH);
    EXPECT_EQ(r4.getRounds(), 11u);
    // Here the block decides: eight columns against four key words give 8 + 6 = 14 rounds,
    // although the key is the shortest one allowed.
    r8.setKey(key.data(), 16, LA_EXPAND_BOTH);
    EXPECT_EQ(r8.getRounds(), 14u);
}

TEST(Rijndael, FourWordBlockEqualsAes) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (unsigned int keyOctets : {16u, 24u, 32u}) {
        const Bytes key = rng.bytes(keyOctets), pt = rng.bytes(16);
        LaAes aes;
        LaRijndael rijndael(4);
        aes.setKey(key.data(), keyOctets, LA_EXPAND_BOTH);
        rijndael.setKey(key.data(), keyOctets, LA_EXPAND_BOTH);
        EXPECT_EQ(encryptWith(aes, pt), encryptWith(rijndael, pt));
        // Any 16 octets form a valid ciphertext block, so decrypting the plaintext directly tests
        // this direction without depending on encryption.
        EXPECT_EQ(decryptWith(aes, pt), decryptWith(rijndael, pt));
    }
}

TEST(Rijndael, BlockLengthOutOfRangeThrows) {
    using orvalis::test::isSiteText;
    using orvalis::test::thrownText;
    // The expected class name, message, function and source path are spelled out, so rewording the
    // message or moving the constructor to another file means changing this test as well.
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([] { LaRijndael r(3); }).c_str(),
                           "LaArgumentRangeException", "Za mała długość bloku.", "LaRijndael::LaRijndael",
                           "libalispp/lasym/larijndael.cpp"));
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([] { LaRijndael r(9); }).c_str(),
                           "LaArgumentRangeException", "Za duża długość bloku.", "LaRijndael::LaRijndael",
                           "libalispp/lasym/larijndael.cpp"));
    EXPECT_THROW(LaRijndael(0), LaArgumentRangeException);
}

TEST(Aes, DescribesItself) {
    LaAes aes;
    LaRijndael rijndael(6);
    EXPECT_EQ(aes.getId(), 1u);
    EXPECT_STREQ(aes.getName(), "AES");
    EXPECT_EQ(aes.getBlockOctets(), 16u);
    EXPECT_EQ(aes.getMinKeyOctets(), 16u);
    EXPECT_EQ(aes.getMaxKeyOctets(), 32u);
    EXPECT_EQ(aes.getStepKeyOctets(), 8u);
    EXPECT_TRUE(aes.hasSeparateDecryptionKey());
    const std::uint32_t arcs[] = {6, 1, 0, 18033, 3, 2, 1};
    // The first element is the arc count, and memcmp covers it together with the six arcs, so a
    // wrong count fails as well.
    EXPECT_EQ(std::memcmp(aes.getOidArcs(), arcs, sizeof arcs), 0);
    // Nine octets are the whole encoding: tag, length octet 07 and seven octets of content.
    EXPECT_EQ(toHex(aes.getOidDer(), 9), "060728818c71030201");

    EXPECT_EQ(rijndael.getId(), 2u);
    EXPECT_STREQ(rijndael.getName(), "RIJNDAEL");
    EXPECT_EQ(rijndael.getBlockOctets(), 24u);
    EXPECT_EQ(rijndael.getMinKeyOctets(), 16u);
    EXPECT_EQ(rijndael.getMaxKeyOctets(), 32u);
    EXPECT_EQ(rijndael.getStepKeyOctets(), 4u);
    EXPECT_TRUE(rijndael.hasSeparateDecryptionKey());
    // Rijndael reports no identifier of its own: the arc count is 0 and the encoding is just the
    // tag with length 0.
    EXPECT_EQ(rijndael.getOidArcs()[0], 0u);
    EXPECT_EQ(toHex(rijndael.getOidDer(), 2), "0600");
}

TEST(Aes, KeyLengthsAccepted) {
    const Bytes key(32, 0x5A);
    // The range runs past both ends of the valid lengths, from the empty key to 40 octets. New
    // objects are made for each length, so a refused key cannot influence the next try.
    for (unsigned int n = 0; n <= 40; ++n) {
        LaAes aes;
        LaRijndael rijndael(4);
        // The classes differ in step: at 20 and 28 octets Rijndael accepts the key while AES must
        // throw, and at 18 both must throw.
        const bool aesOk = n == 16 || n == 24 || n == 32;
        const bool rijndaelOk = n >= 16 && n <= 32 && n % 4 == 0;
        const Bytes k(n, 0x5A);
        if (aesOk) EXPECT_NO_THROW(aes.setKey(k.data(), n, LA_EXPAND_BOTH)) << n;
        else EXPECT_THROW(aes.setKey(k.data(), n, LA_EXPAND_BOTH), LaBadKeyLengthException) << n;
        if (rijndaelOk) EXPECT_NO_THROW(rijndael.setKey(k.data(), n, LA_EXPAND_BOTH)) << n;
        else EXPECT_THROW(rijndael.setKey(k.data(), n, LA_EXPAND_BOTH), LaBadKeyLengthException) << n;
    }
}

TEST(Aes, DecryptOnlyExpansionBuildsEncryptionScheduleFirst) {
    const Kat &kat = FIPS197[2];
    const Bytes key = fromHex(kat.key), ct = fromHex(kat.cipher);
    for (unsigned int nb : {4u, 8u}) {
        std::unique_ptr<LaRijndael> c(nb == 4 ? new LaAes : new LaRijndael(nb));
        Bytes block(4 * nb, 0x3C);
        LaRijndael reference(nb);
        // The reference object has both schedules and produces the ciphertext, so the object under
        // test is never asked to encrypt and has to decrypt with nothing but the decrypt expansion
        // requested.
        reference.setKey(key.data(), 32, LA_EXPAND_BOTH);
        const Bytes expected = encryptWith(reference, block);
        c->setKey(key.data(), 32, LA_EXPAND_DECRYPT);
        EXPECT_EQ(decryptWith(*c, expected), block);
    }
    LaAes aes;
    aes.setKey(key.data(), 32, LA_EXPAND_DECRYPT);
    EXPECT_EQ(toHex(decryptWith(aes, ct)), kat.plain);
}

TEST(Aes, InPlaceAndNullOutput) {
    const Kat &kat = FIPS197[0];
    const Bytes key = fromHex(kat.key);
    LaAes aes;
    aes.setKey(key.data(), 16, LA_EXPAND_BOTH);
    Bytes block = fromHex(kat.plain);
    // Input and output are the same buffer here. The calls after it pass a null output, which
    // means that the result replaces the input block.
    aes.encryptBlock(block.data(), block.data());
    EXPECT_EQ(toHex(block), kat.cipher);
    aes.decryptBlock(block.data(), nullptr);
    EXPECT_EQ(toHex(block), kat.plain);
    aes.encryptBlock(block.data(), nullptr);
    EXPECT_EQ(toHex(block), kat.cipher);

    LaRijndael r8(8);
    r8.setKey(key.data(), 16, LA_EXPAND_BOTH);
    Bytes wide(32, 0x42);
    const Bytes orig = wide;
    r8.encryptBlock(wide.data(), nullptr);
    // Without this check, two calls that both left the buffer alone would pass the comparison with
    // orig below.
    EXPECT_NE(wide, orig);
    r8.decryptBlock(wide.data(), wide.data());
    EXPECT_EQ(wide, orig);
}

TEST(Aes, CloneEncryptsWithTheSameKey) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes key = rng.bytes(24), pt = rng.bytes(16);
    LaAes aes;
    // Only encryption is asked for, yet the original and the clone both decrypt below and must
    // agree, so a clone has to serve the direction that was not expanded up front.
    aes.setKey(key.data(), 24, LA_EXPAND_ENCRYPT);
    std::unique_ptr<LaBc> copy(aes.clone());
    EXPECT_EQ(copy->getId(), 1u);
    EXPECT_EQ(encryptWith(*copy, pt), encryptWith(aes, pt));
    EXPECT_EQ(decryptWith(*copy, pt), decryptWith(aes, pt));

    LaRijndael r7(7);
    const Bytes k20 = rng.bytes(20), wide = rng.bytes(28);
    // Seven columns and a 20 octet key are values that AES does not have, so the clone can match
    // only if it carries over block length and key, 28 octets of block included.
    r7.setKey(k20.data(), 20, LA_EXPAND_BOTH);
    std::unique_ptr<LaBc> copy7(r7.clone());
    EXPECT_EQ(copy7->getBlockOctets(), 28u);
    EXPECT_EQ(encryptWith(*copy7, wide), encryptWith(r7, wide));
}

TEST(Aes, MatchesOpenSslEcbOnRandomKeysAndBlocks) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const struct {
        unsigned int keyOctets;
        const char *name;
    } sizes[] = {{16, "AES-128-ECB"}, {24, "AES-192-ECB"}, {32, "AES-256-ECB"}};
    for (const auto &size : sizes) {
        for (int trial = 0; trial < 8; ++trial) {
            const Bytes key = rng.bytes(size.keyOctets);
            const std::size_t blocks = rng.uniform(1, 40);
            const Bytes pt = rng.bytes(16 * blocks);
            const Bytes expected = orvalis::test::cipher(size.name, key, {}, pt, true, false);
            LaAes aes;
            aes.setKey(key.data(), size.keyOctets, LA_EXPAND_BOTH);
            Bytes single(pt.size()), bulk(pt.size()), back(pt.size());
            // The same data is encrypted block by block and then in one bulk call, and both must
            // equal the OpenSSL result.
            for (std::size_t i = 0; i < blocks; ++i) aes.encryptBlock(pt.data() + 16 * i, single.data() + 16 * i);
            aes._encryptBlocks(pt.data(), bulk.data(), blocks);
            // Decryption starts from the OpenSSL ciphertext and not from our own output, so errors
            // that cancel each other between the two directions cannot hide.
            aes._decryptBlocks(expected.data(), back.data(), blocks);
            EXPECT_EQ(toHex(single), toHex(expected)) << size.name;
            EXPECT_EQ(toHex(bulk), toHex(expected)) << size.name;
            EXPECT_EQ(toHex(back), toHex(pt)) << size.name;
        }
    }
}

// ---- the kernel sets and the bulk operations ----

namespace {

// One input for all bulk operations: data holds 16 * blocks octets, and iv serves as the chaining
// value in CBC and as the first counter block in counter mode. The ECB runs ignore it.
struct BulkCase {
    Bytes key;
    std::size_t blocks;
    Bytes data;
    Bytes iv;
};

// Block counts around the 8-, 12-, 16- and 32-block strides (from 128
// blocks GCM takes passes of 32), and counters about to wrap.
std::vector<BulkCase> bulkCases(TestRandom &rng) {
    std::vector<BulkCase> cases;
    const std::size_t counts[] = {0,  1,  2,  7,  8,  9,   11,  12,  13,  15,  16, 17,
                                  23, 24, 25, 31, 32, 33, 47, 64, 100, 127, 128, 161, 180};
    for (unsigned int keyOctets : {16u, 24u, 32u}) {
        for (std::size_t n : counts) {
            BulkCase c{rng.bytes(keyOctets), n, rng.bytes(16 * n), rng.bytes(16)};
            if (n % 3 == 0) {
                // Low 32 bits close to 2^32: the carry must not reach octet 11.
                c.iv[11] = 0xFF;
                c.iv[12] = c.iv[13] = c.iv[14] = 0xFF;
                // The last octet sets the distance to the wrap. For n = 33 it is 0xE8 + 9 = 0xF1,
                // so the low word reaches zero after 15 blocks, in the middle of the run; for n =
                // 12 it is 0xF4 and the wrap falls exactly at the end.
                c.iv[15] = static_cast<LaOctet>(0xE8 + n % 24);
            }
            cases.push_back(std::move(c));
        }
    }
    return cases;
}

// Applies one bulk operation of a kernel set or of an LaBc, out of place and in place.
struct BulkResult {
    // chain and chainInPlace hold the IV or counter as the operation left it, which a following
    // call would continue from.
    Bytes out, inPlace, chain, chainInPlace;
};

// Runs op twice on the same case, each time with its own copy of the IV. The second run starts
// from a copy of the data and writes over it, which catches a kernel that reads an input block
// after storing output there.
template <class F>
BulkResult runBulk(const BulkCase &c, F &&op) {
    // The extra octet keeps the output buffer non-empty when the case has zero blocks. It is taken
    // off again before the comparison.
    BulkResult r{Bytes(c.data.size() + 1), c.data, c.iv, c.iv};
    op(r.chain.data(), c.data.data(), r.out.data());
    op(r.chainInPlace.data(), r.inPlace.data(), r.inPlace.data());
    r.out.pop_back();
    return r;
}

// The second argument is the reference. Both outputs of the first and the in-place output of the
// second are compared with the reference's separate output, so all four must be equal.
void expectSame(const BulkResult &a, const BulkResult &b, const char *what) {
    EXPECT_EQ(toHex(a.out), toHex(b.out)) << what;
    EXPECT_EQ(toHex(a.inPlace), toHex(b.out)) << what << " in place";
    EXPECT_EQ(toHex(b.inPlace), toHex(b.out)) << what << " in place";
    EXPECT_EQ(toHex(a.chain), toHex(b.chain)) << what << " chaining value";
    EXPECT_EQ(a.chain, a.chainInPlace) << what;
    EXPECT_EQ(b.chain, b.chainInPlace) << what;
}

}  // namespace

// LaAes runs the highest set that the routine table allows this process:
// no entry lowers AES, so a process with AVX-512 and VAES runs the 512-bit
// set, and its GCM is the 512-bit stitched one wherever VPCLMULQDQ is there.
TEST(AesKernels, ChosenSetIsTheHighestTheRoutineTableAllows) {
    const orvalis::platform::CpuFeatures &f = orvalis::platform::routineFeatures(orvalis::platform::CpuOperation::aes);
    const LaAesKernels *expected = &laAesPortableKernels();
    // The tests run from the narrowest set to the widest and each match overwrites the one before,
    // so their order matters: with aesni, avx2, vaes and avx512f all present, the last assignment
    // wins.
    if (f.aesni && laAesNiKernels() != nullptr) expected = laAesNiKernels();
    if (f.avx2 && f.vaes && laAesVaes256Kernels() != nullptr) expected = laAesVaes256Kernels();
    if (f.avx512f && laAesVaesKernels() != nullptr) expected = laAesVaesKernels();
    EXPECT_EQ(&laAesKernels(), expected) << laAesKernels().name << " chosen, " << expected->name << " expected";
    if (const LaAesKernels *wide = laAesVaesKernels()) {
        EXPECT_EQ(&laAesKernels(), wide) << laAesKernels().name;
        const orvalis::platform::CpuFeatures &process = orvalis::platform::cpuFeatures();
        // The wide GCM routines need both carry-less multiplication features. If either is
        // missing, the two pointers must be null, which callers use as the sign to do without
        // them.
        const bool clmul = process.pclmulqdq && process.vpclmulqdq;
        EXPECT_EQ(wide->gcmEncryptBlocks, clmul ? &laGcmVaes512EncryptBlocks : nullptr);
        EXPECT_EQ(wide->gcmDecryptBlocks, clmul ? &laGcmVaes512DecryptBlocks : nullptr);
    }
}

TEST(AesKernels, EverySetAgreesWithPortableOnRandomData) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const LaAesKernels &portable = laAesPortableKernels();
    const auto sets = kernelSets();
    for (const BulkCase &c : bulkCases(rng)) {
        SCOPED_TRACE(testing::Message() << "key octets " << c.key.size() << ", blocks " << c.blocks);
        LaAes aes;
        aes.setKey(c.key.data(), static_cast<unsigned int>(c.key.size()), LA_EXPAND_BOTH);
        const std::uint32_t *ek = aes.encryptionRoundKeys(), *dk = aes.decryptionRoundKeys();
        const unsigned int nr = aes.getRounds();
        const std::size_t n = c.blocks;
        // The portable set is in this list as well. That is useful for the ECB checks, where its
        // bulk routines are measured against its own single-block loop.
        for (const LaAesKernels *k : sets) {
            SCOPED_TRACE(k->name);
            // Builds the block-by-block run of a set, with the key schedule and the kernel chosen
            // by the same flag so that they cannot be mixed up. The chaining argument stays
            // unnamed because single blocks have none.
            auto single = [&](const LaAesKernels &s, bool decrypt) {
                return runBulk(c, [&](LaOctet *, const LaOctet *in, LaOctet *out) {
                    for (std::size_t i = 0; i < n; ++i)
                        (decrypt ? s.decryptBlock : s.encryptBlock)(decrypt ? dk : ek, nr, in + 16 * i, out + 16 * i);
                });
            };
            expectSame(single(*k, false), single(portable, false), "encryptBlock");
            expectSame(single(*k, true), single(portable, true), "decryptBlock");
            auto ecb = [&](const LaAesKernels &s, bool decrypt) {
                return runBulk(c, [&](LaOctet *, const LaOctet *in, LaOctet *out) {
                    (decrypt ? s.decryptBlocks : s.encryptBlocks)(decrypt ? dk : ek, nr, in, out, n);
                });
            };
            expectSame(ecb(*k, false), single(portable, false), "encryptBlocks");
            expectSame(ecb(*k, true), single(portable, true), "decryptBlocks");
            auto cbc = [&](const LaAesKernels &s) {
                return runBulk(c, [&](LaOctet *iv, const LaOctet *in, LaOctet *out) {
                    s.cbcEncryptBlocks(ek, nr, iv, in, out, n);
                });
            };
            expectSame(cbc(*k), cbc(portable), "cbcEncryptBlocks");
            // The random data is taken as ciphertext, which CBC accepts whatever its content. This
            // direction needs dk, while CBC encryption above uses ek.
            auto cbcDecrypt = [&](const LaAesKernels &s) {
                return runBulk(c, [&](LaOctet *iv, const LaOctet *in, LaOctet *out) {
                    s.cbcDecryptBlocks(dk, nr, iv, in, out, n);
                });
            };
            expectSame(cbcDecrypt(*k), cbcDecrypt(portable), "cbcDecryptBlocks");
            // Counter mode encrypts the counter in both directions, so it uses ek and needs no
            // decrypting counterpart.
            auto ctr = [&](const LaAesKernels &s) {
                return runBulk(c, [&](LaOctet *counter, const LaOctet *in, LaOctet *out) {
                    s.ctr32EncryptBlocks(ek, nr, counter, in, out, n);
                });
            };
            expectSame(ctr(*k), ctr(portable), "ctr32EncryptBlocks");
        }
    }
}

// The GCM routine of a set equals counter mode and the carry-less GHASH run
// one after the other (of the output when encrypting, of the input when
// decrypting), counters near the 32-bit wrap included.
TEST(AesKernels, GcmRoutinesEqualCounterModeThenGhash) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The carry-less GHASH is the reference for the hash half, so without it there is nothing to
    // compare with and the whole test is skipped.
    const LaGhashKernels *clmul = laGhashClmulKernels();
    if (clmul == nullptr) GTEST_SKIP() << "no carry-less GHASH on this tier";
    const LaAesKernels &portable = laAesPortableKernels();
    auto table = std::make_unique<LaGhashTable>();
    for (const BulkCase &c : bulkCases(rng)) {
        SCOPED_TRACE(testing::Message() << "key octets " << c.key.size() << ", blocks " << c.blocks);
        LaAes aes;
        aes.setKey(c.key.data(), static_cast<unsigned int>(c.key.size()), LA_EXPAND_ENCRYPT);
        const std::uint32_t *ek = aes.encryptionRoundKeys();
        const unsigned int nr = aes.getRounds();
        const std::size_t n = c.blocks;
        clmul->setKey(*table, rng.bytes(16).data());
        // A random starting hash value stands for a message whose earlier part has been absorbed
        // already, so a routine that assumed a zero start would fail.
        const Bytes y0 = rng.bytes(16);
        for (const LaAesKernels *k : kernelSets()) {
            // A set without GCM routines holds null here. Only the encrypting pointer is tested,
            // so a set must provide both routines or neither.
            if (k->gcmEncryptBlocks == nullptr) continue;
            SCOPED_TRACE(k->name);
            for (bool decrypt : {false, true}) {
                SCOPED_TRACE(decrypt ? "decrypt" : "encrypt");
                Bytes counter = c.iv, y = y0, out(c.data.size());
                // GHASH runs over the ciphertext, which is the input when decrypting and the
                // output when encrypting. So the hash comes before counter mode in one case and
                // after it in the other.
                if (decrypt) clmul->absorb(*table, y.data(), c.data.data(), n);
                portable.ctr32EncryptBlocks(ek, nr, counter.data(), c.data.data(), out.data(), n);
                if (!decrypt) clmul->absorb(*table, y.data(), out.data(), n);
                // The stitched routine starts from new copies of the counter and hash value, since
                // the reference run has already advanced its own.
                Bytes gcmCounter = c.iv, gcmY = y0, gcmOut(c.data.size());
                (decrypt ? k->gcmDecryptBlocks : k->gcmEncryptBlocks)(ek, nr, gcmCounter.data(), *table, gcmY.data(),
                                                                      c.data.data(), gcmOut.data(), n);
                EXPECT_EQ(toHex(gcmOut), toHex(out));
                EXPECT_EQ(toHex(gcmCounter), toHex(counter));
                EXPECT_EQ(toHex(gcmY), toHex(y));
            }
        }
    }
}

// Every routine of every set returns with the upper halves of the vector
// registers clean, so that the legacy-SSE code after it pays no transition;
// 37 blocks run the wide passes and the tails behind them.
TEST(AesKernels, RoutinesLeaveTheUpperVectorStateClean) {
    using orvalis::test::upperVectorStateInUse;
    if (!orvalis::test::upperVectorStateReadable()) GTEST_SKIP() << "XGETBV(1) not available";
    // The state is made dirty on purpose first, to show that the probe can see it. Otherwise the
    // checks below would pass even with a probe that always says no.
    orvalis::test::dirtyUpperVectorState();
    ASSERT_TRUE(upperVectorStateInUse()) << "the probe does not see a dirty state";
    TestRandom rng;
    constexpr std::size_t n = 37;
    const Bytes data = rng.bytes(16 * n);
    Bytes out(data.size()), chain(16), y(16);
    const LaGhashKernels *clmul = laGhashClmulKernels();
    auto table = std::make_unique<LaGhashTable>();
    if (clmul != nullptr) clmul->setKey(*table, rng.bytes(16).data());
    for (unsigned int keyOctets : {16u, 24u, 32u}) {
        LaAes aes;
        aes.setKey(rng.bytes(keyOctets).data(), keyOctets, LA_EXPAND_BOTH);
        const std::uint32_t *ek = aes.encryptionRoundKeys(), *dk = aes.decryptionRoundKeys();
        const unsigned int nr = aes.getRounds();
        for (const LaAesKernels *k : kernelSets()) {
            const LaOctet *in = data.data();
            LaOctet *o = out.data(), *iv = chain.data();
            // The lambdas capture by reference and run within the same loop pass, so k, the
            // schedules and the buffers are still alive. Output and chaining values are carried
            // from one routine to the next, which does no harm because only the register state is
            // examined.
            const std::pair<const char *, std::function<void()>> routines[] = {
                {"encryptBlock", [&] { k->encryptBlock(ek, nr, in, o); }},
                {"decryptBlock", [&] { k->decryptBlock(dk, nr, in, o); }},
                {"encryptBlocks", [&] { k->encryptBlocks(ek, nr, in, o, n); }},
                {"decryptBlocks", [&] { k->decryptBlocks(dk, nr, in, o, n); }},
                {"cbcEncryptBlocks", [&] { k->cbcEncryptBlocks(ek, nr, iv, in, o, n); }},
                {"cbcDecryptBlocks", [&] { k->cbcDecryptBlocks(dk, nr, iv, in, o, n); }},
                {"ctr32EncryptBlocks", [&] { k->ctr32EncryptBlocks(ek, nr, iv, in, o, n); }},
                {"gcmEncryptBlocks", [&] { k->gcmEncryptBlocks(ek, nr, iv, *table, y.data(), in, o, n); }},
                {"gcmDecryptBlocks", [&] { k->gcmDecryptBlocks(ek, nr, iv, *table, y.data(), in, o, n); }},
            };
            for (const auto &[name, run] : routines) {
                // The two GCM entries are in the table for every set but may be called only if the
                // set has the routines and the hash table was keyed above.
                if (std::string_view(name).starts_with("gcm") && (k->gcmEncryptBlocks == nullptr || clmul == nullptr))
                    continue;
                // Cleared before each run, so that a dirty state found afterwards comes from this
                // routine and not from an earlier one.
                orvalis::test::clearUpperVectorState();
                run();
                EXPECT_FALSE(upperVectorStateInUse()) << k->name << " " << name << ", key octets " << keyOctets;
            }
        }
    }
}

TEST(AesKernels, BulkOperationsEqualTheirDefaultLoops) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const BulkCase &c : bulkCases(rng)) {
        SCOPED_TRACE(testing::Message() << "key octets " << c.key.size() << ", blocks " << c.blocks);
        LaAes aes;
        aes.setKey(c.key.data(), static_cast<unsigned int>(c.key.size()), LA_EXPAND_BOTH);
        const std::size_t n = c.blocks;
        // Qualified calls run the loops of LaBc over the single-block kernels.
        expectSame(runBulk(c, [&](LaOctet *, const LaOctet *in, LaOctet *out) { aes._encryptBlocks(in, out, n); }),
                   runBulk(c, [&](LaOctet *, const LaOctet *in, LaOctet *out) { aes.LaBc::_encryptBlocks(in, out, n); }),
                   "_encryptBlocks");
        expectSame(runBulk(c, [&](LaOctet *, const LaOctet *in, LaOctet *out) { aes._decryptBlocks(in, out, n); }),
                   runBulk(c, [&](LaOctet *, const LaOctet *in, LaOctet *out) { aes.LaBc::_decryptBlocks(in, out, n); }),
                   "_decryptBlocks");
        expectSame(runBulk(c, [&](LaOctet *iv, const LaOctet *in, LaOctet *out) { aes._cbcEncryptBlocks(iv, in, out, n); }),
                   runBulk(c, [&](LaOctet *iv, const LaOctet *in, LaOctet *out) {
                       aes.LaBc::_cbcEncryptBlocks(iv, in, out, n);
                   }),
                   "_cbcEncryptBlocks");
        // In CBC decryption each ciphertext block is needed again for the block after it. The
        // in-place run therefore tests that both implementations keep it before writing over it.
        expectSame(runBulk(c, [&](LaOctet *iv, const LaOctet *in, LaOctet *out) { aes._cbcDecryptBlocks(iv, in, out, n); }),
                   runBulk(c, [&](LaOctet *iv, const LaOctet *in, LaOctet *out) {
                       aes.LaBc::_cbcDecryptBlocks(iv, in, out, n);
                   }),
                   "_cbcDecryptBlocks");
        expectSame(runBulk(c, [&](LaOctet *ctr, const LaOctet *in, LaOctet *out) { aes._ctr32EncryptBlocks(ctr, in, out, n); }),
                   runBulk(c, [&](LaOctet *ctr, const LaOctet *in, LaOctet *out) {
                       aes.LaBc::_ctr32EncryptBlocks(ctr, in, out, n);
                   }),
                   "_ctr32EncryptBlocks");
    }
}

TEST(AesKernels, CbcAndCtrMatchOpenSsl) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const char *cbcNames[] = {"AES-128-CBC", "AES-192-CBC", "AES-256-CBC"};
    const char *ctrNames[] = {"AES-128-CTR", "AES-192-CTR", "AES-256-CTR"};
    for (unsigned int s = 0; s < 3; ++s) {
        const unsigned int keyOctets = 16 + 8 * s;
        const Bytes key = rng.bytes(keyOctets), data = rng.bytes(16 * 37);
        Bytes iv = rng.bytes(16);
        // OpenSSL carries through the whole counter block, while _ctr32EncryptBlocks changes only
        // the last four octets. With this octet zero the low word is at most 0x00FFFFFF, and
        // adding 37 stays below 2^32, so both count alike.
        iv[12] = 0x00;  // no carry out of the low 32 bits within 37 blocks
        LaAes aes;
        aes.setKey(key.data(), keyOctets, LA_EXPAND_BOTH);
        Bytes out(data.size()), chain = iv;
        aes._cbcEncryptBlocks(chain.data(), data.data(), out.data(), 37);
        const Bytes cbc = orvalis::test::cipher(cbcNames[s], key, iv, data, true, false);
        EXPECT_EQ(toHex(out), toHex(cbc));
        // After encryption the chaining value must be the last ciphertext block, so that a further
        // call can carry on the same message.
        EXPECT_EQ(toHex(chain), toHex(Bytes(cbc.end() - 16, cbc.end())));
        chain = iv;
        aes._cbcDecryptBlocks(chain.data(), cbc.data(), out.data(), 37);
        EXPECT_EQ(toHex(out), toHex(data));
        // After decryption it is the last block of the input, not of the output; that is why the
        // comparison is again with cbc and not with data.
        EXPECT_EQ(toHex(chain), toHex(Bytes(cbc.end() - 16, cbc.end())));
        chain = iv;
        aes._ctr32EncryptBlocks(chain.data(), data.data(), out.data(), 37);
        EXPECT_EQ(toHex(out), toHex(orvalis::test::cipher(ctrNames[s], key, iv, data, true, false)));
        Bytes advanced = iv;
        // The counter's low word is big-endian and must have moved on by one for each block. If
        // the last two octets are 00 F0, adding 37 gives 0x115, so they become 01 15.
        const std::uint32_t low = (std::uint32_t{iv[12]} << 24 | std::uint32_t{iv[13]} << 16 |
                                   std::uint32_t{iv[14]} << 8 | iv[15]) + 37;
        for (int k = 0; k < 4; ++k) advanced[12 + k] = static_cast<LaOctet>(low >> (24 - 8 * k));
        EXPECT_EQ(toHex(chain), toHex(advanced));
    }
}
