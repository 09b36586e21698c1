/*
 * Checks LaAesKeyWrap against fixed vectors, OpenSSL and the Wycheproof cases, and fixes which
 * status comes back for a bad length, failed integrity or a bad key. Two helpers build a new
 * object per call and size the output, so tests about overlap, exact capacity or untouched octets
 * call the class directly. Output is prefilled with 0xCC, which turns "nothing written" and
 * "nothing written past the end" into plain comparisons. Tests with random input put the seed text
 * in the failure trace.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/laaeswrap.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::TestRandom;
using orvalis::test::toHex;

namespace {

// The wrapped form is 8 octets longer than the key data, so 16 octets need a 24-octet buffer. A
// KEK of a wrong length passes the constructor here; its exception comes from the wrap call, and
// only if the data length was accepted.
int wrap(const Bytes &kek, const Bytes &keyData, Bytes &out) {
    LaAesKeyWrap w(kek.data(), static_cast<unsigned int>(kek.size()));
    out.assign(keyData.size() + 8, 0xCC);
    return w.wrap(keyData.data(), static_cast<unsigned int>(keyData.size()), out.data());
}

// Passes out.size() as the capacity, which is exactly what a valid input needs: 24 wrapped octets
// give 16. Inputs under 8 octets get an empty buffer, because the unsigned subtraction would
// otherwise wrap round to a huge size.
int unwrap(const Bytes &kek, const Bytes &wrapped, Bytes &out) {
    LaAesKeyWrap w(kek.data(), static_cast<unsigned int>(kek.size()));
    out.assign(wrapped.size() >= 8 ? wrapped.size() - 8 : 0, 0xCC);
    return w.unwrap(out.data(), static_cast<unsigned int>(out.size()), wrapped.data(),
                    static_cast<unsigned int>(wrapped.size()));
}

}  // namespace

TEST(AesKeyWrap, Rfc3394Section4Vectors) {
    // The shorter KEKs are prefixes of this one: 32 hex digits make 16 octets, 48 make 24 and the
    // full 64 make 32.
    const char *kek256 = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
    const struct {
        std::string kek;
        const char *keyData, *wrapped;
    } cases[] = {
        {std::string(kek256, 32), "00112233445566778899aabbccddeeff", "1fa68b0a8112b447aef34bd8fb5a7b829d3e862371d2cfe5"},
        {std::string(kek256, 48), "00112233445566778899aabbccddeeff", "96778b25ae6ca435f92b5b97c050aed2468ab8a17ad84e5d"},
        {kek256, "00112233445566778899aabbccddeeff", "64e8c3f9ce0f5ba263e9777905818a2a93c8191e7d6e8ae7"},
        {std::string(kek256, 48), "00112233445566778899aabbccddeeff0001020304050607",
         "031d33264e15d33268f24ec260743edce1c6c7ddee725a936ba814915c6762d2"},
        {kek256, "00112233445566778899aabbccddeeff0001020304050607",
         "a8f9bc1612c68b3ff6e6f4fbe30e71e4769c8b80a32cb8958cd5d17d6b254da1"},
        {kek256, "00112233445566778899aabbccddeeff000102030405060708090a0b0c0d0e0f",
         "28c9f404c4b810f4cbccb35cfb87f8263f5786e2d80ed326cbc7f0e71a99f43bfb988b9b7a02dd21"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.wrapped);
        const Bytes kek = fromHex(c.kek), keyData = fromHex(c.keyData);
        Bytes out;
        EXPECT_EQ(wrap(kek, keyData, out), LA_AES_WRAP_OK);
        EXPECT_EQ(toHex(out), c.wrapped);
        EXPECT_EQ(unwrap(kek, fromHex(c.wrapped), out), LA_AES_WRAP_OK);
        EXPECT_EQ(toHex(out), c.keyData);
    }
}

TEST(AesKeyWrap, WrapRefusesLengthsOutsideTheRuleAndWritesNothing) {
    // The key data is longer than the largest length tried in the loop, 33, so a length accepted
    // by mistake would still read inside the buffer.
    const Bytes kek(16, 0x42), keyData(40, 0x17);
    LaAesKeyWrap w(kek.data(), 16);
    // Accepted lengths are multiples of 8 from 16 up. 8 is a multiple but too short; 17, 20 and 33
    // are long enough but not multiples. The same object must still wrap correctly after these
    // refusals.
    for (unsigned int d : {0u, 1u, 7u, 8u, 12u, 15u, 17u, 20u, 33u}) {
        Bytes out(64, 0xCC);
        EXPECT_EQ(w.wrap(keyData.data(), d, out.data()), LA_AES_WRAP_BAD_LENGTH) << d;
        EXPECT_EQ(out, Bytes(64, 0xCC)) << d;
    }
    // Above 2^31 is refused before the key data is read.
    LaOctet untouched = 0xCC;
    // 0x80000008 is a multiple of 8 and above the minimum, so the upper limit alone can refuse it.
    // Reading the null key data first would crash.
    EXPECT_EQ(w.wrap(nullptr, 0x80000008u, &untouched), LA_AES_WRAP_BAD_LENGTH);
    EXPECT_EQ(untouched, 0xCC);

    Bytes out(32, 0xCC);
    EXPECT_EQ(w.wrap(keyData.data(), 16, out.data()), LA_AES_WRAP_OK);
    // Octet 23 is the last one of the result. The inputs are fixed, so this comparison with the
    // filler cannot fail by chance on some runs.
    EXPECT_NE(out[23], 0xCC);
    EXPECT_EQ(out[24], 0xCC);  // exactly 24 octets written
}

TEST(AesKeyWrap, UnwrapDetectsEveryFlippedBit) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes kek = rng.bytes(24), keyData = rng.bytes(32);
    Bytes wrapped, out;
    ASSERT_EQ(wrap(kek, keyData, wrapped), LA_AES_WRAP_OK);
    // The 32 octets of key data give 40 wrapped octets, hence 320 single-bit changes; the first 64
    // fall in the leading block.
    for (std::size_t bit = 0; bit < 8 * wrapped.size(); ++bit) {
        Bytes bad = wrapped;
        // Bit 13, for example, is octet 1 with mask 0x20.
        bad[bit / 8] ^= static_cast<LaOctet>(1u << (bit % 8));
        EXPECT_EQ(unwrap(kek, bad, out), LA_AES_WRAP_INTEGRITY) << bit;
    }
    // A wrong KEK of a valid length gives the same status as damaged data, so callers cannot tell
    // the two apart.
    Bytes otherKek = kek;
    otherKek[5] ^= 0x01;
    EXPECT_EQ(unwrap(otherKek, wrapped, out), LA_AES_WRAP_INTEGRITY);
}

TEST(AesKeyWrap, UnwrapRefusesBadLengthsAndShortOutputBeforeWriting) {
    const Bytes kek(32, 0x42), keyData(24, 0x17);
    Bytes wrapped;
    ASSERT_EQ(wrap(kek, keyData, wrapped), LA_AES_WRAP_OK);
    LaAesKeyWrap w(kek.data(), 32);
    // Wrapped data must be a multiple of 8 and at least 24 octets.
    for (unsigned int len : {0u, 1u, 8u, 16u, 23u, 25u, 31u}) {
        // A capacity of 40 is ample for these lengths, so the refusal must come from the wrapped
        // length. 8 and 16 are multiples of 8 but below 24.
        Bytes out(40, 0xCC);
        EXPECT_EQ(w.unwrap(out.data(), 40, wrapped.data(), len), LA_AES_WRAP_BAD_LENGTH) << len;
        EXPECT_EQ(out, Bytes(40, 0xCC)) << len;
    }
    // The output must hold wrappedOctets - 8 octets.
    Bytes out(40, 0xCC);
    // 32 wrapped octets unwrap to 24, so a capacity of 23 is one short and must be refused before
    // the first write.
    EXPECT_EQ(w.unwrap(out.data(), 23, wrapped.data(), 32), LA_AES_WRAP_BAD_LENGTH);
    EXPECT_EQ(out, Bytes(40, 0xCC));
    EXPECT_EQ(w.unwrap(out.data(), 0, wrapped.data(), 32), LA_AES_WRAP_BAD_LENGTH);
    EXPECT_EQ(w.unwrap(out.data(), 24, wrapped.data(), 32), LA_AES_WRAP_OK);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 24), keyData);
    EXPECT_EQ(out[24], 0xCC);
}

TEST(AesKeyWrap, KekOfAWrongLengthThrowsFromTheCipher) {
    // 20 octets lies between the AES key sizes 16 and 24, while the 16 octets of key data are
    // valid, so the call gets as far as setting the key.
    const Bytes kek(20, 0x42), keyData(16, 0x17);
    Bytes out;
    const std::string text = orvalis::test::thrownText<LaBadKeyLengthException>([&] { wrap(kek, keyData, out); });
    EXPECT_TRUE(orvalis::test::isSiteText(text.c_str(), "LaBadKeyLengthException", "",
                                          "void LaBc::setKey(const LaOctet *externalKey, unsigned int "
                                          "externalKeyOctets, LaKeyExpansionOption expOption)",
                                          "libalispp/lasym/labc.cpp"));
    // 24 octets is the shortest length unwrap accepts; the content does not matter because the key
    // is refused first.
    Bytes wrapped(24, 0x01);
    EXPECT_THROW(unwrap(kek, wrapped, out), LaBadKeyLengthException);
    // A length refusal comes first.
    EXPECT_EQ(wrap(kek, Bytes(8, 0x17), out), LA_AES_WRAP_BAD_LENGTH);
}

TEST(AesKeyWrap, InPlaceWrapAndUnwrap) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes kek = rng.bytes(16), keyData = rng.bytes(40);
    Bytes expected;
    ASSERT_EQ(wrap(kek, keyData, expected), LA_AES_WRAP_OK);
    LaAesKeyWrap w(kek.data(), 16);
    // Sized for the wrapped form: 40 octets of key data plus 8. The extra block comes first, so
    // the data moves up by 8 octets inside the buffer and no octet may be overwritten before it is
    // read.
    Bytes buf(48);
    std::memcpy(buf.data(), keyData.data(), keyData.size());
    EXPECT_EQ(w.wrap(buf.data(), 40, buf.data()), LA_AES_WRAP_OK);
    EXPECT_EQ(buf, expected);
    EXPECT_EQ(w.unwrap(buf.data(), 48, buf.data(), 48), LA_AES_WRAP_OK);
    EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 40), keyData);
}

TEST(AesKeyWrap, MatchesOpenSslOnRandomInputs) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int trial = 0; trial < 60; ++trial) {
        // Draws of 0, 1 and 2 give KEKs of 16, 24 and 32 octets.
        const Bytes kek = rng.bytes(16 + 8 * rng.uniform(0, 2));
        // The lower bound of 2 keeps the key data at the 16-octet minimum; 64 gives 512 octets.
        const Bytes keyData = rng.bytes(8 * rng.uniform(2, 64));
        Bytes wrapped, back;
        ASSERT_EQ(wrap(kek, keyData, wrapped), LA_AES_WRAP_OK);
        EXPECT_EQ(toHex(wrapped), toHex(orvalis::test::aesKeyWrap(kek, keyData)));
        // Unwraps data that OpenSSL wrapped, so an error made alike in both directions of the
        // class would still show.
        const Bytes other = orvalis::test::aesKeyWrap(kek, rng.bytes(keyData.size()));
        const auto expected = orvalis::test::aesKeyUnwrap(kek, other);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(unwrap(kek, other, back), LA_AES_WRAP_OK);
        EXPECT_EQ(toHex(back), toHex(*expected));
    }
}

// Wycheproof: every "valid" case wraps to its ciphertext and unwraps back;
// every "invalid" one is refused in the direction it tests. The one
// "acceptable" kind (8-octet key data, wrapped as a single block by RFC 3394
// section 2) is refused: wrapping needs at least 16 octets and unwrapping at
// least 24.
TEST(AesKeyWrap, Wycheproof) {
    const auto file = orvalis::test::loadWycheproof(
        orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/aes_wrap_test.json"));
    int valid = 0, refused = 0;
    for (const auto &group : file.groups) {
        for (const auto &test : group.tests) {
            SCOPED_TRACE(orvalis::test::describe(test));
            const Bytes kek = test.hex("key"), msg = test.hex("msg"), ct = test.hex("ct");
            Bytes out;
            if (test.result == "valid") {
                ++valid;
                EXPECT_EQ(wrap(kek, msg, out), LA_AES_WRAP_OK);
                EXPECT_EQ(toHex(out), toHex(ct));
                EXPECT_EQ(unwrap(kek, ct, out), LA_AES_WRAP_OK);
                EXPECT_EQ(toHex(out), toHex(msg));
                continue;
            }
            ++refused;
            // The order of these branches matters: the flag decides first, then the shape of the
            // data. Short key data is refused in both directions.
            if (test.hasFlag("ShortKey")) {
                EXPECT_EQ(wrap(kek, msg, out), LA_AES_WRAP_BAD_LENGTH);
                EXPECT_EQ(unwrap(kek, ct, out), LA_AES_WRAP_BAD_LENGTH);
            } else if (ct.empty() && !msg.empty()) {
                // A message without ciphertext can only test wrapping.
                EXPECT_EQ(wrap(kek, msg, out), LA_AES_WRAP_BAD_LENGTH);
            } else if (test.hasFlag("ModifiedIv")) {
                // Here the length is right and the check value is not, so the failure is one of
                // integrity.
                EXPECT_EQ(unwrap(kek, ct, out), LA_AES_WRAP_INTEGRITY);
            } else {
                // What remains has a ciphertext of a bad length, possibly zero.
                EXPECT_EQ(unwrap(kek, ct, out), LA_AES_WRAP_BAD_LENGTH);
                if (msg.empty()) {
                    EXPECT_EQ(wrap(kek, msg, out), LA_AES_WRAP_BAD_LENGTH);
                }
            }
        }
    }
    // Guards against cases lost in loading; the next check guards against a run without valid
    // ones.
    EXPECT_EQ(valid + refused, file.numberOfTests);
    EXPECT_GT(valid, 0);
}
