// The session-key engine of the key object against libcrypto: the block
// ciphers in CBC and ECB, the paddings, RC2's effective length, RC4, the
// chaining state across calls and after a final call, duplicates.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "csp/entry/cspkey.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

namespace {

using csp::CSPkey;
using orvalis::platform::ALG_ID;
using orvalis::test::Bytes;

Bytes pattern(std::size_t n, std::uint8_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + 7 * i + (i >> 3));
    return b;
}

std::unique_ptr<CSPkey> makeKey(ALG_ID alg, const Bytes &value, const Bytes &iv = {}) {
    auto key = std::make_unique<CSPkey>(nullptr, alg);
    EXPECT_TRUE(key->setKeyValue(value.data(), value.size())) << std::hex << alg;
    if (!iv.empty()) {
        EXPECT_TRUE(key->setIv(iv.data(), iv.size()));
    }
    return key;
}

// One call over a copy of `in` in a buffer with room for the padding.
Bytes run(CSPkey &key, bool encrypt, const Bytes &in, bool final, std::int64_t *status = nullptr) {
    Bytes buffer(in);
    buffer.resize(in.size() + 32);
    const std::int64_t n = encrypt ? key.encrypt(buffer.data(), static_cast<std::uint32_t>(in.size()), buffer.data(),
                                                 static_cast<std::uint32_t>(buffer.size()), final)
                                   : key.decrypt(buffer.data(), static_cast<std::uint32_t>(in.size()), buffer.data(),
                                                 static_cast<std::uint32_t>(buffer.size()), final);
    if (status != nullptr) *status = n;
    if (n < 0) {
        if (status == nullptr) ADD_FAILURE() << "status " << n;
        return {};
    }
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

struct OracleCase {
    ALG_ID alg;
    std::size_t keyLength;
    std::uint32_t mode;  // 1 CBC, 2 ECB
    const char *evpName;
    std::uint32_t effectiveBits;  // RC2 only; 0 = not set
    int evpRc2Bits;
};

// Each cipher, mode and padding against libcrypto, several lengths, one call
// and then the same message in pieces; decryption restores the message and
// leaves the chaining value at the IV.
TEST(KeyCipher, BlockCiphersMatchLibcrypto) {
    const OracleCase cases[] = {
        {csp::kCalgAes128, 16, 1, "AES-128-CBC", 0, 0},   {csp::kCalgAes192, 24, 1, "AES-192-CBC", 0, 0},
        {csp::kCalgAes256, 32, 1, "AES-256-CBC", 0, 0},   {csp::kCalgAes, 16, 1, "AES-128-CBC", 0, 0},
        {csp::kCalgAes256, 32, 2, "AES-256-ECB", 0, 0},   {csp::kCalgDes, 8, 1, "DES-CBC", 0, 0},
        {csp::kCalgDes, 8, 2, "DES-ECB", 0, 0},           {csp::kCalg3Des, 24, 1, "DES-EDE3-CBC", 0, 0},
        {csp::kCalg3Des112, 16, 1, "DES-EDE-CBC", 0, 0},  {csp::kCalg3Des112, 16, 2, "DES-EDE-ECB", 0, 0},
        {csp::kCalgRc2, 16, 1, "RC2-CBC", 40, 40},        {csp::kCalgRc2, 16, 2, "RC2-ECB", 40, 40},
        // An effective length above the key's bits keys RC2 the ordinary way.
        {csp::kCalgRc2, 16, 1, "RC2-CBC", 256, 128},      {csp::kCalgRc2, 5, 1, "RC2-CBC", 0, 40},
    };
    for (const OracleCase &c : cases) {
        if (!orvalis::test::opensslHas(c.evpName)) {
            ADD_FAILURE() << c.evpName << " missing in libcrypto";
            continue;
        }
        const Bytes value = pattern(c.keyLength, 0x31);
        const std::size_t b = csp::blockBytesOf(c.alg);
        const Bytes iv = c.mode == 1 ? pattern(b, 0xA0) : Bytes{};
        for (std::uint32_t padding : {1u, 0u}) {
            for (std::size_t length : {std::size_t{0}, b - 1, b, 3 * b + 5, 8 * b}) {
                if (padding == 0 && length % b != 0) continue;
                SCOPED_TRACE(::testing::Message() << c.evpName << " effective " << c.effectiveBits << " padding "
                                                  << padding << " length " << length);
                const Bytes plain = pattern(length, 0x05);
                const Bytes expected =
                    orvalis::test::cipher(c.evpName, value, iv, plain, true, padding == 1, c.evpRc2Bits);
                auto key = makeKey(c.alg, value, iv);
                key->setCipherMode(c.mode);
                key->setPadding(padding);
                key->setEffectiveKeyLength(c.effectiveBits);
                EXPECT_EQ(run(*key, true, plain, true), expected);
                // The key is ready for the next message: the same again, in pieces.
                Bytes pieces;
                const std::size_t head = length / b / 2 * b;
                const Bytes first(plain.begin(), plain.begin() + head), second(plain.begin() + head, plain.end());
                const Bytes a = run(*key, true, first, false), z = run(*key, true, second, true);
                pieces.insert(pieces.end(), a.begin(), a.end());
                pieces.insert(pieces.end(), z.begin(), z.end());
                EXPECT_EQ(pieces, expected);

                if (expected.empty()) continue;
                EXPECT_EQ(run(*key, false, expected, true), plain);
                if (c.mode == 1) {
                    ASSERT_EQ(key->getChainValueLength(), b);
                    EXPECT_EQ(Bytes(key->getChainValue(), key->getChainValue() + b), iv);
                }
            }
        }
    }
}

// No IV set: CBC starts from a zero block.
TEST(KeyCipher, NoIvIsAZeroIv) {
    const Bytes value = pattern(16, 1), plain = pattern(40, 2);
    auto key = makeKey(csp::kCalgAes128, value);
    EXPECT_EQ(run(*key, true, plain, true),
              orvalis::test::cipher("AES-128-CBC", value, Bytes(16, 0), plain, true, true));
    EXPECT_EQ(key->getChainValueLength(), 0u);
}

// The two-key triple DES is keyed as K1 || K2 || K1: three-key triple DES of
// that key gives the same cipher text.
TEST(KeyCipher, TwoKeyTripleDesIsK1K2K1) {
    const Bytes k12 = pattern(16, 0x41), iv = pattern(8, 3), plain = pattern(29, 4);
    Bytes k121(k12);
    k121.insert(k121.end(), k12.begin(), k12.begin() + 8);
    auto two = makeKey(csp::kCalg3Des112, k12, iv);
    auto three = makeKey(csp::kCalg3Des, k121, iv);
    EXPECT_EQ(run(*two, true, plain, true), run(*three, true, plain, true));
}

TEST(KeyCipher, ZeroAndRandomPadding) {
    const Bytes value = pattern(16, 9), iv = pattern(16, 8);
    auto key = makeKey(csp::kCalgAes128, value, iv);
    key->setPadding(3);
    const Bytes sixteen = pattern(16, 1), twenty = pattern(20, 2);
    EXPECT_EQ(run(*key, true, sixteen, true), orvalis::test::cipher("AES-128-CBC", value, iv, sixteen, true, false));
    const Bytes c20 = run(*key, true, twenty, true);
    Bytes zeroPadded(twenty);
    zeroPadded.resize(32, 0);
    EXPECT_EQ(c20, orvalis::test::cipher("AES-128-CBC", value, iv, zeroPadded, true, false));
    // Zero padding is never removed.
    EXPECT_EQ(run(*key, false, c20, true), zeroPadded);

    key->setPadding(2);
    const Bytes r20 = run(*key, true, twenty, true);
    ASSERT_EQ(r20.size(), 32u);
    const Bytes raw = orvalis::test::cipher("AES-128-CBC", value, iv, r20, false, false);
    EXPECT_EQ(Bytes(raw.begin(), raw.begin() + 20), twenty);
    EXPECT_EQ(raw.back(), 12);
    EXPECT_EQ(run(*key, false, r20, true), twenty);
    // A whole-block message gets a whole block of random padding.
    EXPECT_EQ(run(*key, true, sixteen, true).size(), 32u);
}

TEST(KeyCipher, WithoutPadding) {
    const Bytes value = pattern(16, 9), iv = pattern(16, 8);
    auto key = makeKey(csp::kCalgAes128, value, iv);
    key->setPadding(0);
    std::int64_t status = 0;
    run(*key, true, pattern(17, 1), true, &status);
    EXPECT_EQ(status, -3);
    run(*key, true, pattern(20, 1), false, &status);
    EXPECT_EQ(status, -3);
    const Bytes plain = pattern(32, 1);
    const Bytes cipher = run(*key, true, plain, true);
    EXPECT_EQ(cipher.size(), 32u);
    // A final decryption ends the message: the next one starts from the IV again.
    EXPECT_EQ(run(*key, false, cipher, true), plain);
    EXPECT_EQ(run(*key, false, cipher, true), plain);
    // Without final the chain runs on into the next call.
    EXPECT_EQ(run(*key, false, Bytes(cipher.begin(), cipher.begin() + 16), false),
              Bytes(plain.begin(), plain.begin() + 16));
    EXPECT_EQ(run(*key, false, Bytes(cipher.begin() + 16, cipher.end()), true), Bytes(plain.begin() + 16, plain.end()));
}

// Last blocks whose padding is not PKCS#5 are refused (-4), and the next
// message decrypts from the IV.
TEST(KeyCipher, BadPaddingRefused) {
    const Bytes value = pattern(8, 0x51), iv = pattern(8, 0x61);
    const Bytes lastBlocks[] = {
        orvalis::test::fromHex("0102030405060700"),  // last byte 0
        orvalis::test::fromHex("0102030405060709"),  // above the block
        orvalis::test::fromHex("0102030405030403"),  // bytes differ
        orvalis::test::fromHex("0808080808080807"),
    };
    for (const Bytes &last : lastBlocks) {
        SCOPED_TRACE(orvalis::test::toHex(last));
        Bytes message = pattern(8, 1);
        message.insert(message.end(), last.begin(), last.end());
        const Bytes cipher = orvalis::test::cipher("DES-CBC", value, iv, message, true, false);
        auto key = makeKey(csp::kCalgDes, value, iv);
        std::int64_t status = 0;
        run(*key, false, cipher, true, &status);
        EXPECT_EQ(status, -4);
        const Bytes good = orvalis::test::cipher("DES-CBC", value, iv, pattern(5, 2), true, true);
        EXPECT_EQ(run(*key, false, good, true), pattern(5, 2));
    }
    // Random padding takes any last byte from 1 to the block length.
    auto key = makeKey(csp::kCalgDes, value, iv);
    key->setPadding(2);
    std::int64_t status = 0;
    run(*key, false, orvalis::test::cipher("DES-CBC", value, iv, lastBlocks[2], true, false), true, &status);
    EXPECT_EQ(status, 5);
    run(*key, false, orvalis::test::cipher("DES-CBC", value, iv, lastBlocks[1], true, false), true, &status);
    EXPECT_EQ(status, -4);
}

TEST(KeyCipher, Rc4) {
    const Bytes value = pattern(16, 0x71), plain = pattern(300, 3);
    const Bytes expected = orvalis::test::cipher("RC4", value, {}, plain, true, false);
    auto key = makeKey(csp::kCalgRc4, value);
    EXPECT_EQ(run(*key, true, plain, true), expected);
    // Across calls the key stream runs on; after final it starts again.
    const Bytes a = run(*key, true, Bytes(plain.begin(), plain.begin() + 100), false);
    const Bytes z = run(*key, true, Bytes(plain.begin() + 100, plain.end()), true);
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 100), a);
    EXPECT_EQ(Bytes(expected.begin() + 100, expected.end()), z);
    EXPECT_EQ(run(*key, false, expected, true), plain);

    // Too small an output: the length, nothing done, the stream unchanged.
    Bytes buffer(plain);
    EXPECT_EQ(key->encrypt(buffer.data(), 300, buffer.data(), 299, false), 300);
    EXPECT_EQ(buffer, plain);
    EXPECT_EQ(run(*key, true, plain, true), expected);

    // A new key value starts a new stream, even in the middle of a message.
    const Bytes other = pattern(5, 0x13);
    run(*key, true, plain, false);
    ASSERT_TRUE(key->setKeyValue(other.data(), other.size()));
    EXPECT_EQ(run(*key, true, plain, true), orvalis::test::cipher("RC4", other, {}, plain, true, false));
}

TEST(KeyCipher, InputOverlappingTheOutput) {
    const Bytes value = pattern(16, 9), iv = pattern(16, 8), plain = pattern(37, 1);
    const Bytes expected = orvalis::test::cipher("AES-128-CBC", value, iv, plain, true, true);
    auto key = makeKey(csp::kCalgAes128, value, iv);
    Bytes buffer(80, 0);
    std::memcpy(buffer.data(), plain.data(), plain.size());
    // The output begins three bytes into the input.
    ASSERT_EQ(key->encrypt(buffer.data(), 37, buffer.data() + 3, 77, true), 48);
    EXPECT_EQ(Bytes(buffer.begin() + 3, buffer.begin() + 51), expected);
}

TEST(KeyCipher, Refusals) {
    const Bytes value = pattern(16, 9);
    std::uint8_t buffer[64] = {};
    CSPkey empty(nullptr, csp::kCalgAes128);
    EXPECT_EQ(empty.encrypt(buffer, 16, buffer, 64, true), -6);
    EXPECT_EQ(empty.initCipher(), -3);
    CSPkey emptyRc4(nullptr, csp::kCalgRc4);
    EXPECT_EQ(emptyRc4.encrypt(buffer, 16, buffer, 64, true), -6);
    CSPkey hash(nullptr, 0x8004);
    EXPECT_EQ(hash.encrypt(buffer, 16, buffer, 64, true), -2);
    EXPECT_EQ(hash.initCipher(), -2);
    auto key = makeKey(csp::kCalgAes128, value);
    EXPECT_EQ(key->decrypt(buffer, 0, buffer, 64, true), -3);
    EXPECT_EQ(key->decrypt(buffer, 15, buffer, 64, true), -3);
    EXPECT_EQ(key->encrypt(buffer, 15, buffer, 64, false), -3);
    // The library refuses a weak DES key when the cipher is keyed.
    const Bytes weak = orvalis::test::fromHex("0101010101010101");
    auto des = makeKey(csp::kCalgDes, weak);
    EXPECT_EQ(des->initCipher(), -1);
    EXPECT_FALSE(des->hasCipher());
    EXPECT_EQ(des->encrypt(buffer, 8, buffer, 64, true), -1);
}

// A new key value, a new algorithm and a new cipher all drop the keyed
// cipher and the chaining value.
TEST(KeyCipher, CipherDroppedOnChange) {
    const Bytes value = pattern(16, 9), iv = pattern(16, 8), plain = pattern(16, 1);
    auto key = makeKey(csp::kCalgAes128, value, iv);
    run(*key, true, plain, false);
    EXPECT_TRUE(key->hasCipher());
    EXPECT_EQ(key->getChainValueLength(), 16u);
    const Bytes other = pattern(16, 0x44);
    ASSERT_TRUE(key->setKeyValue(other.data(), other.size()));
    EXPECT_FALSE(key->hasCipher());
    EXPECT_EQ(key->getChainValueLength(), 0u);
    EXPECT_EQ(run(*key, true, plain, true), orvalis::test::cipher("AES-128-CBC", other, iv, plain, true, true));
    run(*key, true, plain, false);
    key->setAlgId(csp::kCalgAes);
    EXPECT_FALSE(key->hasCipher());
}

// A duplicate made in the middle of a message goes on as the original does.
TEST(KeyCipher, DuplicateContinuesTheMessage) {
    struct Case {
        ALG_ID alg;
        std::size_t keyLength;
    } cases[] = {{csp::kCalgAes256, 32}, {csp::kCalg3Des, 24}, {csp::kCalg3Des112, 16}, {csp::kCalgRc2, 16},
                 {csp::kCalgRc4, 16}};
    for (const Case &c : cases) {
        SCOPED_TRACE(::testing::Message() << std::hex << c.alg);
        const std::size_t b = csp::blockBytesOf(c.alg);
        auto key = makeKey(c.alg, pattern(c.keyLength, 0x2B), b != 0 ? pattern(b, 0x11) : Bytes{});
        key->setEffectiveKeyLength(c.alg == csp::kCalgRc2 ? 64 : 0);
        const Bytes plain = pattern(64, 6);
        run(*key, true, plain, false);
        CSPkey copy(*key);
        EXPECT_EQ(copy.hasCipher(), key->hasCipher());
        EXPECT_EQ(run(copy, true, plain, true), run(*key, true, plain, true));
        // Both start the next message alike.
        EXPECT_EQ(run(copy, true, plain, true), run(*key, true, plain, true));
    }
}

}  // namespace
