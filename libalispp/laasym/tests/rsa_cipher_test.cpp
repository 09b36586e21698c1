/*
 * Checks RSA encryption and decryption, raw, with PKCS#1 v1.5 padding and with OAEP, against
 * OpenSSL, Wycheproof cases and big-number arithmetic. A cipher is given a public key to encrypt
 * or a private key to decrypt, and the return value of the operation is the length of the result.
 * The raw cipher also serves as a tool: it exposes the padded block that v1.5 encryption builds,
 * and it encrypts hand-made blocks that v1.5 decryption must judge. Failures are compared by
 * exception text, and several tests also check that the output buffer stayed untouched.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "laasym/larsacipher.h"
#include "laasym/larsacipherpkcsoaep.h"
#include "laasym/larsacipherpkcsv15.h"
#include "labasic/laexception.h"
#include "rsa_testing.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/random_data.h"

using namespace rsatest;

namespace {

// The message is copied first because encrypt takes a non-const pointer. getMaxCipherTextOctets
// throws without a key, so a key must have been set before.
Bytes encryptWith(const LaAsymCipher &c, const Bytes &m) {
    Bytes out(c.getMaxCipherTextOctets());
    Bytes in = m;
    out.resize(c.encrypt(in.data(), len32(in), out.data(), len32(out)));
    return out;
}

// The default room of 256 octets fits a 2048-bit modulus, the largest result of a raw decryption.
// The vector is cut to the returned length, which is 0 for an empty message.
Bytes decryptWith(const LaAsymCipher &c, const Bytes &ct, unsigned int room = 256) {
    Bytes out(room);
    out.resize(c.decrypt(ct.data(), len32(ct), out.data(), room));
    return out;
}

// EM = 00 || body, raw-encrypted: a block of our own choosing for the padding checks.
Bytes rawBlock(const KeyPair &k, const Bytes &body) {
    // A body of 255 octets is a number with one octet less than the modulus, so its leading 00 is
    // implied. A body of 256 octets is taken as it stands and must be below n.
    LaRsaCipher raw;
    raw.setPublicKey(&k.pub);
    return encryptWith(raw, body);
}

const char *kDecryptV15Function =
    "unsigned int LaRsaCipherPkcsV15::decrypt(LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText, "
    "unsigned int plainTextLen) const";

}  // namespace

// Every valid case decrypts to its message; every invalid one is refused.
TEST(RsaCipherWycheproof, Pkcs1Decrypt) {
    // Decryption needs no randomness, so the cipher is made without a generator.
    checkWycheproofDecryption(
        "wycheproof/rsa_pkcs1_2048_test.json", [] { return LaRsaCipherPkcsV15(nullptr); },
        [](const LaRsaCipherPkcsV15 &cipher, const auto &t) { return decryptWith(cipher, t.hex("ct")); });
}

TEST(RsaCipherPkcsV15, OpenSslPeer) {
    const KeyPair &k = key2048();
    TestRbg rbg(21);
    orvalis::test::TestRandom rng;
    // Messages are random, so the seed is attached to failures to make a run repeatable.
    SCOPED_TRACE(rng.seedText());
    LaRsaCipherPkcsV15 enc(&rbg), dec(nullptr);
    enc.setPublicKey(&k.pub);
    dec.setPrivateKey(&k.priv);
    // 245 is the longest message for 256 octets of modulus, 256 - 11, and 0 is the shortest. Both
    // directions are tested, so an error shared by our own encrypt and decrypt cannot hide.
    for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{32}, std::size_t{200}, std::size_t{245}}) {
        const Bytes m = rng.bytes(len);
        EXPECT_EQ(k.peer.decrypt(encryptWith(enc, m), kPkcs1), m) << len;
        EXPECT_EQ(decryptWith(dec, k.peer.encrypt(m, kPkcs1)), m) << len;
    }
}

TEST(RsaCipherPkcsV15, SizesAndPadding) {
    const KeyPair &k = key2048();
    TestRbg rbg(22);
    LaRsaCipherPkcsV15 enc(&rbg);
    enc.setPublicKey(&k.pub);
    EXPECT_EQ(enc.getMaxCipherTextOctets(), 256u);
    EXPECT_EQ(enc.getMaxPlainTextOctets(), 245u);
    LaRsaCipher raw;
    raw.setPrivateKey(&k.priv);
    // Raw encryption has no padding, so the message may take the full modulus length, as long as
    // its value is below n.
    EXPECT_EQ(raw.getMaxPlainTextOctets(), 256u);

    // A 32-octet message gets 221 non-zero padding octets.
    const Bytes msg(32, 0x00);
    // Raw decryption returns the whole block, including the leading 00, so the indexes below are
    // positions in the padded block.
    const Bytes em = decryptWith(raw, encryptWith(enc, msg));
    ASSERT_EQ(em.size(), 256u);
    EXPECT_EQ(em[0], 0x00);
    EXPECT_EQ(em[1], 0x02);
    // 256 - 3 - 32 = 221 padding octets occupy indexes 2 to 222, and the separator follows at 223.
    // The padding must contain no zero, since decryption takes the first zero as the end of it.
    for (int i = 2; i < 2 + 221; ++i) ASSERT_NE(em[i], 0) << i;
    EXPECT_EQ(em[223], 0x00);

    // The label is ignored; encrypt and encryptWithLabel build the same block.
    TestRbg r1(5), r2(5);
    // Two generators with the same seed supply the same padding, and only then can two v1.5 cipher
    // texts be compared octet by octet.
    LaRsaCipherPkcsV15 a(&r1), b(&r2);
    a.setPublicKey(&k.pub);
    b.setPublicKey(&k.pub);
    Bytes m = fromHex("1234"), c1(256), c2(256);
    const Bytes label = fromHex("ff");
    a.encrypt(m.data(), 2, c1.data(), 256);
    b.encryptWithLabel(m.data(), 2, label.data(), 1, c2.data(), 256);
    EXPECT_EQ(c1, c2);

    Bytes tooLong(246, 1), out(256);
    // 246 is one octet over the limit. encrypt forwards to encryptWithLabel, so the exception
    // names that function although encrypt was called.
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>([&] { enc.encrypt(tooLong.data(), 246, out.data(), 256); }).c_str(),
        "LaMessageToLongException", "Message you are tryiung encrypt is too long.",
        "unsigned int LaRsaCipherPkcsV15::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const "
        "LaOctet *label, unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const",
        "libalispp/laasym/rsacipherpkcsv15_encrypt.cpp"));
    LaRsaCipherPkcsV15 noRbg(nullptr);
    noRbg.setPublicKey(&k.pub);
    // Two octets pass the length check, so the call gets as far as the missing generator.
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { noRbg.encrypt(m.data(), 2, out.data(), 256); }).c_str(),
        "LaNotInitException", "There is no random bit generator.",
        "unsigned int LaRsaCipherPkcsV15::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const "
        "LaOctet *label, unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const",
        "libalispp/laasym/rsacipherpkcsv15_encrypt.cpp"));
    LaRsaCipherPkcsV15 noKey(&rbg);
    // Without a key the modulus counts as 0 octets, so even two octets are too long and the
    // missing key is not what gets reported.
    EXPECT_THROW(noKey.encrypt(m.data(), 2, out.data(), 256), LaMessageToLongException);  // k = 0 first
}

TEST(RsaCipherPkcsV15, BadBlocksAreWrongSyntax) {
    const KeyPair &k = key2048();
    LaRsaCipherPkcsV15 dec(nullptr);
    dec.setPrivateKey(&k.priv);
    // The filler 0x41 and the padding 0x99 are not zero, so the separator is the one zero after
    // the second octet, placed at index 2 + padOctets. With 7 padding octets it sits at index 9,
    // one too early for the required minimum of 8.
    auto block = [](LaOctet first, LaOctet second, std::size_t padOctets, bool separator) {
        Bytes b(256, 0x41);
        b[0] = first;
        b[1] = second;
        for (std::size_t i = 0; i < padOctets; ++i) b[2 + i] = 0x99;
        if (separator) b[2 + padOctets] = 0x00;
        return b;
    };
    struct Case {
        const char *what;
        Bytes em;
    };
    for (const Case &c : {Case{"7 padding octets", block(0, 2, 7, true)}, Case{"first octet 01", block(1, 2, 8, true)},
                          Case{"second octet 01", block(0, 1, 8, true)}, Case{"no separator", block(0, 2, 8, false)}}) {
        // A block starting with 00 is passed without that octet, the other one in full. The block
        // starting with 01 is still below n, because a 2048-bit modulus has its top bit set.
        const Bytes ct = c.em[0] == 0 ? rawBlock(k, Bytes(c.em.begin() + 1, c.em.end())) : rawBlock(k, c.em);
        Bytes out(256, 0xAA);
        // The four defects give the same exception and text, so a caller cannot learn from it
        // which check failed. Keep it that way when changing the padding check.
        EXPECT_TRUE(isSiteText(thrownText<LaWrongSyntaxException>(
                                   [&] { dec.decrypt(ct.data(), len32(ct), out.data(), 256); })
                                   .c_str(),
                               "LaWrongSyntaxException", "Wrong padding syntax of decrypted message.",
                               kDecryptV15Function, "libalispp/laasym/rsacipherpkcsv15_decrypt.cpp"))
            << c.what;
        // The fill value 0xAA makes a partial write visible: a refused block must leave the
        // caller's buffer as it was.
        EXPECT_EQ(out, Bytes(256, 0xAA)) << c.what;
    }
    // Exactly 8 padding octets: the longest message; the separator last: the empty one.
    Bytes em = block(0, 2, 8, true);
    // 256 - 2 - 8 - 1 = 245 octets of message remain, which equals the maximum that encryption
    // accepts.
    EXPECT_EQ(decryptWith(dec, rawBlock(k, Bytes(em.begin() + 1, em.end()))).size(), 245u);
    Bytes emptyMsg(255, 0x77);
    // Indexes here are those of the body without the leading 00, so body octet 254 is the last
    // octet of the block. 253 padding octets precede it and no message follows.
    emptyMsg[0] = 0x02;
    emptyMsg[254] = 0x00;
    EXPECT_EQ(decryptWith(dec, rawBlock(k, emptyMsg)).size(), 0u);

    TestRbg rbg(1);
    LaRsaCipherPkcsV15 enc(&rbg);
    enc.setPublicKey(&k.pub);
    const Bytes ct = encryptWith(enc, Bytes(10, 3));
    Bytes small(9);
    // The message has 10 octets and the buffer 9. The needed size is the unpadded length, not the
    // 256 octets of the block.
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { dec.decrypt(ct.data(), 256, small.data(), 9); }).c_str(),
        "LaArgumentRangeException", "Buffer for plain text is too short.", kDecryptV15Function,
        "libalispp/laasym/rsacipherpkcsv15_decrypt.cpp"));
}

TEST(RsaCipher, RawLimits) {
    const KeyPair &k = key2048();
    LaRsaCipher enc, dec;
    enc.setPublicKey(&k.pub);
    dec.setPrivateKey(&k.priv);
    const char *encryptFunction =
        "unsigned int LaRsaCipher::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet "
        "*label, unsigned int labelLen,LaOctet *cipherText, unsigned int cipherTextLen) const";
    const char *decryptFunction =
        "unsigned int LaRsaCipher::decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet "
        "*plainText, unsigned int plainTextLen) const";
    Bytes n = k.parts.n, out(256);
    // The length of 256 octets is allowed; it is the value that is refused, since n is not below
    // n.
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>([&] { enc.encrypt(n.data(), 256, out.data(), 256); }).c_str(),
        "LaMessageToLongException", "Message you are trying to encrypt is too long.", encryptFunction,
        "libalispp/laasym/rsacipher_encrypt.cpp"));
    // n - 1 is the largest message. It is -1 modulo n, so with an odd exponent it encrypts to
    // itself.
    Bytes nMinus1 = (Bn(n) - Bn(1)).bytes(256);
    EXPECT_EQ(decryptWith(dec, encryptWith(enc, nMinus1)), nMinus1);
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { enc.encrypt(nMinus1.data(), 256, out.data(), 255); }).c_str(),
        "LaArgumentRangeException", "Buffer for cipher text is too short.", encryptFunction,
        "libalispp/laasym/rsacipher_encrypt.cpp"));

    const Bytes c = encryptWith(enc, fromHex("05"));
    // The added leading zero does not change the number, yet 257 octets are refused: the length is
    // limited independently of the value.
    Bytes longer(257, 0);
    std::copy(c.begin(), c.end(), longer.begin() + 1);
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>([&] { dec.decrypt(longer.data(), 257, out.data(), 256); }).c_str(),
        "LaMessageToLongException", "Message you are trying to decrypt is too long.", decryptFunction,
        "libalispp/laasym/rsacipher_decrypt.cpp"));
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { dec.decrypt(c.data(), 256, out.data(), 255); }).c_str(),
        "LaArgumentRangeException", "Buffer for plain text is too short.", decryptFunction,
        "libalispp/laasym/rsacipher_decrypt.cpp"));
    // A shorter cipher text is a smaller integer: 2 encrypts to 2^e mod n.
    const Bytes two = fromHex("02");
    // The single octet 02 is decrypted as the integer 2, so the expected result is 2^d mod n. Both
    // sides are compared as numbers, which makes leading zeros irrelevant.
    EXPECT_EQ(Bn(decryptWith(dec, two)), orvalis::test::modExp(Bn(two), Bn(k.parts.d), Bn(k.parts.n)));

    // A wrong CRT coefficient gives a wrong result (for a message whose
    // halves differ modulo p): refused, nothing written.
    const Bytes big = encryptWith(enc, nMinus1);
    RsaKeyParts faulty = k.parts;
    // The CRT result is mq + q * (qinv * (mp - mq) mod p), so a coefficient that is one too large
    // matters only if mp and mq differ modulo p. A small message such as 5 has equal halves and
    // would hide it, while n - 1 gives p - 1 and q - 1, whose difference is not 0 modulo p.
    faulty.qinv = (Bn(k.parts.qinv) + Bn(1)).bytes();
    LaRsaPrivateKey faultyKey;
    loadPrivate(faultyKey, faulty);
    dec.setPrivateKey(&faultyKey);
    Bytes untouched(256, 0xAA);
    EXPECT_TRUE(isSiteText(
        thrownText<LaInternalErrorException>([&] { dec.decrypt(big.data(), 256, untouched.data(), 256); }).c_str(),
        "LaInternalErrorException", "The private-key operation gave a result that does not verify.",
        decryptFunction, "libalispp/laasym/rsacipher_decrypt.cpp"));
    EXPECT_EQ(untouched, Bytes(256, 0xAA));
}

// A cipher text not below n is refused by every decryption instead of being
// reduced modulo n: c + n (the residue of a valid c), n itself and k octets
// 0xFF. A 2047-bit modulus leaves room for c + n in k octets whatever c is.
TEST(RsaCipher, CipherTextsNotBelowTheModulusAreRefused) {
    // The pair is made once and kept for the process. 2047 bits still fill 256 octets, and c and n
    // are both below 2^2047, so their sum stays below 2^2048 and fits the same 256 octets.
    static const KeyPair k(2047);
    const Bn n(k.parts.n);
    TestRbg rbg(40);
    LaRsaCipher raw;
    LaRsaCipherPkcsV15 v15(&rbg);
    LaRsaCipherPkcsOaep oaep(&rbg, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    // The entries refer to the ciphers through the base class, so decrypt is dispatched to the
    // scheme's own version.
    const struct {
        const char *name;
        LaRsaCipher &cipher;
    } schemes[] = {{"raw", raw}, {"PKCS#1 v1.5", v15}, {"OAEP", oaep}};
    const Bytes message = fromHex("0102030405060708");
    for (const auto &scheme : schemes) {
        SCOPED_TRACE(scheme.name);
        // One object serves both directions: the private key set after encryption takes the place
        // of the public one.
        scheme.cipher.setPublicKey(&k.pub);
        const Bytes c = encryptWith(scheme.cipher, message);
        scheme.cipher.setPrivateKey(&k.priv);
        const Bytes plain = decryptWith(scheme.cipher, c);
        // The genuine cipher text is decrypted first, so a later refusal can be put down to the
        // size of the number. Raw decryption returns the message behind leading zeros, the padded
        // schemes return it alone, hence the comparison of the last 8 octets.
        ASSERT_EQ(Bytes(plain.end() - static_cast<long>(message.size()), plain.end()), message);
        const struct {
            const char *name;
            Bytes cipherText;
        } inputs[] = {{"c + n", (Bn(c) + n).bytes(256)}, {"n", n.bytes(256)}, {"all 0xFF", Bytes(256, 0xFF)}};
        for (const auto &input : inputs) {
            Bytes out(256, 0xAA);
            // The padded schemes run the raw decryption before looking at the padding, so all
            // three report the same function, and the check against n lives in one place.
            EXPECT_TRUE(isSiteText(thrownText<LaMessageToLongException>([&] {
                                       scheme.cipher.decrypt(input.cipherText.data(), 256, out.data(), 256);
                                   }).c_str(),
                                   "LaMessageToLongException", "Message you are trying to decrypt is too long.",
                                   "unsigned int LaRsaCipher::decrypt(const LaOctet *cipherText, unsigned int "
                                   "cipherTextLen, LaOctet *plainText, unsigned int plainTextLen) const",
                                   "libalispp/laasym/rsacipher_decrypt.cpp"))
                << input.name;
            EXPECT_EQ(out, Bytes(256, 0xAA)) << input.name;
        }
    }
}

TEST(RsaCipher, KeyFailures) {
    const KeyPair &k = key2048();
    LaRsaCipher c;
    LaRsaCipherPkcsV15 v15(nullptr);
    // Asking for the key length without a key gives 0, whereas the two maximum sizes throw.
    EXPECT_EQ(c.getKeyOctets(0), 0u);
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { c.getMaxCipherTextOctets(); }).c_str(),
                           "LaNotInitException", "Neither private nor public key is initialised.",
                           "unsigned int LaRsaCipher::getMaxCipherTextOctets(void) const",
                           "libalispp/laasym/rsacipher_access.cpp"));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { c.getMaxPlainTextOctets(); }).c_str(),
                           "LaNotInitException", "Neither private nor public key is initialised.",
                           "unsigned int LaRsaCipher::getMaxPlainTextOctets(void) const",
                           "libalispp/laasym/rsacipher_access.cpp"));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { v15.getMaxPlainTextOctets(); }).c_str(),
                           "LaNotInitException", "Neither private nor public key is initialised.",
                           "unsigned int LaRsaCipherPkcsV15::getMaxPlainTextOctets(void) const",
                           "libalispp/laasym/larsacipherpkcsv15.cpp"));
    Bytes m = fromHex("01"), out(256);
    // The raw cipher reports the missing key itself, unlike the v1.5 cipher, whose length check
    // comes first.
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { c.encrypt(m.data(), 1, out.data(), 256); }).c_str(), "LaNotInitException",
        "There is no key or it is not initialised.",
        "unsigned int LaRsaCipher::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet "
        "*label, unsigned int labelLen,LaOctet *cipherText, unsigned int cipherTextLen) const",
        "libalispp/laasym/rsacipher_encrypt.cpp"));
    c.setPublicKey(&k.pub);
    // A public key satisfies encryption but not decryption, so the state is refused with a text of
    // its own.
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { c.decrypt(m.data(), 1, out.data(), 256); }).c_str(), "LaNotInitException",
        "There is no private key or it is not ready to decrypt.",
        "unsigned int LaRsaCipher::decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet "
        "*plainText, unsigned int plainTextLen) const",
        "libalispp/laasym/rsacipher_decrypt.cpp"));
    c.setPrivateKey(&k.priv);
    // Setting the private key clears the public one. The returned address is that of the caller's
    // object, so the cipher does not own a copy and the key must live as long as the cipher uses
    // it.
    EXPECT_EQ(c.getPublicKey(), nullptr);
    EXPECT_EQ(c.getPrivateKey(), &k.priv);
}
