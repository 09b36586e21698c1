/*
 * Checks the ECB and CBC modes as streaming encryption behind the LaSymEnc interface, over several
 * block ciphers. A message goes through setKey, init with direction and IV, any number of step
 * calls that write whole blocks, and finish, which deals with the padding and the last block. The
 * run helpers wrap that cycle and check the output sizes on the way. Expected bytes come from
 * published vectors, OpenSSL and Wycheproof. Other tests fix what step holds back, which buffer
 * overlaps are refused, what ends a session and what a change of cipher or a clone keeps.
 */
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "lasym/labc.h"
#include "lasym/lacbc.h"
#include "lasym/lades.h"
#include "lasym/laecb.h"
#include "lasym/larijndael.h"
#include "lasym/lasymenc.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

namespace {

// init takes the direction as an int in which 0 alone encrypts; AnyNonZeroDirectionDecrypts shows
// that other values act like DECRYPT.
constexpr int ENCRYPT = 0;
constexpr int DECRYPT = 1;

const char *const ECB_FILE = "libalispp/lasym/laecb.cpp";
const char *const CBC_FILE = "libalispp/lasym/lacbc.cpp";
// The two modes word the same length error differently, so each needs its own constant.
const char *const ECB_LENGTH_REASON =
    "Wybrano brak dopełnienia ale dane wejściowe nie są wielokrotnością długości bloku.";
const char *const CBC_LENGTH_REASON = "Niewłaściwa długość danych przy braku dopełnienia.";

// SP 800-38A, F.1 and F.2.
const char *const SP800_38A_PLAIN =
    "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
    "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";
const char *const SP800_38A_IV = "000102030405060708090a0b0c0d0e0f";

// Unlike the setKey of a block cipher, the one of a mode has no expansion option, so a keyed mode
// can be opened in either direction.
void setKey(LaSymEnc &mode, const Bytes &key) { mode.setKey(key.data(), static_cast<unsigned int>(key.size())); }

// ECB tests mostly pass an empty IV, which arrives as length 0. CBC needs at least one block.
void init(LaSymEnc &mode, int direction, const Bytes &iv) {
    mode.init(direction, iv.data(), static_cast<unsigned int>(iv.size()));
}

// One message through `mode`, the input cut at `cuts` (0, ..., size); each
// step must write whole blocks, at most its input plus a block less one.
Bytes run(LaSymEnc &mode, int direction, const Bytes &iv, const Bytes &in, const std::vector<std::size_t> &cuts) {
    const unsigned int b = mode.getBlockOctets();
    init(mode, direction, iv);
    // One block more than the input is enough: padding adds at most a whole block, and decryption
    // does not lengthen the data.
    Bytes out(in.size() + b);
    std::size_t written = 0;
    // Neighbouring cuts bound one piece, so {0, 3, 11, 24} gives pieces of 3, 8 and 13 octets. Two
    // equal cuts give a step of length 0, which is allowed.
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        const unsigned int piece = static_cast<unsigned int>(cuts[i + 1] - cuts[i]);
        const unsigned int n = mode.step(in.data() + cuts[i], piece, out.data() + written);
        EXPECT_EQ(n % b, 0u);
        // Encryption has at most b - 1 octets waiting. Decryption may have a full block waiting
        // but then has to keep at least one octet back, so the limit is the same. With b = 16, a
        // step of 1 octet may write 16 and no more.
        EXPECT_LE(n, piece + b - 1);
        written += n;
    }
    // What is left for finish fits in one block: the padded end when encrypting, or the held-back
    // block when decrypting.
    const unsigned int last = mode.finish(out.data() + written);
    EXPECT_LE(last, b);
    // Drops the spare room, so callers compare only what was written.
    out.resize(written + last);
    return out;
}

// Passes the whole message in one step. An empty message still gets a step of length 0 before
// finish.
Bytes run(LaSymEnc &mode, int direction, const Bytes &iv, const Bytes &in) {
    return run(mode, direction, iv, in, {0, in.size()});
}

struct ModeCase {
    const char *name;
    // A factory and not an object, so each iteration gets a mode with the padding it asks for and
    // no key or session from the one before.
    std::function<std::unique_ptr<LaSymEnc>(int padding)> make;
    const char *openssl;      // EVP name of the same mode and cipher
    unsigned int keyOctets;
    // Decides whether the oracle test draws an IV or passes an empty one.
    bool cbc;
};

// Some entries build the mode from a cipher identifier and others from a cipher object, so both
// kinds of constructor meet the oracle.
std::vector<ModeCase> oracleCases() {
    return {
        {"AES-128-ECB", [](int p) { return std::make_unique<LaEcb>(LA_BC_AES, p); }, "AES-128-ECB", 16, false},
        {"AES-192-ECB", [](int p) { return std::make_unique<LaEcb>(LaAes(), p); }, "AES-192-ECB", 24, false},
        {"AES-256-ECB", [](int p) { return std::make_unique<LaEcb>(LA_BC_AES, p); }, "AES-256-ECB", 32, false},
        {"AES-128-CBC", [](int p) { return std::make_unique<LaCbc>(LA_BC_AES, p); }, "AES-128-CBC", 16, true},
        {"AES-192-CBC", [](int p) { return std::make_unique<LaCbc>(LaAes(), p); }, "AES-192-CBC", 24, true},
        {"AES-256-CBC", [](int p) { return std::make_unique<LaCbc>(LA_BC_AES, p); }, "AES-256-CBC", 32, true},
        {"DES-EDE3-CBC", [](int p) { return std::make_unique<LaCbc>(LA_BC_TDES, p); }, "DES-EDE3-CBC", 24, true},
        {"DES-CBC", [](int p) { return std::make_unique<LaCbc>(LaDes(), p); }, "DES-CBC", 8, true},
        {"RC2-CBC", [](int p) { return std::make_unique<LaCbc>(LA_BC_RC2, p); }, "RC2-CBC", 16, true},
    };
}

// The weak-key test matters for the DES ciphers only. Other keys pass through the same filter,
// which costs them no more than a rare second draw. Lengths that are no multiple of 8 skip it,
// since laDesIsWeakKey counts whole 8-octet keys.
Bytes randomKey(TestRandom &rng, std::size_t octets) {
    for (;;) {
        Bytes k = rng.bytes(octets);
        if (octets % 8 != 0 || !laDesIsWeakKey(k.data(), static_cast<unsigned int>(octets / 8))) return k;
    }
}

}  // namespace

TEST(LaEcbCbc, Sp800_38aVectors) {
    struct Case {
        const char *key, *ecb, *cbc;
    } const cases[] = {
        {"2b7e151628aed2a6abf7158809cf4f3c",
         "3ad77bb40d7a3660a89ecaf32466ef97f5d3d58503b9699de785895a96fdbaaf"
         "43b1cd7f598ece23881b00e3ed0306887b0c785e27e8ad3f8223207104725dd4",
         "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
         "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
        {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
         "bd334f1d6e45f25ff712a214571fa5cc974104846d0ad3ad7734ecb3ecee4eef"
         "ef7afd2270e2e60adce0ba2face6444e9a4b41ba738d6c72fb16691603c18e0e",
         "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
         "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
        {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "f3eed1bdb5d2a03c064b5a7e3db181f8591ccb10d410ed26dc5ba74a31362870"
         "b6ed21b99ca6f4f9f153e7b1beafed1d23304b7a39f9f3ff067d8d8f9e24ecc7",
         "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
         "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
    };
    const Bytes plain = fromHex(SP800_38A_PLAIN);
    const Bytes iv = fromHex(SP800_38A_IV);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        // Without padding the ciphertext stays at the four blocks of the vectors; PKCS#7 would add
        // a fifth.
        LaEcb ecb(LA_BC_AES, LA_SYM_PAD_NONE);
        LaCbc cbc(LA_BC_AES, LA_SYM_PAD_NONE);
        setKey(ecb, fromHex(c.key));
        setKey(cbc, fromHex(c.key));
        EXPECT_EQ(toHex(run(ecb, ENCRYPT, {}, plain)), c.ecb);
        EXPECT_EQ(run(ecb, DECRYPT, {}, fromHex(c.ecb)), plain);
        EXPECT_EQ(toHex(run(cbc, ENCRYPT, iv, plain)), c.cbc);
        EXPECT_EQ(run(cbc, DECRYPT, iv, fromHex(c.cbc)), plain);
        // The same, one octet per step.
        std::vector<std::size_t> everyOctet;
        // The cuts 0, 1, ..., 64 make 64 steps of one octet. Most of them can write nothing, so
        // the partial block has to survive from call to call.
        for (std::size_t i = 0; i <= plain.size(); ++i) everyOctet.push_back(i);
        EXPECT_EQ(toHex(run(cbc, ENCRYPT, iv, plain, everyOctet)), c.cbc);
        EXPECT_EQ(run(cbc, DECRYPT, iv, fromHex(c.cbc), everyOctet), plain);
    }
}

// FIPS 81: DES-CBC of "Now is the time for all ".
TEST(LaEcbCbc, Fips81DesCbc) {
    LaCbc cbc(LaDes(), LA_SYM_PAD_NONE);
    setKey(cbc, fromHex("0123456789abcdef"));
    const Bytes iv = fromHex("1234567890abcdef");
    const Bytes plain = fromHex("4e6f77206973207468652074696d6520666f7220616c6c20");
    const char *const cipher = "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6";
    EXPECT_EQ(toHex(run(cbc, ENCRYPT, iv, plain)), cipher);
    EXPECT_EQ(run(cbc, DECRYPT, iv, fromHex(cipher)), plain);
    // Block and IV length follow the cipher inside the mode: 8 octets for DES, where AES gives 16.
    EXPECT_EQ(cbc.getBlockOctets(), 8u);
    EXPECT_EQ(cbc.getIvOctets(), 8u);
}

TEST(LaCbc, Pkcs7OfAFullBlockAddsAPaddingBlock) {
    const Bytes key = fromHex("2b7e151628aed2a6abf7158809cf4f3c");
    const Bytes iv = fromHex(SP800_38A_IV);
    // 32 hex digits are 16 octets, exactly one AES block.
    const Bytes plain = fromHex(std::string(SP800_38A_PLAIN).substr(0, 32));
    LaCbc cbc;
    setKey(cbc, key);
    const Bytes c = run(cbc, ENCRYPT, iv, plain);
    // PKCS#7 adds at least one octet, so a full block is followed by 16 octets of value 16: 16 +
    // 16 = 32.
    ASSERT_EQ(c.size(), 32u);
    EXPECT_EQ(toHex(Bytes(c.begin(), c.begin() + 16)), "7649abac8119b246cee98e9b12e9197d");
    // Builds the input of the second block by hand, the padding octets XORed with the first
    // ciphertext block. Encrypting it with plain ECB must give the second ciphertext block, which
    // checks padding and chaining without relying on CBC decryption.
    Bytes second(16, 16);
    for (int i = 0; i < 16; ++i) second[i] ^= c[i];
    LaEcb ecb(LA_BC_AES, LA_SYM_PAD_NONE);
    setKey(ecb, key);
    EXPECT_EQ(run(ecb, ENCRYPT, {}, second), Bytes(c.begin() + 16, c.end()));
    EXPECT_EQ(run(cbc, DECRYPT, iv, c), plain);
}

TEST(LaEcbCbc, NoPaddingStepsAndFinish) {
    const Bytes key(16, 0x42);
    const Bytes iv(16, 0x24);
    const Bytes data(16, 0x99);
    LaEcb ecb(LA_BC_AES, LA_SYM_PAD_NONE);
    LaCbc cbc(LA_BC_AES, LA_SYM_PAD_NONE);
    struct Case {
        LaSymEnc *mode;
        const char *reason, *function, *file;
    } const cases[] = {
        {&ecb, ECB_LENGTH_REASON, "LaEcb::finishEncrypt", ECB_FILE},
        {&cbc, CBC_LENGTH_REASON, "LaCbc::finishEncrypt", CBC_FILE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode->getName());
        setKey(*c.mode, key);
        Bytes out(32);
        init(*c.mode, ENCRYPT, iv);
        // The first 10 octets are only buffered. Six more complete the block, which the second
        // step writes, and nothing is left for finish.
        EXPECT_EQ(c.mode->step(data.data(), 10, out.data()), 0u);
        EXPECT_EQ(c.mode->step(data.data() + 10, 6, out.data()), 16u);
        EXPECT_EQ(c.mode->finish(out.data() + 16), 0u);

        init(*c.mode, ENCRYPT, iv);
        // This time the block stays at 10 octets, and without padding finish has no way to
        // complete it.
        EXPECT_EQ(c.mode->step(data.data(), 10, out.data()), 0u);
        const std::string text = thrownText<LaEncryptionDecryptionException>([&] { c.mode->finish(out.data()); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaEncryptionDecryptionException", c.reason, c.function, c.file));
        // The failed finish ended the session.
        EXPECT_THROW(c.mode->finish(out.data()), LaFsmException);
    }
}

TEST(LaEcbCbc, DecryptionHoldsBackTheLastBlock) {
    const Bytes key(16, 0x42);
    const Bytes iv(16, 0x24);
    const Bytes plain = fromHex("00112233445566778899aabbccddeeff0102030405");
    Bytes out(48);
    {
        LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
        setKey(cbc, key);
        const Bytes c = run(cbc, ENCRYPT, iv, plain);
        ASSERT_EQ(c.size(), 32u);
        init(cbc, DECRYPT, iv);
        // Both blocks are complete, but the second may contain padding, so step releases only the
        // first. finish strips 11 octets and returns the other 5: 16 + 5 = 21.
        EXPECT_EQ(cbc.step(c.data(), 32, out.data()), 16u);
        EXPECT_EQ(cbc.finish(out.data() + 16), 5u);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + 21), plain);
    }
    {
        LaCbc cbc(LA_BC_AES, LA_SYM_PAD_NONE);
        setKey(cbc, key);
        const Bytes c(32, 0x17);
        init(cbc, DECRYPT, iv);
        // Without padding CBC has nothing to strip at the end, so step writes both blocks at once.
        EXPECT_EQ(cbc.step(c.data(), 32, out.data()), 32u);
        EXPECT_EQ(cbc.finish(out.data() + 32), 0u);
    }
    {
        LaEcb ecb(LA_BC_AES, LA_SYM_PAD_NONE);
        setKey(ecb, key);
        const Bytes c(32, 0x17);
        init(ecb, DECRYPT, {});
        // ECB holds back the last block even without padding, unlike CBC above, so a caller must
        // count on output from finish in both settings.
        EXPECT_EQ(ecb.step(c.data(), 32, out.data()), 16u);
        EXPECT_EQ(ecb.finish(out.data() + 16), 16u);
        // An empty message without padding is fine.
        init(ecb, DECRYPT, {});
        EXPECT_EQ(ecb.finish(out.data()), 0u);
    }
}

TEST(LaEcbCbc, IncompleteCiphertextIsRefusedByFinish) {
    const Bytes key(16, 0x42);
    const Bytes iv(16, 0x24);
    // 17, 20, 31 and 5 are no multiples of 16. Length 0 fails under PKCS#7 because padded
    // ciphertext has at least one block, while an empty message without padding is accepted in the
    // test above.
    struct Case {
        std::unique_ptr<LaSymEnc> mode;
        unsigned int octets;
        const char *reason, *function, *file;
    } cases[] = {
        {std::make_unique<LaEcb>(LA_BC_AES, LA_SYM_PAD_PKCS7), 0, ECB_LENGTH_REASON, "LaEcb::finishDecrypt", ECB_FILE},
        {std::make_unique<LaEcb>(LA_BC_AES, LA_SYM_PAD_PKCS7), 17, ECB_LENGTH_REASON, "LaEcb::finishDecrypt", ECB_FILE},
        {std::make_unique<LaEcb>(LA_BC_AES, LA_SYM_PAD_NONE), 20, ECB_LENGTH_REASON, "LaEcb::finishDecrypt", ECB_FILE},
        {std::make_unique<LaCbc>(LA_BC_AES, LA_SYM_PAD_PKCS7), 0, CBC_LENGTH_REASON, "LaCbc::finishDecrypt", CBC_FILE},
        {std::make_unique<LaCbc>(LA_BC_AES, LA_SYM_PAD_PKCS7), 31, CBC_LENGTH_REASON, "LaCbc::finishDecrypt", CBC_FILE},
        {std::make_unique<LaCbc>(LA_BC_AES, LA_SYM_PAD_NONE), 5, CBC_LENGTH_REASON, "LaCbc::finishDecrypt", CBC_FILE},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(std::string(c.function) + " " + std::to_string(c.octets));
        setKey(*c.mode, key);
        const Bytes in(c.octets, 0x33);
        Bytes out(64);
        init(*c.mode, DECRYPT, iv);
        // step takes any length, since more input could follow. Only finish knows that the message
        // has ended, so the refusal belongs there.
        c.mode->step(in.data(), c.octets, out.data());
        const std::string text = thrownText<LaEncryptionDecryptionException>([&] { c.mode->finish(out.data()); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaEncryptionDecryptionException", c.reason, c.function, c.file));
    }
}

TEST(LaEcbCbc, WrongPaddingIsRefusedAtFinish) {
    const Bytes key(16, 0x42);
    const Bytes iv(16, 0x24);
    // Encrypts the chosen last block as it stands, so that the padded object meets exactly these
    // octets after decryption.
    LaCbc raw(LA_BC_AES, LA_SYM_PAD_NONE);
    LaCbc padded(LA_BC_AES, LA_SYM_PAD_PKCS7);
    setKey(raw, key);
    setKey(padded, key);
    // Three ways to be wrong: a count of 3 over the octets dd 02 03, which are not all 3; a count
    // of 255; and a count of 0x11 = 17, just one more than the block, although all octets agree.
    for (const char *last : {"00112233445566778899aabbccdd0203", "000000000000000000000000000000ff",
                             "11111111111111111111111111111111"}) {
        SCOPED_TRACE(last);
        const Bytes c = run(raw, ENCRYPT, iv, fromHex(last));
        const std::string text =
            thrownText<LaEncryptionDecryptionException>([&] { run(padded, DECRYPT, iv, c); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaEncryptionDecryptionException", "Niewłaściwe dopełnienie.",
                               "laSymEncUnpad", "libalispp/lasym/lasymenc.cpp"));
    }
    // A last octet 0 counts as no padding (laSymEncUnpad): the block is data.
    const Bytes zeroEnd = fromHex("00112233445566778899aabbccddee00");
    EXPECT_EQ(run(padded, DECRYPT, iv, run(raw, ENCRYPT, iv, zeroEnd)), zeroEnd);
}

TEST(LaEcbCbc, OtherPaddingMethodsThroughTheModes) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bytes key = rng.bytes(16);
    const Bytes iv = rng.bytes(16);
    for (int padding : {LA_SYM_PAD_ISO7816, LA_SYM_PAD_ONE_ZEROS}) {
        // Lengths around the block ends, where padding either fits into the last block or needs a
        // new one.
        for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 47u}) {
            SCOPED_TRACE(std::to_string(padding) + " / " + std::to_string(length));
            const Bytes plain = rng.bytes(length);
            LaCbc cbc(LA_BC_AES, padding);
            LaEcb ecb(LA_BC_AES, padding);
            setKey(cbc, key);
            setKey(ecb, key);
            const Bytes c = run(cbc, ENCRYPT, iv, plain);
            // Both methods add at least one octet, so 15 octets give 16 while 16 octets give 32.
            EXPECT_EQ(c.size(), (length / 16 + 1) * 16);
            EXPECT_EQ(run(cbc, DECRYPT, iv, c), plain);
            EXPECT_EQ(run(ecb, DECRYPT, {}, run(ecb, ENCRYPT, {}, plain)), plain);
        }
    }
    // ISO 10126 strips (random padding, count in the last octet) but does not pad.
    LaCbc raw(LA_BC_AES, LA_SYM_PAD_NONE);
    LaCbc iso10126(LA_BC_AES, LA_SYM_PAD_ISO10126);
    setKey(raw, key);
    setKey(iso10126, key);
    // The last octet, 04, counts the padding with itself included, so 0d 9a 7f 04 is removed and
    // 12 octets remain. The other three need not repeat the count as they would under PKCS#7.
    const Bytes withRandomPadding = fromHex("0102030405060708090a0b0c0d9a7f04");
    EXPECT_EQ(toHex(run(iso10126, DECRYPT, iv, run(raw, ENCRYPT, iv, withRandomPadding))),
              "0102030405060708090a0b0c");
    init(iso10126, ENCRYPT, iv);
    Bytes out(16);
    const std::string text = thrownText<LaLibNotImplementedException>([&] { iso10126.finish(out.data()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException",
                           "Wycofany algorytm ISO10126 jest wspierany tylko dla operacji deszyfrowania.",
                           "laSymEncPad", "libalispp/lasym/lasymenc.cpp"));
    // The refused finish has closed the session, so even an empty step fails. The two pointers are
    // a block apart, which keeps the overlap rule out of the result.
    EXPECT_THROW(iso10126.step(out.data(), 0, out.data() + 16), LaFsmException);
}

TEST(LaEcbCbc, UnknownPaddingMethodFailsWhenUsed) {
    const Bytes key(16, 0x42);
    const Bytes iv(16, 0x24);
    // Neither the constructor nor setKey objects to the number 11. The method is looked at only
    // when finish has to pad or strip.
    LaCbc cbc(LA_BC_AES, 11);
    setKey(cbc, key);
    Bytes out(32);
    init(cbc, ENCRYPT, iv);
    std::string text = thrownText<LaLibNotImplementedException>([&] { cbc.finish(out.data()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Nieznany algorytm.", "laSymEncPad",
                           "libalispp/lasym/lasymenc.cpp"));
    const Bytes block(16, 0x01);
    init(cbc, DECRYPT, iv);
    // The only block is held back for finish, so the unknown method is not reached here.
    EXPECT_EQ(cbc.step(block.data(), 16, out.data()), 0u);
    text = thrownText<LaLibNotImplementedException>([&] { cbc.finish(out.data()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Nieznany algorytm.", "laSymEncUnpad",
                           "libalispp/lasym/lasymenc.cpp"));
}

TEST(LaEcbCbc, OverlapRule) {
    const Bytes key(16, 0x42);
    const Bytes iv(16, 0x24);
    LaEcb ecb(LA_BC_AES, LA_SYM_PAD_PKCS7);
    LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
    struct Case {
        LaSymEnc *mode;
        const char *function, *file;
    } const cases[] = {{&ecb, "LaEcb::step", ECB_FILE}, {&cbc, "LaCbc::step", CBC_FILE}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        setKey(*c.mode, key);
        init(*c.mode, ENCRYPT, iv);
        Bytes buf(128, 0x11);
        // The input starts 32 octets into the buffer, which leaves room for outputs on both sides
        // of it.
        LaOctet *in = buf.data() + 32;
        // Each refused step must leave the session open, since the accepted calls further down run
        // without another init.
        auto expectOverlap = [&](const LaOctet *input, unsigned int n, LaOctet *output) {
            const std::string text = thrownText<LaBufferOverlapException>([&] { c.mode->step(input, n, output); });
            EXPECT_TRUE(isSiteText(text.c_str(), "LaBufferOverlapException", "Nachodzące na siebie bufory.",
                                   c.function, c.file));
        };
        expectOverlap(in, 16, in);            // in place
        expectOverlap(in, 16, in + 15);       // output inside the input
        expectOverlap(in, 16, in - 15);       // output less than a block before
        expectOverlap(in, 0, in - 1);         // checked before the empty-input shortcut
        // With no input, an output at the same address or a block before it is accepted, while the
        // address one octet before was refused just above.
        EXPECT_EQ(c.mode->step(in, 0, in), 0u);
        EXPECT_EQ(c.mode->step(in, 0, in - 16), 0u);
        // The 16 octets written end at in - 1, so the input itself is not touched.
        EXPECT_EQ(c.mode->step(in, 16, in - 16), 16u);  // a full block before is accepted
        EXPECT_EQ(c.mode->step(in, 16, in + 16), 16u);  // right after the input
    }
}

// Output that trails the input in one buffer by at least a block, with input
// cut anywhere, gives what separate buffers give.
TEST(LaEcbCbc, OutputTrailingTheInputInOneBuffer) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Only the factories of the list are used and OpenSSL is not called, so every cipher takes
    // part whatever that library offers.
    for (const ModeCase &mc : oracleCases()) {
        SCOPED_TRACE(mc.name);
        for (int iteration = 0; iteration < 20; ++iteration) {
            auto mode = mc.make(LA_SYM_PAD_PKCS7);
            setKey(*mode, randomKey(rng, mc.keyOctets));
            const unsigned int b = mode->getBlockOctets();
            const Bytes iv = rng.bytes(b);
            const Bytes plain = rng.bytes(rng.uniform(0, 200));
            const Bytes expectedCipher = run(*mode, ENCRYPT, iv, plain);
            for (int direction : {ENCRYPT, DECRYPT}) {
                const Bytes &in = direction == ENCRYPT ? plain : expectedCipher;
                const Bytes &expected = direction == ENCRYPT ? expectedCipher : plain;
                // A draw of 0 gives a gap of exactly one block, the smallest lead that step
                // accepts.
                const std::size_t gap = b + rng.uniform(0, 2 * b);
                Bytes buf(gap + in.size() + b);
                std::memcpy(buf.data() + gap, in.data(), in.size());
                const std::vector<std::size_t> cuts = rng.splitPoints(in.size(), 6);
                init(*mode, direction, iv);
                std::size_t written = 0;
                for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
                    // The octets written so far never exceed the octets taken in, so the output
                    // starts at least gap, and thus a block, before the input. When a piece is
                    // longer than that distance, the writes run over input from the same step,
                    // which must have been read by then.
                    written += mode->step(buf.data() + gap + cuts[i], static_cast<unsigned int>(cuts[i + 1] - cuts[i]),
                                          buf.data() + written);
                }
                written += mode->finish(buf.data() + written);
                ASSERT_EQ(Bytes(buf.begin(), buf.begin() + written), expected)
                    << "direction " << direction << " gap " << gap;
            }
        }
    }
}

TEST(LaCbc, InitIvLength) {
    LaCbc cbc;
    setKey(cbc, Bytes(16, 0x42));
    // 21 octets: a 16-octet IV and five more.
    const Bytes iv = fromHex("000102030405060708090a0b0c0d0e0f1011121314");
    try {
        cbc.init(ENCRYPT, iv.data(), 8);
        FAIL() << "8-octet IV accepted";
    } catch (const LaBadKeyLengthException &e) {
        // The catch clause would also take a derived class, so the exact type is compared.
        EXPECT_EQ(typeid(e), typeid(LaBadKeyLengthException));
        EXPECT_TRUE(isSiteText(e.what(), "LaBadKeyLengthException", "Zła długość wektora początkowego.",
                               "LaCbc::init", CBC_FILE));
        EXPECT_STREQ(e.getDetails(),
                     "OCTETS: 0x00000008\nMIN_OCTETS: 0x00000010\nMAX_OCTETS: 0x00000010\nSTEP_OCTETS: 0x00000000\n");
    }
    // Octets past the first block are ignored.
    const Bytes plain(16, 0x5c);
    Bytes a(32), b(32);
    // Gives the surplus octets along; the second pass gives length 16. Both ciphertexts must agree
    // in full, the padding block included.
    cbc.init(ENCRYPT, iv.data(), 21);
    cbc.step(plain.data(), 16, a.data());
    cbc.finish(a.data() + 16);
    cbc.init(ENCRYPT, iv.data(), 16);
    cbc.step(plain.data(), 16, b.data());
    cbc.finish(b.data() + 16);
    EXPECT_EQ(a, b);
}

TEST(LaEcb, IvIsIgnored) {
    LaEcb ecb(LA_BC_AES, LA_SYM_PAD_PKCS7);
    setKey(ecb, Bytes(16, 0x42));
    const Bytes plain(20, 0x5c);
    // Three octets would be too short an IV for CBC. ECB accepts them and gives the same result as
    // with no IV.
    EXPECT_EQ(run(ecb, ENCRYPT, Bytes(3, 1), plain), run(ecb, ENCRYPT, {}, plain));
}

TEST(LaEcbCbc, CallsOutOfOrder) {
    const Bytes key(16, 0x42);
    const Bytes iv(16, 0x24);
    struct Case {
        std::unique_ptr<LaSymEnc> mode;
        // The names that each mode reports for its calls. keyReason is separate because the two
        // classes word the missing key differently.
        const char *init, *keyReason, *step, *finish, *file;
    } cases[] = {
        {std::make_unique<LaEcb>(LA_BC_AES, LA_SYM_PAD_PKCS7), "LaEcb::init", "Nie wprowadzono klucza.",
         "LaEcb::step", "LaEcb::finish", ECB_FILE},
        {std::make_unique<LaCbc>(), "LaCbc::init", "Nie wprowadzony klucz.", "LaCbc::step", "LaCbc::finish",
         CBC_FILE},
    };
    for (Case &c : cases) {
        SCOPED_TRACE(c.init);
        LaSymEnc &mode = *c.mode;
        Bytes in(16, 0x01), out(64);
        // The same exception and reason are expected wherever no session is open; only the
        // reported function changes with the call.
        auto expectFsm = [&](const std::function<void()> &f, const char *function) {
            const std::string text = thrownText<LaFsmException>(f);
            EXPECT_TRUE(isSiteText(text.c_str(), "LaFsmException", "Nie rozpoczęta sesja.", function, c.file));
        };
        const std::string text = thrownText<LaNotInitException>([&] { init(mode, ENCRYPT, iv); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", c.keyReason, c.init, c.file));
        expectFsm([&] { mode.step(in.data(), 16, out.data()); }, c.step);
        expectFsm([&] { mode.finish(out.data()); }, c.finish);

        setKey(mode, key);
        // Repeats the two refusals with a key in place: a key alone does not open a session.
        expectFsm([&] { mode.step(in.data(), 16, out.data()); }, c.step);
        expectFsm([&] { mode.finish(out.data()); }, c.finish);

        init(mode, ENCRYPT, iv);
        mode.step(in.data(), 5, out.data());
        // Five octets are padded to one block. This regular finish also closes the session, so the
        // next finish and step are refused.
        EXPECT_EQ(mode.finish(out.data()), 16u);
        expectFsm([&] { mode.finish(out.data()); }, c.finish);
        expectFsm([&] { mode.step(in.data(), 16, out.data()); }, c.step);

        // setKey and setPadding end a session; init restarts one from scratch.
        init(mode, ENCRYPT, iv);
        mode.step(in.data(), 5, out.data());
        // Even the same key again ends the session and drops the five buffered octets.
        setKey(mode, key);
        expectFsm([&] { mode.step(in.data(), 16, out.data()); }, c.step);
        init(mode, ENCRYPT, iv);
        mode.step(in.data(), 5, out.data());
        // setPadding is reached through LaBcEnc, so the reference is cast to that type first.
        // Setting a method ends the session just as setKey does.
        static_cast<LaBcEnc &>(mode).setPadding(LA_SYM_PAD_PKCS7);
        expectFsm([&] { mode.finish(out.data()); }, c.finish);
        init(mode, ENCRYPT, iv);
        mode.step(in.data(), 5, out.data());
        // init needs no finish before it. The counts below are those of a new 16-octet message:
        // one block from step and one block of padding from finish.
        init(mode, ENCRYPT, iv);
        EXPECT_EQ(mode.step(in.data(), 16, out.data()), 16u);
        EXPECT_EQ(mode.finish(out.data() + 16), 16u);
    }
}

TEST(LaEcbCbc, AnyNonZeroDirectionDecrypts) {
    LaCbc cbc;
    setKey(cbc, Bytes(16, 0x42));
    const Bytes iv(16, 0x24);
    const Bytes plain = fromHex("0102030405");
    const Bytes c = run(cbc, ENCRYPT, iv, plain);
    // -7 and 5 both decrypt, so the direction is tested for being zero and not for its sign or the
    // value 1.
    EXPECT_EQ(run(cbc, -7, iv, c), plain);
    EXPECT_EQ(run(cbc, 5, iv, c), plain);
}

TEST(LaEcbCbc, ProcessIsInitStepFinish) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
    const Bytes key = rng.bytes(32), iv = rng.bytes(16), plain = rng.bytes(45);
    setKey(cbc, key);
    Bytes out(64);
    // Returns the total of step and finish: 45 octets and 3 of padding make 48. The output buffer
    // must have room for the padding.
    const unsigned int n = cbc.process(ENCRYPT, iv.data(), 16, plain.data(), 45, out.data());
    ASSERT_EQ(n, 48u);
    out.resize(n);
    EXPECT_EQ(out, orvalis::test::cipher("AES-256-CBC", key, iv, plain, true, true));
    Bytes back(64);
    EXPECT_EQ(cbc.process(DECRYPT, iv.data(), 16, out.data(), n, back.data()), 45u);
    back.resize(45);
    EXPECT_EQ(back, plain);
}

TEST(LaEcbCbc, Descriptions) {
    // ECB over DES and CBC with its default cipher show what comes from where: block and key
    // lengths follow the cipher, while identifier, name and object identifier belong to the mode.
    LaEcb ecb(LaDes(), LA_SYM_PAD_PKCS7);
    LaCbc cbc;
    EXPECT_EQ(ecb.getId(), 2u);
    EXPECT_STREQ(ecb.getName(), "ECB");
    EXPECT_EQ(ecb.getBlockOctets(), 8u);
    EXPECT_EQ(ecb.getIvOctets(), 0u);
    EXPECT_EQ(ecb.getMinKeyOctets(), 8u);
    EXPECT_EQ(ecb.getMaxKeyOctets(), 8u);
    EXPECT_EQ(ecb.getStepKeyOctets(), 0u);
    // Tag 06, length 05 and five content octets make 7. The arc 10116 is encoded as cf 04, since
    // 79 * 128 + 4 = 10116.
    EXPECT_EQ(toHex(ecb.getOidDer(), 7), "060528cf040001");
    const std::uint32_t *arcs = ecb.getOidArcs();
    // The leading 5 counts the arcs, hence six numbers in all.
    EXPECT_EQ(std::vector<std::uint32_t>(arcs, arcs + 6), (std::vector<std::uint32_t>{5, 1, 0, 10116, 0, 1}));

    EXPECT_EQ(cbc.getId(), 0u);
    EXPECT_STREQ(cbc.getName(), "CBC");
    EXPECT_EQ(cbc.getBlockOctets(), 16u);
    EXPECT_EQ(cbc.getIvOctets(), 16u);
    EXPECT_EQ(cbc.getMinKeyOctets(), 16u);
    EXPECT_EQ(cbc.getMaxKeyOctets(), 32u);
    EXPECT_EQ(cbc.getStepKeyOctets(), 8u);
    EXPECT_EQ(toHex(cbc.getOidDer(), 7), "060528cf040002");
    arcs = cbc.getOidArcs();
    EXPECT_EQ(std::vector<std::uint32_t>(arcs, arcs + 6), (std::vector<std::uint32_t>{5, 1, 0, 10116, 0, 2}));
}

TEST(LaEcbCbc, KeyLengthErrorsComeFromTheCipher) {
    LaCbc cbc;
    const Bytes key(20, 1);
    EXPECT_THROW(cbc.setKey(key.data(), 20), LaBadKeyLengthException);
    // Still without key.
    EXPECT_THROW(init(cbc, ENCRYPT, Bytes(16)), LaNotInitException);
}

TEST(LaEcbCbc, ClonesNeedKeyAndInit) {
    const Bytes key(16, 0x42), iv(16, 0x24), plain(40, 0x77);
    LaCbc cbc;
    LaEcb ecb(LA_BC_AES, LA_SYM_PAD_PKCS7);
    for (LaSymEnc *mode : {static_cast<LaSymEnc *>(&cbc), static_cast<LaSymEnc *>(&ecb)}) {
        SCOPED_TRACE(mode->getName());
        setKey(*mode, key);
        init(*mode, ENCRYPT, iv);
        // The clone is made while the original has both a key and an open session, and it receives
        // neither. step then fails for want of a session and init for want of a key.
        std::unique_ptr<LaSymEnc> clone(mode->clone());
        EXPECT_EQ(clone->getId(), mode->getId());
        EXPECT_EQ(clone->getBlockOctets(), mode->getBlockOctets());
        Bytes out(64);
        EXPECT_THROW(clone->step(plain.data(), 16, out.data()), LaFsmException);
        EXPECT_THROW(init(*clone, ENCRYPT, iv), LaNotInitException);
        setKey(*clone, key);
        // Once the clone has its own key, both produce the same ciphertext. run calls init, which
        // also replaces the session still open in the original.
        EXPECT_EQ(run(*clone, ENCRYPT, iv, plain), run(*mode, ENCRYPT, iv, plain));
    }
}

TEST(LaEcbCbc, ModesHoldACloneOfTheCipher) {
    // A keyed LaDes clone carries its key into the mode; the mode still
    // needs its own setKey before init.
    LaDes des;
    const Bytes key = fromHex("133457799bbcdff1");
    des.setKey(key.data(), 8, LA_EXPAND_BOTH);
    LaEcb ecb(des, LA_SYM_PAD_NONE);
    // The mode keeps its own record of whether setKey was called and does not ask the cipher.
    // SetCipher below shows the opposite case, a mode marked as keyed around a cipher without a
    // key.
    EXPECT_THROW(init(ecb, ENCRYPT, {}), LaNotInitException);
    setKey(ecb, key);
    EXPECT_EQ(toHex(run(ecb, ENCRYPT, {}, fromHex("0123456789abcdef"))), "85e813540f0ab405");
    // Re-keying the original changes nothing in the mode.
    des.setKey(fromHex("0123456789abcdef").data(), 8, LA_EXPAND_BOTH);
    EXPECT_EQ(toHex(run(ecb, ENCRYPT, {}, fromHex("0123456789abcdef"))), "85e813540f0ab405");
}

TEST(LaEcbCbc, SetCipher) {
    const Bytes iv(16, 0x24);
    const Bytes plain = fromHex("0123456789abcdef0123");
    LaCbc cbc;
    setKey(cbc, Bytes(16, 0x42));
    Bytes out(64);

    // An unknown identifier leaves the cipher as it was.
    const Bytes before = run(cbc, ENCRYPT, iv, plain);
    const std::string text = thrownText<LaLibNotImplementedException>([&] { cbc.setCipher(99); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Nieznany identyfikator.",
                           "laBcCreateObject", "libalispp/lasym/labc.cpp"));
    EXPECT_EQ(run(cbc, ENCRYPT, iv, plain), before);

    // A new cipher by identifier has no key: the mode's key set flag stays,
    // and the first block operation throws from the cipher.
    init(cbc, ENCRYPT, iv);
    cbc.setCipher(LA_BC_AES);
    EXPECT_THROW(cbc.step(plain.data(), 10, out.data()), LaFsmException);  // the session ended
    init(cbc, ENCRYPT, iv);
    // 10 octets only fill the buffer, so the cipher is not called yet. finish has to encrypt the
    // padded block and meets the missing key.
    EXPECT_EQ(cbc.step(plain.data(), 10, out.data()), 0u);
    std::string noKey = thrownText<LaNotInitException>([&] { cbc.finish(out.data()); });
    EXPECT_TRUE(isSiteText(noKey.c_str(), "LaNotInitException", "Nie wprowadzony klucz.", "LaBc::encryptBlock",
                           "libalispp/lasym/labc.cpp"));
    init(cbc, DECRYPT, iv);
    // Decryption reaches the cipher already in step: of the two blocks given, the first can be
    // released at once. Input and output lie 32 octets apart, so the overlap rule does not
    // interfere.
    noKey = thrownText<LaNotInitException>([&] { cbc.step(out.data() + 32, 32, out.data()); });
    EXPECT_TRUE(isSiteText(noKey.c_str(), "LaNotInitException", "Nie wprowadzony klucz.", "LaBc::decryptBlock",
                           "libalispp/lasym/labc.cpp"));

    // A cipher of another block length resizes the buffers.
    LaDes des;
    des.setKey(fromHex("0123456789abcdef").data(), 8, LA_EXPAND_BOTH);
    // The copy brings the key of the DES object with it, and the mode still counts as keyed from
    // its first setKey. That is why the run below works without a new one.
    cbc.setCipher(des);
    EXPECT_EQ(cbc.getBlockOctets(), 8u);
    EXPECT_EQ(cbc.getIvOctets(), 8u);
    const Bytes desIv = fromHex("1234567890abcdef");
    const Bytes fips81 = fromHex("4e6f77206973207468652074696d6520666f7220616c6c20");
    cbc.setPadding(LA_SYM_PAD_NONE);
    // Pieces of 3, 8 and 13 octets cross the 8-octet blocks, so buffers still sized for AES would
    // show here.
    EXPECT_EQ(toHex(run(cbc, ENCRYPT, desIv, fips81, {0, 3, 11, 24})),
              "e5c7cdde872bf27c43e934008c389c0f683788499a7c05f6");
    LaEcb ecb(LA_BC_AES, LA_SYM_PAD_PKCS7);
    ecb.setCipher(des);
    // This mode has had no setKey so far, so it needs one even though the cipher it copied is
    // keyed.
    setKey(ecb, fromHex("0123456789abcdef"));
    // The 24 octets fill three blocks, and PKCS#7 adds a fourth of eight octets with value 8. The
    // first three blocks are the known answer for DES in ECB mode.
    EXPECT_EQ(toHex(run(ecb, ENCRYPT, {}, fips81)), "3fa40e8a984d48156a271787ab8883f9893d51ec4b563b53086f9a1d74c94d4e");

    // And up to Rijndael's 32-octet block.
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The argument 8 yields a 32-octet block, twice that of AES, so the buffers have to grow this
    // time.
    LaRijndael wide(8);
    cbc.setCipher(wide);
    cbc.setPadding(LA_SYM_PAD_PKCS7);
    setKey(cbc, rng.bytes(32));
    EXPECT_EQ(cbc.getBlockOctets(), 32u);
    const Bytes wideIv = rng.bytes(32), message = rng.bytes(100);
    const Bytes c = run(cbc, ENCRYPT, wideIv, message, rng.splitPoints(100, 5));
    // 100 octets take four blocks of 32, with 28 octets of padding.
    EXPECT_EQ(c.size(), 128u);
    EXPECT_EQ(run(cbc, DECRYPT, wideIv, c, rng.splitPoints(128, 5)), message);
}

TEST(LaEcbCbc, EveryCipherIdentifier) {
    // Indexed by identifier less one, so the order must follow the numbering of the ciphers.
    const unsigned int blocks[] = {16, 16, 8, 8, 8, 8, 8};
    for (unsigned int id = LA_BC_AES; id <= LA_BC_RC2; ++id) {
        LaEcb ecb(static_cast<int>(id), LA_SYM_PAD_PKCS7);
        LaCbc cbc(static_cast<int>(id), LA_SYM_PAD_PKCS7);
        EXPECT_EQ(ecb.getBlockOctets(), blocks[id - 1]) << id;
        EXPECT_EQ(cbc.getIvOctets(), blocks[id - 1]) << id;
        // Going through AES first makes the second setCipher switch the block length back, for
        // example from 16 to 8 octets, instead of setting what is already there.
        cbc.setCipher(static_cast<int>(LA_BC_AES));
        cbc.setCipher(static_cast<int>(id));
        EXPECT_EQ(cbc.getBlockOctets(), blocks[id - 1]) << id;
    }
    // 0 and 8 lie just outside the range of identifiers, and the constructors already refuse them.
    EXPECT_THROW(LaCbc(0, LA_SYM_PAD_PKCS7), LaLibNotImplementedException);
    EXPECT_THROW(LaEcb(8, LA_SYM_PAD_PKCS7), LaLibNotImplementedException);
}

// OpenSSL as oracle: random keys, IVs, lengths and cuts across init / step /
// finish, both directions, with and without padding.
TEST(LaEcbCbc, AgreeWithOpenSsl) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ModeCase &mc : oracleCases()) {
        SCOPED_TRACE(mc.name);
        if (!orvalis::test::opensslHas(mc.openssl)) {
            std::printf("skipping %s: not in this OpenSSL (legacy provider)\n", mc.name);
            continue;
        }
        for (int iteration = 0; iteration < 60; ++iteration) {
            // Every third iteration, 2, 5, 8 and so on, runs without padding, which makes 20 of
            // the 60.
            const bool padded = iteration % 3 != 2;
            auto mode = mc.make(padded ? LA_SYM_PAD_PKCS7 : LA_SYM_PAD_NONE);
            const unsigned int b = mode->getBlockOctets();
            const Bytes key = randomKey(rng, mc.keyOctets);
            const Bytes iv = mc.cbc ? rng.bytes(b) : Bytes();
            std::size_t length = rng.uniform(0, 300);
            // Without padding only whole blocks can be finished, so 45 octets with b = 16 become
            // 45 - 13 = 32.
            if (!padded) length -= length % b;
            const Bytes plain = rng.bytes(length);
            setKey(*mode, key);
            // RC2 is the only name in the list that starts with R. Its effective key length is a
            // parameter separate from the number of key octets, so the oracle is told 8 * 16 = 128
            // bits. The other ciphers pass 0.
            const int rc2Bits = mc.openssl[0] == 'R' ? static_cast<int>(8 * mc.keyOctets) : 0;
            const Bytes expected = orvalis::test::cipher(mc.openssl, key, iv, plain, true, padded, rc2Bits);
            const Bytes c = run(*mode, ENCRYPT, iv, plain, rng.splitPoints(plain.size(), 8));
            ASSERT_EQ(toHex(c), toHex(expected)) << "length " << length;
            // Decryption gets cuts of its own, so the two directions are split at unrelated
            // places.
            ASSERT_EQ(run(*mode, DECRYPT, iv, c, rng.splitPoints(c.size(), 8)), plain) << "length " << length;
        }
    }
}

// Wycheproof AES-CBC with PKCS#5 padding: every valid case decrypts (and
// encrypts) to its values; every invalid one is refused, except where the
// stripping rule accepts a last octet 0 as "no padding".
TEST(LaCbc, WycheproofAesCbcPkcs5) {
    const auto file =
        orvalis::test::loadWycheproof(orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/aes_cbc_pkcs5_test.json"));
    // The three counters separate the possible outcomes: a correct round trip, a refusal, and an
    // invalid case that the last-octet rule lets through.
    int valid = 0, refused = 0, zeroLastOctet = 0;
    for (const auto &group : file.groups) {
        for (const auto &t : group.tests) {
            SCOPED_TRACE(orvalis::test::describe(t));
            const Bytes key = t.hex("key"), iv = t.hex("iv"), msg = t.hex("msg"), ct = t.hex("ct");
            LaCbc cbc(LA_BC_AES, LA_SYM_PAD_PKCS7);
            setKey(cbc, key);
            if (t.result == "valid") {
                EXPECT_EQ(toHex(run(cbc, ENCRYPT, iv, msg)), toHex(ct));
                EXPECT_EQ(toHex(run(cbc, DECRYPT, iv, ct)), toHex(msg));
                ++valid;
                continue;
            }
            ASSERT_EQ(t.result, "invalid");
            // Both outcomes are possible for an invalid case. A refusal is counted in the handler,
            // and an accepted message has to be explained by the checks that follow.
            try {
                const Bytes out = run(cbc, DECRYPT, iv, ct);
                // Accepted only by the rule "last octet 0 returns the whole block".
                LaCbc raw(LA_BC_AES, LA_SYM_PAD_NONE);
                setKey(raw, key);
                // Decrypts once more without stripping, which makes the last octet visible.
                const Bytes plain = run(raw, DECRYPT, iv, ct);
                ASSERT_FALSE(plain.empty());
                EXPECT_EQ(plain.back(), 0) << "invalid padding accepted";
                // Equality shows that the padded object removed nothing and returned the whole
                // plaintext.
                EXPECT_EQ(out, plain);
                ++zeroLastOctet;
            } catch (const LaEncryptionDecryptionException &) {
                ++refused;
            }
        }
    }
    // The loop would also pass on a file with no cases, so at least one case of each kind must
    // have been met.
    EXPECT_GT(valid, 0);
    EXPECT_GT(refused, 0);
    std::printf("valid %d, refused %d, accepted by the last-octet-0 rule %d\n", valid, refused, zeroLastOctet);
}
