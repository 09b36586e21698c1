/*
 * Checks RSA-OAEP encryption and decryption against Wycheproof vectors and against OpenSSL as the
 * peer in both directions. The helpers wrap the pointer-and-length calls of the cipher so that the
 * tests work with octet vectors, and an OpenSSL padding description mirrors the hash, mask hash
 * and label chosen on our side. The remaining tests fix the length limits and the exact exception
 * texts, and build bad blocks with raw RSA to reach the padding check.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "laasym/larsacipher.h"
#include "laasym/larsacipherpkcsoaep.h"
#include "labasic/laexception.h"
#include "rsa_testing.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/random_data.h"

using namespace rsatest;

namespace {

orvalis::test::RsaPadding oaep(const Bytes &label = {}, const char *md = "SHA256", const char *mgf1 = "SHA256") {
    orvalis::test::RsaPadding p;
    p.kind = orvalis::test::RsaPadding::oaep;
    p.md = md;
    p.mgf1Md = mgf1;
    p.oaepLabel = label;
    return p;
}

Bytes encryptWith(const LaRsaCipherPkcsOaep &c, const Bytes &m, const Bytes &label = {}) {
    // The message is copied because encryptWithLabel takes its plain text through a non-const
    // pointer. The output buffer gets the largest cipher text size and is then cut to the returned
    // length.
    Bytes in = m, out(c.getMaxCipherTextOctets());
    // An empty label goes in as a null pointer with length 0, so the cases without a label also
    // exercise the null path.
    out.resize(c.encryptWithLabel(in.data(), len32(in), label.empty() ? nullptr : label.data(), len32(label),
                                  out.data(), len32(out)));
    return out;
}

Bytes decryptWith(const LaRsaCipherPkcsOaep &c, const Bytes &ct, const Bytes &label = {}) {
    // 256 octets equal the 2048-bit modulus, and OAEP plain text is always shorter than the
    // modulus, so this buffer never limits a valid decryption here.
    Bytes out(256);
    out.resize(c.decryptWithLabel(ct.data(), len32(ct), label.empty() ? nullptr : label.data(), len32(label),
                                  out.data(), len32(out)));
    return out;
}

const char *kDecryptFunction =
    "unsigned int LaRsaCipherPkcsOaep::decryptWithLabel(const LaOctet *cipherText, unsigned int cipherTextLen, "
    "const LaOctet *label, unsigned int labelLen, LaOctet *plainText, unsigned int plainTextLen) const";
const char *kEncryptFunction =
    "unsigned int LaRsaCipherPkcsOaep::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const "
    "LaOctet *label, unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const";

}  // namespace

// Every valid case decrypts to its message and every invalid one is
// refused, tcId 27 ("added n to c", still 256 octets) among them.
TEST(RsaOaepWycheproof, Sha256Mgf1Sha256) {
    // The cipher is built without a random bit generator, since only encryption needs a seed. The
    // label of each vector is passed on, because it takes part in the padding check.
    checkWycheproofDecryption(
        "wycheproof/rsa_oaep_2048_sha256_mgf1sha256_test.json",
        [] { return LaRsaCipherPkcsOaep(nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256); },
        [](const LaRsaCipherPkcsOaep &cipher, const auto &t) { return decryptWith(cipher, t.hex("ct"), t.hex("label")); });
}

TEST(RsaOaep, OpenSslPeerWithLabels) {
    const KeyPair &k = key2048();
    TestRbg rbg(31);
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    LaRsaCipherPkcsOaep enc(&rbg, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    LaRsaCipherPkcsOaep dec(nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    enc.setPublicKey(&k.pub);
    dec.setPrivateKey(&k.priv);
    // OAEP spends two hash lengths and two octets: 256 - 2 * 32 - 2 = 190. The lengths below
    // include both ends, 0 and 190.
    EXPECT_EQ(enc.getMaxPlainTextOctets(), 190u);
    for (std::size_t len : {std::size_t{0}, std::size_t{1}, std::size_t{100}, std::size_t{190}}) {
        for (const Bytes &label : {Bytes{}, fromHex("6c6162656c")}) {
            const Bytes m = rng.bytes(len);
            // Each direction crosses implementations, so a mistake made alike in our encryption
            // and decryption could not hide as it would in a plain round trip.
            EXPECT_EQ(k.peer.decrypt(encryptWith(enc, m, label), oaep(label)), m) << len;
            EXPECT_EQ(decryptWith(dec, k.peer.encrypt(m, oaep(label)), label), m) << len;
        }
    }
    // Fresh seed every time.
    const Bytes m = fromHex("00ff");
    const Bytes c1 = encryptWith(enc, m), c2 = encryptWith(enc, m);
    EXPECT_NE(c1, c2);
    EXPECT_EQ(decryptWith(dec, c1), m);
    Bytes out(256);
    // The call without a label has to open what encryptWithLabel made with a null label. It
    // returns the message length, 2 for 00ff.
    EXPECT_EQ(dec.decrypt(c2.data(), 256, out.data(), 256), 2u);
}

TEST(RsaOaep, MgfKindOtherThanOneUsesSha256) {
    const KeyPair &k = key2048();
    TestRbg rbg(32);
    // The mask kind is 0 and the mask hash argument is SHA-1, so the two possible readings give
    // different masks. OpenSSL settles it below: decryption works with SHA-256 as the mask hash
    // and fails with SHA-1.
    LaRsaCipherPkcsOaep enc(&rbg, LA_HASH_SHA1, 0, LA_HASH_SHA1);
    enc.setPublicKey(&k.pub);
    // SHA-1 has 20 octets, so the overhead is 2 * 20 + 2 = 42 and 214 octets remain. The mask hash
    // has no part in this limit.
    EXPECT_EQ(enc.getMaxPlainTextOctets(), 256u - 42u);
    const Bytes m = fromHex("0102030405");
    const Bytes c = encryptWith(enc, m);
    EXPECT_EQ(k.peer.decrypt(c, oaep({}, "SHA1", "SHA256")), m);
    EXPECT_FALSE(k.peer.decrypt(c, oaep({}, "SHA1", "SHA1")).has_value());
}

TEST(RsaOaep, LimitsAndFailures) {
    const KeyPair &k = key2048();
    TestRbg rbg(33);
    LaRsaCipherPkcsOaep enc(&rbg, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    LaRsaCipherPkcsOaep dec(nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    enc.setPublicKey(&k.pub);
    dec.setPrivateKey(&k.priv);
    // One octet more than the 190 that fit, so the length check is hit exactly at its edge.
    Bytes m191(191, 7), out(256);
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>([&] { enc.encrypt(m191.data(), 191, out.data(), 256); }).c_str(),
        "LaMessageToLongException", "Message is too long for such modulus.", kEncryptFunction,
        "libalispp/laasym/rsacipherpkcsoaep_encrypt.cpp"));
    LaRsaCipherPkcsOaep noRbg(nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    noRbg.setPublicKey(&k.pub);
    // Ten octets fit easily, which leaves the missing generator as the cause of the failure.
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { noRbg.encrypt(m191.data(), 10, out.data(), 256); }).c_str(),
        "LaNotInitException", "There is no random bit generator or no hash or no mask generation function.",
        kEncryptFunction, "libalispp/laasym/rsacipherpkcsoaep_encrypt.cpp"));
    LaRsaCipherPkcsOaep noKey(nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { noKey.getMaxPlainTextOctets(); }).c_str(),
                           "LaNotInitException", "Neither private nor public key is initialised.",
                           "unsigned int LaRsaCipherPkcsOaep::getMaxPlainTextOctets(void) const",
                           "libalispp/laasym/rsacipherpkcsoaep_access.cpp"));
    // Without a key, decryption reports a modulus too short for the hash, whereas the size query
    // above reports the missing key. Callers that tell these cases apart depend on the difference.
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { decryptWith(noKey, Bytes(1, 1)); }).c_str(),
                           "LaArgumentRangeException", "Modulus is too short to use this hash function.",
                           kDecryptFunction, "libalispp/laasym/rsacipherpkcsoaep_decrypt.cpp"));

    // Wrong label, and blocks of our own making: each is the same padding failure.
    const Bytes c = encryptWith(enc, fromHex("aa"), fromHex("01"));
    EXPECT_TRUE(isSiteText(thrownText<LaWrongSyntaxException>([&] { decryptWith(dec, c, fromHex("02")); }).c_str(),
                           "LaWrongSyntaxException", "Wrong padding syntax of decrypted message.", kDecryptFunction,
                           "libalispp/laasym/rsacipherpkcsoaep_decrypt.cpp"));
    // Leaving the label out is as wrong as giving another one: the hash of the empty label does
    // not match the hash of 01.
    EXPECT_THROW(decryptWith(dec, c), LaWrongSyntaxException);
    EXPECT_EQ(decryptWith(dec, c, fromHex("01")), fromHex("aa"));

    LaRsaCipher raw;
    raw.setPublicKey(&k.pub);
    Bytes rawOut(256);
    Bytes firstOctetOne(256, 0x33);
    firstOctetOne[0] = 0x01;
    // Raw RSA turns chosen blocks into cipher texts that decrypt to exactly those blocks. The
    // single octet 01 is the number 1 and comes back as 255 zero octets and a one. The last block
    // has a nonzero first octet where OAEP demands zero, and still lies below the 2048-bit
    // modulus.
    for (const Bytes &block : {Bytes(256, 0), fromHex("01"), firstOctetOne}) {
        Bytes in = block;
        raw.encrypt(in.data(), len32(in), rawOut.data(), 256);
        EXPECT_THROW(decryptWith(dec, rawOut), LaWrongSyntaxException);
    }
    Bytes small(0);
    // The label is the right one here, so the padding is accepted and the one-octet message then
    // fails to fit the empty buffer.
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] {
                               dec.decryptWithLabel(c.data(), 256, fromHex("01").data(), 1, small.data(), 0);
                           }).c_str(),
                           "LaArgumentRangeException", "Buffer for plain text is too short.", kDecryptFunction,
                           "libalispp/laasym/rsacipherpkcsoaep_decrypt.cpp"));
    // An empty message.
    EXPECT_TRUE(decryptWith(dec, encryptWith(enc, {})).empty());
}

TEST(RsaOaep, ShortModulusForHash) {
    const KeyPair k1024(1024);
    LaRsaCipherPkcsOaep dec(nullptr, LA_HASH_SHA512, 1, LA_HASH_SHA512);
    dec.setPrivateKey(&k1024.priv);
    // The overhead 2 * 64 + 2 = 130 exceeds the 128 octets of the modulus. The limit is reported
    // as 0 and must not wrap around to a huge unsigned number.
    EXPECT_EQ(dec.getMaxPlainTextOctets(), 0u);
    EXPECT_TRUE(isSiteText(thrownText<LaArgumentRangeException>([&] { decryptWith(dec, Bytes(128, 1)); }).c_str(),
                           "LaArgumentRangeException", "Modulus is too short to use this hash function.",
                           kDecryptFunction, "libalispp/laasym/rsacipherpkcsoaep_decrypt.cpp"));
}
