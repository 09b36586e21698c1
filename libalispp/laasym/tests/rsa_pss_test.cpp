/*
 * Checks RSA-PSS signing and verification with Wycheproof vectors, with OpenSSL as the peer, and
 * with encodings damaged on purpose. A digest is encoded with a salt, the encoding is signed as a
 * number, and verification undoes both steps. Some tests call the encoder directly and sign its
 * output with raw RSA, which lets them alter single fields. The others fix the length arithmetic,
 * the refusal of values not below n, and the exception texts for missing or short keys.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "laasym/larsasig.h"
#include "laasym/larsasigpkcspss.h"
#include "labasic/laexception.h"
#include "rsa_testing.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using namespace rsatest;

namespace {

orvalis::test::RsaPadding pss(int saltLength, const char *md = "SHA256", const char *mgf1 = "SHA256") {
    orvalis::test::RsaPadding p;
    p.kind = orvalis::test::RsaPadding::pss;
    p.pssSaltLength = saltLength;
    p.md = md;
    p.mgf1Md = mgf1;
    return p;
}

}  // namespace

// Every valid case (the salt of any value included) verifies, every invalid
// one is refused; signature values not below n are refused.
TEST(RsaPssWycheproof, Sha256Mgf1Salt32) {
    checkWycheproofVerification(
        "wycheproof/rsa_pss_2048_sha256_mgf1_32_test.json",
        [](const auto &g) {
            // The salt length is fixed when the verifier is built, so a vector group with another
            // length would be tested against the wrong setting. This check makes such a group
            // visible.
            EXPECT_EQ(g.integer("sLen"), 32);
            return LaRsaSigPkcsPss(32, nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
        },
        [](const auto &t) { return t.result == "valid"; });
}

// Signatures cross between us and OpenSSL for several moduli (2049 bits:
// emLen = k - 1 with a full first octet) and salt lengths.
TEST(RsaPss, OpenSslPeer) {
    TestRbg rbg(5);
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // PSS encodes into one bit less than the modulus. For 2049 bits that is 2048 bits, or 256
    // octets, while the signature takes 257. For 2048 bits both take 256 octets, so only the odd
    // size separates the two lengths.
    const KeyPair k2049(2049);
    for (const KeyPair *k : {&key2048(), &k2049}) {
        for (unsigned int salt : {0u, 20u, 32u}) {
            const Bytes digest = sha256(rng.bytes(rng.uniform(0, 100)));
            LaRsaSigPkcsPss signer(salt, &rbg, LA_HASH_SHA256, 1, LA_HASH_SHA256);
            signer.setPrivateKey(&k->priv);
            // Masking must not show in the result: the signature made here still has to verify in
            // OpenSSL and with our own verifier, which has no generator.
            signer.setMaskingMode(1);
            signer.setRbg(&rbg);
            const Bytes ours = signWith(signer, digest);
            EXPECT_EQ(ours.size(), k->priv.getKeyOctets());
            EXPECT_TRUE(k->peer.verify(digest, ours, pss(static_cast<int>(salt))))
                << k->priv.getKeyBits() << " salt " << salt;

            LaRsaSigPkcsPss verifier(salt, nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
            verifier.setPublicKey(&k->pub);
            Bytes theirs = k->peer.sign(digest, pss(static_cast<int>(salt)));
            EXPECT_TRUE(verifyWith(verifier, digest, theirs)) << k->priv.getKeyBits() << " salt " << salt;
            EXPECT_TRUE(verifyWith(verifier, digest, ours));
            // Changing one bit in the middle of a signature that has just verified makes sure that
            // the verifier does not accept everything.
            theirs[theirs.size() / 2] ^= 0x20;
            EXPECT_FALSE(verifyWith(verifier, digest, theirs));
        }
    }
}

TEST(RsaPss, EncodedLengthAndTopMask) {
    // The encoding has one bit less than the modulus, rounded up to octets, and the mask clears
    // the unused top bits. For 2048 bits that is 2047 bits in 256 octets, one spare bit, mask
    // 0x7F. For 2047 bits it is 2046 bits, two spare bits, mask 0x3F. For 2049 bits the octets are
    // full and the mask is 0xFF.
    EXPECT_EQ(laPssEncodedOctets(2049), 256u);
    EXPECT_EQ(laPssTopMask(2049), 0xFF);
    EXPECT_EQ(laPssEncodedOctets(2048), 256u);
    EXPECT_EQ(laPssTopMask(2048), 0x7F);
    EXPECT_EQ(laPssEncodedOctets(2047), 256u);
    EXPECT_EQ(laPssTopMask(2047), 0x3F);
}

TEST(RsaPss, ZeroSaltIsDeterministicWithoutRbg) {
    const KeyPair &k = key2048();
    LaRsaSigPkcsPss sig(0, nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    sig.setPrivateKey(&k.priv);
    const Bytes digest = sha256(fromHex("abcd"));
    const Bytes a = signWith(sig, digest);
    // With no salt the encoding depends on the digest alone, so two signatures are equal octet for
    // octet and no generator is needed.
    EXPECT_EQ(a, signWith(sig, digest));
    EXPECT_TRUE(k.peer.verify(digest, a, pss(0)));

    // A salt of 32 octets cannot be made without a generator. The exception comes from encode,
    // before a signature is computed.
    LaRsaSigPkcsPss salted(32, nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    salted.setPrivateKey(&k.priv);
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { signWith(salted, digest); }).c_str(), "LaNotInitException",
        "There is no random bit generator and scheme needs nonzero length of salt octets.",
        "unsigned int LaRsaSigPkcsPss::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen)",
        "libalispp/laasym/rsasigpkcspss_encode.cpp"));
}

// An encoding with one field damaged, signed with raw RSA, is refused.
TEST(RsaPss, DamagedEncodingsAreRefused) {
    const KeyPair &k = key2048();
    TestRbg rbg(9);
    LaRsaSigPkcsPss pssSig(32, &rbg, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    pssSig.setPrivateKey(&k.priv);
    const Bytes digest = sha256(fromHex("0102"));
    LaOctMem em;
    ASSERT_EQ(pssSig.encode(em, digest.data(), 32), 256u);
    const Bytes good(em.getBuffer(), em.getBuffer() + 256);

    LaRsaSig raw;
    raw.setPrivateKey(&k.priv);
    LaRsaSigPkcsPss verifier(32, nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    verifier.setPublicKey(&k.pub);
    // Raw signing puts the given encoding under a valid signature, so a refusal comes from the PSS
    // check and not from the RSA operation. The untouched encoding is tried first to prove that
    // this route works.
    auto verdict = [&](const Bytes &encoding) { return verifyWith(verifier, digest, signWith(raw, encoding)); };
    EXPECT_TRUE(verdict(good));
    // Positions: the salt sits at 256 - 32 - 33 .. 256 - 34, H at 223 .. 254, the trailer at 255.
    struct Damage {
        const char *what;
        std::size_t pos;
        LaOctet bits;
    };
    // Octets 0 to 222 are masked by XOR, so a flipped bit there flips the same bit of the unmasked
    // block. Position 10 lies in the zero padding, and 190 is the 0x01 octet just before the salt
    // at 191. A flip in H changes the whole mask derived from it. Bit 0x80 of octet 0 must be
    // clear, because the encoding has only 2047 bits.
    for (const Damage d : {Damage{"salt", 200, 0x01}, Damage{"H", 230, 0x80}, Damage{"trailer", 255, 0x01},
                           Damage{"top bit", 0, 0x80}, Damage{"padding", 10, 0x04}, Damage{"separator", 190, 0x01}}) {
        Bytes bad = good;
        bad[d.pos] ^= d.bits;
        EXPECT_FALSE(verdict(bad)) << d.what;
    }
    // The encoding is intact but belongs to another digest, so the recomputed H cannot match.
    EXPECT_FALSE(verifyWith(verifier, sha256(fromHex("0103")), signWith(raw, good)));
}

TEST(RsaPss, MgfKindOtherThanOneUsesSha256) {
    const KeyPair &k = key2048();
    // Both hash arguments are SHA-1 and the mask kind is 7. OpenSSL accepts the signature only
    // with SHA-256 as the mask hash, so the last argument has no effect for this kind.
    LaRsaSigPkcsPss sig(0, nullptr, LA_HASH_SHA1, 7, LA_HASH_SHA1);
    sig.setPrivateKey(&k.priv);
    const Bytes digest = orvalis::test::digest("SHA1", fromHex("61"));
    const Bytes s = signWith(sig, digest);
    EXPECT_TRUE(k.peer.verify(digest, s, pss(0, "SHA1", "SHA256")));
    EXPECT_FALSE(k.peer.verify(digest, s, pss(0, "SHA1", "SHA1")));
}

TEST(RsaPss, ValuesNotBelowNAndShortKeys) {
    const KeyPair &k = key2048();
    LaRsaSigPkcsPss verifier(32, nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    verifier.setPublicKey(&k.pub);
    const Bytes digest = sha256({});
    Bytes theirs = k.peer.sign(digest, pss(32));
    // Adding n leaves the residue unchanged, so a verifier that reduced its input first would
    // accept this second form of a valid signature. The sum may need 2049 bits and then does not
    // fit 256 octets, hence the condition.
    const Bn unreduced = Bn(theirs) + Bn(k.parts.n);
    if (unreduced.bitLength() <= 2048) {
        EXPECT_FALSE(verifyWith(verifier, digest, unreduced.bytes(256)));
    }
    EXPECT_FALSE(verifyWith(verifier, digest, k.parts.n));

    // A leading zero octet keeps the value the same but makes 257 octets. The length is judged by
    // octets, so this throws instead of returning false.
    Bytes longer(257, 0);
    std::copy(theirs.begin(), theirs.end(), longer.begin() + 1);
    EXPECT_TRUE(isSiteText(thrownText<LaMessageToLongException>([&] { verifyWith(verifier, digest, longer); }).c_str(),
                           "LaMessageToLongException", "Signature you are trying verify is too long.",
                           "bool LaRsaSigPkcsPss::verify(const LaOctet *signature, unsigned int signatureLen)",
                           "libalispp/laasym/rsasigpkcspss_verify.cpp"));
    LaRsaSigPkcsPss noKey(32, nullptr, LA_HASH_SHA256, 1, LA_HASH_SHA256);
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { verifyWith(noKey, digest, theirs); }).c_str(),
                           "LaNotInitException", "There is no key or it is not ready to verification.",
                           "bool LaRsaSigPkcsPss::verify(const LaOctet *signature, unsigned int signatureLen)",
                           "libalispp/laasym/rsasigpkcspss_verify.cpp"));
    LaOctMem em;
    // The encoder needs the key only for its modulus length, and without a key it reports a range
    // error, not the missing key that verify reports.
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { noKey.encode(em, digest.data(), 32); }).c_str(),
        "LaArgumentRangeException", "There is no key or key is too short to encode message.",
        "unsigned int LaRsaSigPkcsPss::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen)",
        "libalispp/laasym/rsasigpkcspss_encode.cpp"));

    // A 512-bit modulus cannot carry SHA-512 with a 64-octet salt: refused on both sides.
    LaRsaPublicKey small;
    // 128 hex digits f make a 512-bit modulus, so the encoding has 64 octets, while hash, salt and
    // two fixed octets need 64 + 64 + 2 = 130.
    small.setN(("0x" + std::string(128, 'f')).c_str());
    small.setE("3");
    LaRsaSigPkcsPss tiny(64, nullptr, LA_HASH_SHA512, 1, LA_HASH_SHA512);
    tiny.setPublicKey(&small);
    EXPECT_THROW(tiny.encode(em, digest.data(), 32), LaArgumentRangeException);
    // Encoding throws for this key, but verification answers false, since no signature can be
    // valid under it.
    EXPECT_FALSE(verifyWith(tiny, Bytes(64, 1), Bytes(64, 1)));
}
