/*
 * Checks the secure messaging algorithms in layers: the names, sizes and profile tables that
 * select an algorithm, then the DigestInfo, key derivation and counter helpers, then the cipher
 * and MAC contexts. Results are compared with fixed values or with what the OpenSSL oracles
 * compute for the same key and input. A context gets its algorithm, padding, key and IV or ICV
 * with set, is fed in pieces and then finished; a MAC context needs init before its next message.
 * The tests share no fixture, and each makes its own contexts.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "lasym/labc.h"
#include "libsmartcard/sc_smalg.h"
#include "libsmartcard/sc_smalg_cipher.h"
#include "libsmartcard/sc_smalg_mac.h"
#include "libsmartcard/sc_status.h"
#include "libutils/src/vidid.h"
#include "sm_card_oracle.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::TestRandom;
using orvalis::test::toHex;
using namespace smoracle;

int len(const Bytes &b) {
    return static_cast<int>(b.size());
}

TEST(ScSmAlgNames, CipherAndMacNames) {
    char buf[32];
    const struct {
        bool mac;
        // For a cipher these are mode, block cipher and padding; for a MAC they are the kind of
        // MAC, its cipher or hash, and the padding. The second value comes first in the name: 2,
        // 2, 2 gives 3DES_112-CBC-GuardPad. A value of -1 is named as the default.
        int a, b, c;
        const char *text;
    } cases[] = {
        {false, 2, 2, 2, "3DES_112-CBC-GuardPad"},
        {false, -1, 4, 0, "AES-<default>-<none>"},
        {false, 9, 99, 4, "--Pkcs5Pad"},
        {true, 1, 1, 2, "DES-Retail-MAC-GuardPad"},
        {true, 3, 3, 2, "SHA-256-HMAC"},
        {true, 4, 4, 0, "AES-CMAC"},
        {true, 5, 6, -1, "AES256-EMAC-<default>"},
        {true, 2, 2, 9, "3DES_112-CBC-MACunknown_09"},
    };
    // Unknown numbers do not stop the naming: 9 and 99 leave empty parts with their dashes, while
    // an unknown MAC padding is written out as unknown_09. The HMAC row drops its padding from the
    // name.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const int n = c.mac ? scMacName(buf, c.a, c.b, c.c) : scCipherName(buf, c.a, c.b, c.c);
        EXPECT_STREQ(buf, c.text);
        EXPECT_EQ(n, static_cast<int>(std::strlen(c.text)));
    }
    EXPECT_STREQ(scHashAlgoName(SC_HASH_ALGO_RIPEMD160), "RIMPEMD-160");
    EXPECT_STREQ(scBcAlgoName(SC_BC_ALGO_RC2), "RC-2");
    EXPECT_STREQ(scPadAlgoName(5), "");
    EXPECT_STREQ(scCipherModeName(-2), "");
}

TEST(ScSmAlgNames, SizesFollowTheCipherAndHash) {
    EXPECT_EQ(scBcBlockSize(SC_BC_ALGO_AES192), 16);
    EXPECT_EQ(scBcKeyLength(SC_BC_ALGO_3DES112), 16);
    EXPECT_EQ(scBcKeyLength(8), 0);
    EXPECT_EQ(scMacBlockSize(SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES), 8);
    // For HMAC the second argument is a hash, and the size is the 48-byte digest of SHA-384, not
    // the hash's 128-byte input block.
    EXPECT_EQ(scMacBlockSize(SC_MAC_ALGO_HMAC, SC_HASH_ALGO_SHA384), 48);
    EXPECT_EQ(scMacBlockSize(SC_MAC_ALGO_CMAC, 0), 0);
    // Retail MAC takes two DES keys, 2 x 8 = 16 bytes; EMAC takes two AES-128 keys, 2 x 16 = 32.
    EXPECT_EQ(scMacKeyLength(SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES), 16);
    EXPECT_EQ(scMacKeyLength(SC_MAC_ALGO_EMAC, SC_BC_ALGO_AES), 32);
    EXPECT_EQ(scMacKeyLength(SC_MAC_ALGO_CBC, SC_BC_ALGO_3DES112), 16);
    EXPECT_EQ(scAesAlgoForKeyLength(24), SC_BC_ALGO_AES192);
    EXPECT_EQ(scAesAlgoForKeyLength(20), 0);
    EXPECT_EQ(scDesAlgoForKeyLength(16), SC_BC_ALGO_3DES112);
    EXPECT_TRUE(scIs3Des(SC_BC_ALGO_3DES));
    EXPECT_FALSE(scIsAes(SC_BC_ALGO_RC2));
}

TEST(ScSmProfiles, FindChooseAndNames) {
    EXPECT_EQ(scSmProfileFind(5, 4, 2, 2, 4, 2, 3), 221);
    // A criterion of -1 matches anything, so with none given profile 101 is found; a combination
    // that no profile has gives -1.
    EXPECT_EQ(scSmProfileFind(-1, -1, -1, -1, -1, -1, -1), 101);
    EXPECT_EQ(scSmProfileFind(4, 4, 2, 1, 4, 2, 1), -1);
    // CMAC over AES-128 keeps SHA-1; EMAC over AES-128 has a 32-byte key and takes SHA-256.
    EXPECT_EQ(scSmProfileChoose(-1, 4, 2, 2, 4, 2), 211);
    // Choose takes no hash and works it out itself: the result 221 is the one Find gives above
    // when SHA-256, number 3, is asked for.
    EXPECT_EQ(scSmProfileChoose(5, 4, 2, 2, 4, 2), 221);
    EXPECT_EQ(scSmProfileChoose(-1, 5, 2, 2, 5, 2), 232);
    EXPECT_EQ(scSmProfileChoose(-1, -1, -1, -1, -1, -1), 101);
    EXPECT_STREQ(scSmProfileName(263), "aes256-roleauth-cmac");
    EXPECT_STREQ(scSmProfileName(0), "default");
    EXPECT_STREQ(scSmProfileName(999), "unknown-999");
    EXPECT_EQ(scSmProfileEncAlgo(272), SC_BC_ALGO_AES192);
    EXPECT_EQ(scSmProfileHashAlgo(102), SC_HASH_ALGO_SHA256);
    EXPECT_EQ(scSmProfileMacAlgo(201), SC_MAC_ALGO_EMAC);
    EXPECT_EQ(scSmProfileMacBcAlgo(5), 0);
}

struct Resolved {
    // These are both input and output of scSmResolveParams: an algorithm field of -1 asks for the
    // default and 0 for none, and the call writes its choice back into the same fields.
    int level, mode, impl, mac, macBc, macPad, encMode, encBc, encPad;
};

std::int32_t resolve(int profile, int cardType, Resolved &r) {
    return scSmResolveParams(profile, cardType, &r.level, &r.mode, &r.impl, &r.mac, &r.macBc, &r.macPad, &r.encMode,
                             &r.encBc, &r.encPad);
}

TEST(ScSmProfiles, ResolveParams) {
    // ClassIC, MAC only: impl 3 and ZeroPad, no encryption.
    Resolved classic{1, 0, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_EQ(resolve(0, 4, classic), SC_OK);
    EXPECT_EQ(classic.impl, 3);
    EXPECT_EQ(classic.mode, 1);
    EXPECT_EQ(classic.mac, SC_MAC_ALGO_RETAIL);
    EXPECT_EQ(classic.macBc, SC_BC_ALGO_DES);
    EXPECT_EQ(classic.macPad, SC_PAD_ALGO_ZERO);
    EXPECT_EQ(classic.encMode, 0);
    EXPECT_EQ(classic.encBc, 0);
    EXPECT_EQ(classic.encPad, 0);

    // All defaults on an unknown card: level 3 from profile 101, impl 4.
    Resolved all{-1, 0, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_EQ(resolve(0, 0, all), SC_OK);
    EXPECT_EQ(all.level, 3);
    EXPECT_EQ(all.impl, 4);
    EXPECT_EQ(all.encMode, SC_ENC_ALGO_CBC);
    EXPECT_EQ(all.encBc, SC_BC_ALGO_3DES112);
    EXPECT_EQ(all.encPad, SC_PAD_ALGO_GUARD);
    EXPECT_EQ(all.macPad, SC_PAD_ALGO_GUARD);

    // Here the algorithms are 0, meaning none, and not -1, so the open level resolves to 0 where
    // the defaults above gave 3.
    Resolved level0{-1, 1, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_EQ(resolve(101, 3, level0), SC_OK);
    EXPECT_EQ(level0.level, 0);

    // The last row leaves impl at -1 for card type 6, for which no default is found.
    const struct {
        int profile, cardType;
        Resolved in;
        std::int32_t result;
    } refusals[] = {
        {0, 0, {3, 1, 0, 1, 1, 2, 0, 2, 2}, SC_E_BAD_PARAMS},   // encryption mode 0: no profile
        {-1, 0, {3, 1, 0, 1, 1, 2, 2, 2, 2}, SC_E_BAD_PARAMS},  // mode 1 with profile -1
        {0, 0, {3, 2, 0, 1, 1, 2, 2, 2, 2}, SC_E_BAD_PARAMS},   // only mode 1
        {0, 6, {3, 1, -1, 1, 1, 2, 2, 2, 2}, SC_E_CARD_UNSUPPORTED},
    };
    // Each row is copied by value, because resolve writes into it and the table is const.
    for (auto c : refusals) EXPECT_EQ(resolve(c.profile, c.cardType, c.in), c.result);
}

TEST(ScSmDigestInfo, EncodeAndRecognise) {
    const Bytes digest32(32, 0xAB);
    std::uint8_t out[64];
    // A digest of the wrong length, 20 bytes for SHA-256, gives 0, and so does no hash; too small
    // a buffer gives the needed size as a negative number, 19 + 32 = 51.
    EXPECT_EQ(scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest32.data(), 20, out, sizeof out), 0);
    EXPECT_EQ(scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest32.data(), 32, out, 40), -51);
    EXPECT_EQ(scDigestInfoEncode(SC_HASH_ALGO_NONE, digest32.data(), 32, out, sizeof out), 0);
    ASSERT_EQ(scDigestInfoEncode(SC_HASH_ALGO_SHA256, digest32.data(), 32, out, 51), 51);
    // The outer length 0x31 is 49, the 51 bytes less the two of tag and length; 04 20 announces
    // the 32 digest bytes.
    EXPECT_EQ(toHex(out, 19), "3031300d060960864801650304020105000420");
    EXPECT_EQ(Bytes(out + 19, out + 51), digest32);

    const std::uint8_t *prefix = nullptr;
    int prefixLen = 0;
    EXPECT_EQ(scDigestInfoPrefix(SC_HASH_ALGO_SHA1, &prefix, &prefixLen), 20);
    ASSERT_EQ(prefixLen, 15);
    Bytes info(prefix, prefix + prefixLen);
    EXPECT_EQ(scDigestInfoHashAlgo(info.data(), 15), SC_HASH_ALGO_SHA1);
    info.resize(35, 0x11);
    // Recognition accepts the bare prefix or the prefix with its full digest, 15 + 20 = 35; 34
    // bytes are neither and give 0.
    EXPECT_EQ(scDigestInfoHashAlgo(info.data(), 35), SC_HASH_ALGO_SHA1);
    EXPECT_EQ(scDigestInfoHashAlgo(info.data(), 34), 0);
    const Bytes md2 = fromHex("3020300c06082a864886f70d020205000410");
    EXPECT_EQ(scDigestInfoHashAlgo(md2.data(), len(md2)), SC_HASH_ALGO_MD2);
    EXPECT_EQ(scDigestInfoPrefix(SC_HASH_ALGO_NONE, &prefix, &prefixLen), 0);
}

TEST(ScSmKdf, CounterConstructionMatchesDigests) {
    const Bytes z = fromHex("00112233445566778899aabbccddeeff0102030405");
    const Bytes info = fromHex("a1a2a3");
    Bytes out(32);
    ASSERT_TRUE(scKdf(out.data(), 32, SC_HASH_ALGO_SHA256, z.data(), z.size(), 1, nullptr, 0));
    // Each block is the hash of z, a 32-bit counter and info. 32 bytes are one whole SHA-256
    // block, so a single counter value is used.
    EXPECT_EQ(out, orvalis::test::digest("SHA256", cat(z, fromHex("00000001"))));

    Bytes key24(24);
    ASSERT_TRUE(scKdf(key24.data(), 24, SC_HASH_ALGO_SHA1, z.data(), z.size(), 2, info.data(), info.size()));
    const Bytes first = orvalis::test::digest("SHA1", cat(cat(z, fromHex("00000002")), info));
    const Bytes second = orvalis::test::digest("SHA1", cat(cat(z, fromHex("00000003")), info));
    // 24 bytes take two SHA-1 blocks: all 20 bytes for counter 2 and the first 4 for counter 3.
    EXPECT_EQ(key24, cat(first, slice(second, 0, 4)));

    // The counter wraps as a 32-bit big-endian number.
    Bytes wrapped(40);
    ASSERT_TRUE(scKdf(wrapped.data(), 40, SC_HASH_ALGO_SHA1, z.data(), z.size(), 0xFFFFFFFFu, nullptr, 0));
    EXPECT_EQ(slice(wrapped, 20, 20), orvalis::test::digest("SHA1", cat(z, fromHex("00000000"))));

    // Refused are MD2, although DigestInfo knows it, an unknown hash number, a null output and a
    // length of 0.
    EXPECT_FALSE(scKdf(out.data(), 16, SC_HASH_ALGO_MD2, z.data(), z.size(), 1, nullptr, 0));
    EXPECT_FALSE(scKdf(out.data(), 16, 42, z.data(), z.size(), 1, nullptr, 0));
    EXPECT_FALSE(scKdf(nullptr, 16, SC_HASH_ALGO_SHA1, z.data(), z.size(), 1, nullptr, 0));
    EXPECT_FALSE(scKdf(out.data(), 0, SC_HASH_ALGO_SHA1, z.data(), z.size(), 1, nullptr, 0));
}

TEST(ScSmHelpers, CounterIncrement) {
    const struct {
        const char *in, *out;
    } cases[] = {{"00ff", "0100"}, {"ffff", "0000"}, {"0000000000000000", "0000000000000001"}, {"12", "13"}};
    for (const auto &c : cases) {
        Bytes b = fromHex(c.in);
        // The number is big-endian and as long as the buffer; the carry runs to the left, so 00ff
        // becomes 0100, and ffff wraps to 0000 without an error.
        scCounterIncrement(b.data(), b.size());
        EXPECT_EQ(toHex(b), c.out);
    }
    scCounterIncrement(nullptr, 4);
}

// A cipher choice and the OpenSSL cipher it must match.
struct CipherCase {
    int mode, bc;
    const char *openssl;
    int keyLen;
};

const CipherCase kCiphers[] = {
    {SC_ENC_ALGO_ECB, SC_BC_ALGO_DES, "DES-ECB", 8},        {SC_ENC_ALGO_CBC, SC_BC_ALGO_DES, "DES-CBC", 8},
    {SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, "DES-EDE-CBC", 16}, {SC_ENC_ALGO_ECB, SC_BC_ALGO_3DES, "DES-EDE3-ECB", 24},
    {SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES, "DES-EDE3-CBC", 24},  {SC_ENC_ALGO_CBC, SC_BC_ALGO_AES, "AES-128-CBC", 16},
    {SC_ENC_ALGO_ECB, SC_BC_ALGO_AES192, "AES-192-ECB", 24}, {SC_ENC_ALGO_CBC, SC_BC_ALGO_AES256, "AES-256-CBC", 32},
    {SC_ENC_ALGO_CBC, SC_BC_ALGO_RC2, "RC2-CBC", 16},
};

TEST(ScCipherCtx, MatchesOpenSslForEveryCipherAndPadding) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const CipherCase &c : kCiphers) {
        // OpenSSL may come without old ciphers such as RC2, so rows it cannot check are passed
        // over.
        if (!orvalis::test::opensslHas(c.openssl)) continue;
        const std::size_t block = static_cast<std::size_t>(scBcBlockSize(c.bc));
        for (int pad : {SC_PAD_ALGO_NOPAD, SC_PAD_ALGO_GUARD, SC_PAD_ALGO_PKCS5}) {
            // The lengths cover nothing, one byte short of a block, a whole block, and several
            // with a remainder: 0, 7, 8 and 29 for 8-byte blocks.
            for (std::size_t n : {std::size_t(0), block - 1, block, 3 * block + 5}) {
                if (pad == SC_PAD_ALGO_NOPAD && n % block != 0) continue;
                SCOPED_TRACE(std::string(c.openssl) + " pad " + std::to_string(pad) + " n " + std::to_string(n));
                const Bytes key = rng.bytes(static_cast<std::size_t>(c.keyLen));
                const Bytes iv = c.mode == SC_ENC_ALGO_CBC ? rng.bytes(block) : Bytes();
                const Bytes plain = rng.bytes(n);
                Bytes expected;
                // OpenSSL pads PKCS5 itself; it has no GuardPad, so pad80 adds that first and the
                // encryption runs without padding.
                if (pad == SC_PAD_ALGO_PKCS5)
                    expected = orvalis::test::cipher(c.openssl, key, iv, plain, true, true);
                else
                    expected = encrypt(c.openssl, key, iv, pad == SC_PAD_ALGO_GUARD ? pad80(plain, block) : plain);

                SCCipherCtx ctx;
                ctx.set(c.mode, c.bc, pad, key.data(), len(key), iv.empty() ? nullptr : iv.data(), len(iv));
                EXPECT_EQ(ctx.cipherLength(static_cast<int>(n)), len(expected));
                // Fed in pieces, with the output straight into the caller's buffer.
                Bytes out(expected.size() + block);
                int written = 0;
                // An update writes only the blocks it has completed and keeps the rest, so the
                // output position moves by the returned count and not by the length of the piece.
                for (auto piece : rng.pieces(plain, 4))
                    written += ctx.encryptUpdate(piece.data(), static_cast<int>(piece.size()), out.data() + written,
                                                 len(out) - written);
                written += ctx.encryptFinish(out.data() + written, len(out) - written);
                out.resize(static_cast<std::size_t>(written));
                EXPECT_EQ(toHex(out), toHex(expected));

                Bytes back(expected.size());
                // Decryption uses the same context without another set, which shows that
                // encrypting leaves key and IV in place.
                const int m = ctx.decrypt(expected.data(), len(expected), back.data(), len(back));
                back.resize(static_cast<std::size_t>(m));
                EXPECT_EQ(back, plain);
            }
        }
    }
}

TEST(ScCipherCtx, TwoKeyTripleDesEqualsItsThreeKeyForm) {
    const Bytes k = fromHex("0123456789abcdeffedcba9876543210");
    // Two-key triple DES uses the first key again as the third, so K1 K2 K1 in 24 bytes must give
    // the same output.
    const Bytes k3 = cat(k, slice(k, 0, 8));
    const Bytes data = fromHex("00112233445566778899aabbccddeeff");
    std::uint8_t a[32], b[32];
    ASSERT_EQ(scEncrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, k.data(), 16, nullptr, 0, data.data(),
                        16, a, sizeof a),
              24);
    ASSERT_EQ(scEncrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES, SC_PAD_ALGO_GUARD, k3.data(), 24, nullptr, 0, data.data(),
                        16, b, sizeof b),
              24);
    EXPECT_EQ(toHex(a, 24), toHex(b, 24));
    // A 24-byte key is not a 3DES_112 key.
    EXPECT_EQ(scEncrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, k3.data(), 24, nullptr, 0, data.data(),
                        16, b, sizeof b),
              0);

    SCMacCtx two, three;
    ASSERT_TRUE(two.set(SC_MAC_ALGO_CBC, SC_BC_ALGO_3DES112, SC_PAD_ALGO_GUARD, k.data(), 16, nullptr, 0, 0));
    ASSERT_TRUE(three.set(SC_MAC_ALGO_CBC, SC_BC_ALGO_3DES, SC_PAD_ALGO_GUARD, k3.data(), 24, nullptr, 0, 0));
    ASSERT_TRUE(two.update(data.data(), 16));
    ASSERT_TRUE(three.update(data.data(), 16));
    ASSERT_EQ(two.finish(a, 8), 8);
    ASSERT_EQ(three.finish(b, 8), 8);
    EXPECT_EQ(toHex(a, 8), toHex(b, 8));
    EXPECT_EQ(toHex(a, 8), toHex(cbcMac("DES-EDE-CBC", k, Bytes(8, 0), pad80(data, 8), 8)));
}

TEST(ScCipherCtx, PartialBlocksLengthsAndRefusals) {
    const Bytes key(8, 0x01);  // a weak DES key: the contexts accept it
    const Bytes data(15, 0x5A);
    SCCipherCtx ctx;
    ctx.set(SC_ENC_ALGO_ECB, SC_BC_ALGO_DES, SC_PAD_ALGO_NOPAD, key.data(), 8, nullptr, 0);
    std::uint8_t out[32];
    // Of 15 bytes one block of 8 comes out and 7 stay in the context; without padding they cannot
    // be completed, and the finish returns 0.
    EXPECT_EQ(ctx.encryptUpdate(data.data(), 15, out, sizeof out), 8);
    EXPECT_EQ(toHex(out, 8), toHex(encrypt("DES-ECB", key, {}, slice(data, 0, 8))));
    EXPECT_EQ(ctx.encryptFinish(out, sizeof out), 0);
    EXPECT_EQ(ctx.cipherLength(16), 16);
    EXPECT_EQ(ctx.cipherLength(15), 0);
    ctx.set(SC_ENC_ALGO_CBC, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, key.data(), 8, nullptr, 0);
    EXPECT_EQ(ctx.cipherLength(16), 24);
    EXPECT_EQ(ctx.cipherLength(0), 8);

    // In place: output over its own input.
    Bytes buf = fromHex("000102030405060708090a0b0c0d0e0f");
    // The null IV given to the context below counts as eight zero bytes.
    const Bytes expected = encrypt("DES-CBC", key, Bytes(8, 0), buf);
    ctx.set(SC_ENC_ALGO_CBC, SC_BC_ALGO_DES, SC_PAD_ALGO_NONE, key.data(), 8, nullptr, 0);
    EXPECT_EQ(ctx.encryptUpdate(buf.data(), 16, buf.data(), 16), 16);
    EXPECT_EQ(buf, expected);

    const struct {
        int mode, bc, pad, keyLen, ivLen;
    } refused[] = {
        {SC_ENC_ALGO_CBC, SC_BC_ALGO_DES, SC_PAD_ALGO_ZERO, 8, 0},   // ZeroPad is for MACs
        {SC_ENC_ALGO_OFB, SC_BC_ALGO_DES, SC_PAD_ALGO_NONE, 8, 0},   // named only
        {SC_ENC_ALGO_CBC, SC_BC_ALGO_DES, SC_PAD_ALGO_NONE, 16, 0},  // key length
        {SC_ENC_ALGO_CBC, SC_BC_ALGO_AES, SC_PAD_ALGO_NONE, 16, 8},  // IV length
        {SC_ENC_ALGO_CBC, SC_BC_ALGO_NONE, SC_PAD_ALGO_NONE, 8, 0},
    };
    // The 16-byte buffer covers each keyLen in the rows, so a wrong length is refused by its
    // number and nothing is read past the end.
    const Bytes bigKey(16, 0x42), iv(8, 0x24), block(16, 0x33);
    for (const auto &r : refused) {
        ctx.set(r.mode, r.bc, r.pad, bigKey.data(), r.keyLen, r.ivLen ? iv.data() : nullptr, r.ivLen);
        // The result of set is not looked at here; a refused choice shows in initEncrypt and in
        // encrypt, which returns 0 bytes.
        EXPECT_FALSE(ctx.initEncrypt());
        EXPECT_EQ(ctx.encrypt(block.data(), 16, out, sizeof out), 0);
    }

    // Malformed GuardPad on decryption.
    const Bytes bad = encrypt("DES-CBC", key, Bytes(8, 0), Bytes(8, 0x00));
    // The block decrypts to eight zero bytes, which lack the 0x80 marker of GuardPad.
    EXPECT_EQ(scDecrypt(SC_ENC_ALGO_CBC, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, key.data(), 8, nullptr, 0, bad.data(), 8,
                        out, sizeof out),
              0);
    // Too little room in a one-shot helper.
    EXPECT_EQ(scEncrypt(SC_ENC_ALGO_ECB, SC_BC_ALGO_DES, SC_PAD_ALGO_GUARD, key.data(), 8, nullptr, 0, data.data(), 15,
                        out, 8),
              0);
}

TEST(ScCipherCtx, Rc2EffectiveKeyBits) {
    if (!orvalis::test::opensslHas("RC2-CBC")) GTEST_SKIP() << "OpenSSL has no RC2";
    const Bytes key = fromHex("88bca90e90875a7f0f79c384627bafb2");
    const Bytes iv = fromHex("0001020304050607"), data = fromHex("0011223344556677");
    SCCipherCtx ctx;
    ctx.set(SC_ENC_ALGO_CBC, SC_BC_ALGO_RC2, SC_PAD_ALGO_NONE, key.data(), 16, iv.data(), 8);
    // The limit is given after set and before the first encryption. The key stays 16 bytes long;
    // only its effective strength drops to 64 bits, as in the oracle's last argument.
    ctx.setEffectiveKeyBits(64);
    std::uint8_t out[8];
    ASSERT_EQ(ctx.encrypt(data.data(), 8, out, 8), 8);
    EXPECT_EQ(toHex(out, 8), toHex(orvalis::test::cipher("RC2-CBC", key, iv, data, true, false, 64)));
}

TEST(ScMacCtx, BlockCipherMacsMatchOpenSsl) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // 21 bytes leave 5 over with 8-byte and with 16-byte blocks, so each row ends in a partial
    // block.
    const Bytes msg = rng.bytes(21);
    const Bytes icv8 = rng.bytes(8), icv16 = rng.bytes(16);
    const Bytes desKey = rng.bytes(16), tdesKey = rng.bytes(16), aesKey = rng.bytes(16), emacKey = rng.bytes(32);
    // The rows also fix the ICV rules: no ICV and an all-zero one are the same, and one of the
    // wrong length, 7 bytes here, counts as zeros. EMAC runs a CBC-MAC with the first 16 key bytes
    // and encrypts its result with the last 16.
    const struct {
        const char *name;
        int mac, bc, pad;
        Bytes key, icv, expected;
    } cases[] = {
        {"retail", 1, 1, 2, desKey, icv8, retailMac(desKey, icv8, pad80(msg, 8))},
        {"retail zero ICV", 1, 1, 2, desKey, Bytes(8, 0), retailMac(desKey, {}, pad80(msg, 8))},
        {"retail ZeroPad", 1, 1, 3, desKey, {}, retailMac(desKey, {}, pad00(msg, 8))},
        {"CBC-MAC 3DES", 2, 2, 2, tdesKey, icv8, cbcMac("DES-EDE-CBC", tdesKey, icv8, pad80(msg, 8), 8)},
        {"CBC-MAC odd ICV length", 2, 2, 2, tdesKey, Bytes(7, 1), cbcMac("DES-EDE-CBC", tdesKey, Bytes(8, 0), pad80(msg, 8), 8)},
        {"EMAC AES", 5, 4, 2, emacKey, icv16,
         encrypt("AES-128-ECB", slice(emacKey, 16, 16), {}, cbcMac("AES-128-CBC", slice(emacKey, 0, 16), icv16, pad80(msg, 16), 16))},
        {"CMAC", 4, 4, 0, aesKey, {}, orvalis::test::cmac("AES-128-CBC", aesKey, msg)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SCMacCtx ctx;
        ASSERT_TRUE(ctx.set(c.mac, c.bc, c.pad, c.key.data(), len(c.key), c.icv.empty() ? nullptr : c.icv.data(),
                            len(c.icv), 0));
        EXPECT_EQ(ctx.getMacBytes(), len(c.expected));
        for (auto piece : rng.pieces(msg, 3)) ASSERT_TRUE(ctx.update(piece.data(), static_cast<int>(piece.size())));
        std::uint8_t out[16];
        ASSERT_EQ(ctx.finish(out, sizeof out), len(c.expected));
        EXPECT_EQ(toHex(out, c.expected.size()), toHex(c.expected));
        // The same MAC through verify, after a fresh start from the stored ICV.
        ASSERT_TRUE(ctx.init(ctx.getIcv(), ctx.getIcvLength()));
        ASSERT_TRUE(ctx.update(msg.data(), len(msg)));
        EXPECT_TRUE(ctx.verify(c.expected.data(), len(c.expected)));
    }
}

TEST(ScMacCtx, CmacFromAChainingValueContinuesTheMessage) {
    // An ICV equal to the CBC chain after whole blocks M1 gives CMAC(M1 || M2).
    TestRandom rng;
    const Bytes key = rng.bytes(16), m1 = rng.bytes(32), m2 = rng.bytes(11);
    // This works because CMAC treats only the last block specially; the 32 bytes of m1 are two
    // whole blocks and pass through plain CBC from a zero start. The 11 bytes of m2 form that last
    // block.
    const Bytes chain = cbcMac("AES-128-CBC", key, Bytes(16, 0), m1, 16);
    std::uint8_t out[16];
    ASSERT_EQ(scMac(SC_MAC_ALGO_CMAC, SC_BC_ALGO_AES, SC_PAD_ALGO_NONE, key.data(), 16, chain.data(), 16, m2.data(),
                    len(m2), out, sizeof out),
              16);
    EXPECT_EQ(toHex(out, 16), toHex(orvalis::test::cmac("AES-128-CBC", key, cat(m1, m2))));
}

TEST(ScMacCtx, LengthVerifyAndRefusals) {
    const Bytes key(16, 0x3C), msg(10, 0x77);
    SCMacCtx ctx;
    ASSERT_TRUE(ctx.set(SC_MAC_ALGO_CMAC, SC_BC_ALGO_AES, SC_PAD_ALGO_NONE, key.data(), 16, nullptr, 0, 8));
    EXPECT_EQ(ctx.getMacBytes(), 8);
    ASSERT_TRUE(ctx.update(msg.data(), len(msg)));
    std::uint8_t out[16];
    ASSERT_EQ(ctx.finish(out, sizeof out), 8);
    const Bytes full = orvalis::test::cmac("AES-128-CBC", key, msg);
    EXPECT_EQ(toHex(out, 8), toHex(slice(full, 0, 8)));

    // A new message starts with init, which keeps the key from set; a null ICV means zeros.
    ASSERT_TRUE(ctx.init(nullptr, 0));
    ASSERT_TRUE(ctx.update(msg.data(), len(msg)));
    Bytes wrong = slice(full, 0, 8);
    // One flipped bit in the last byte shows that the comparison reaches the end of the MAC.
    wrong[7] ^= 1;
    EXPECT_FALSE(ctx.verify(wrong.data(), 8));
    ASSERT_TRUE(ctx.init(nullptr, 0));
    EXPECT_FALSE(ctx.verify(full.data(), 0));  // nothing compared is no match

    EXPECT_FALSE(ctx.set(SC_MAC_ALGO_HMAC, SC_HASH_ALGO_SHA1, 0, key.data(), 16, nullptr, 0, 0));
    EXPECT_FALSE(ctx.set(SC_MAC_ALGO_CMAC, SC_BC_ALGO_DES, 0, key.data(), 16, nullptr, 0, 0));
    // A padding a MAC cannot use.
    ASSERT_TRUE(ctx.set(SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_PKCS5, key.data(), 16, nullptr, 0, 0));
    // The padding is accepted by set; the refusal comes only from init.
    EXPECT_FALSE(ctx.init(nullptr, 0));
    // No padding and a partial block.
    ASSERT_TRUE(ctx.set(SC_MAC_ALGO_RETAIL, SC_BC_ALGO_DES, SC_PAD_ALGO_NONE, key.data(), 16, nullptr, 0, 0));
    // 10 bytes leave 2 after the first block. The update still accepts them, and the error appears
    // in finish as 0.
    ASSERT_TRUE(ctx.update(msg.data(), len(msg)));
    EXPECT_EQ(ctx.finish(out, sizeof out), 0);

    // Where set returns false for such choices, the one-shot scMac throws a VididException.
    for (int mac : {SC_MAC_ALGO_HMAC, SC_MAC_ALGO_CMAC}) {
        try {
            scMac(mac, SC_BC_ALGO_DES, 0, key.data(), 16, nullptr, 0, msg.data(), len(msg), out, sizeof out);
            ADD_FAILURE() << "no assertion";
        } catch (const VididException &e) {
            // With position 0, rfind matches only at the start of the text, so what follows the
            // colon may vary.
            EXPECT_EQ(std::string(e.what()).rfind(
                          "Assertion setupCBCMac( mac, bc, pad, macLen ) failed in libsmartcard/sc_smctx:", 0),
                      0u)
                << e.what();
        }
    }
}

TEST(ScMacCtx, AnsiMacExDescribesItself) {
    LaAnsiMacEx mac(LA_BC_DES, LA_MAC_PAD_ONE_ZERO);
    EXPECT_STREQ(mac.getName(), "ANSI MAC");
    EXPECT_EQ(mac.getMacOctets(), 8u);
    EXPECT_EQ(mac.getMinKeyOctets(), 16u);
    EXPECT_EQ(mac.getMaxKeyOctets(), 16u);
    EXPECT_EQ(mac.getStepKeyOctets(), 0u);
    // After the tag 06 and the length 06, 28 is 40 = 1 x 40 + 0, and cc 45 is 76 x 128 + 69 =
    // 9797.
    EXPECT_EQ(toHex(mac.getOidDer(), 8), "060628cc45010303");
    // The first array entry is the number of arcs, so arc n is at index n: 1, 0, 9797, 1, 3, 3 are
    // six, and 9797 is at index 3.
    EXPECT_EQ(mac.getOidArcs()[0], 6u);
    EXPECT_EQ(mac.getOidArcs()[3], 9797u);
}

}  // namespace
