/*
 * Checks RSA signatures from the raw operation up to PKCS#1 v1.5, and the hash handling of the
 * common signature base. Vectors and OpenSSL judge the results, while raw RSA serves to show or
 * forge the encoding under a signature. Several tests follow the blinding pair held by the private
 * key, by counting what each random bit generator has been asked for. The rest make sure that
 * failures leave the output buffer untouched, and that values not below the modulus are refused
 * both in signing and in verifying.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "laasym/larsasig.h"
#include "laasym/larsasigpkcsv15.h"
#include "laasym/rsablinding.h"
#include "labasic/laexception.h"
#include "rsa_testing.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"

using namespace rsatest;

// Every valid case verifies, every invalid one is refused. The one
// "acceptable" case (DigestInfo without NULL parameters) is accepted: this
// verifier takes the DigestInfo with and without the NULL parameters.
// Signature values not below n (SignatureMalleability) are refused.
TEST(RsaSigWycheproof, Pkcs1Sha256) {
    checkWycheproofVerification(
        "wycheproof/rsa_signature_2048_sha256_test.json", [](const auto &) { return LaRsaSigPkcsV15(); },
        [](const auto &t) {
            // The flag is tested along with the result, so an acceptable vector for another reason
            // would be expected to fail.
            return t.result == "valid" || (t.result == "acceptable" && t.hasFlag("MissingNull"));
        });
}

TEST(RsaSigPkcsV15, EncodingLayoutFor2048Sha256) {
    LaRsaSigPkcsV15 sig;
    sig.setPrivateKey(&key2048().priv);
    sig.setHashAlgo(LA_HASH_SHA256);
    EXPECT_EQ(sig.getMaxSignatureOctets(), 256u);
    const Bytes digest = sha256({});
    Bytes em(255);
    // The encoding has 255 octets, one less than the modulus, because the leading zero octet of
    // the padded block is left out. As a number it is the same.
    ASSERT_EQ(sig.encodeDigest(digest.data(), 32, em.data(), 255), 255u);
    EXPECT_EQ(em[0], 0x01);
    // The DigestInfo takes 19 + 32 = 51 octets. With the leading 0x01 and the zero separator, 255
    // - 51 - 2 = 202 octets of 0xFF remain, at positions 1 to 202.
    for (int i = 1; i <= 202; ++i) ASSERT_EQ(em[i], 0xFF) << i;
    EXPECT_EQ(em[203], 0x00);
    const Bytes t(em.begin() + 204, em.end());
    EXPECT_EQ(orvalis::test::toHex(t), "3031300d060960864801650304020105000420" + orvalis::test::toHex(digest));
    // One octet less than the encoding needs is refused, not truncated.
    EXPECT_THROW(sig.encodeDigest(digest.data(), 32, em.data(), 254), LaArgumentRangeException);
    EXPECT_EQ(signWith(sig, digest).size(), 256u);
}

TEST(RsaSigPkcsV15, DigestInfoLengthLimits) {
    // k = 128 with SHA-512: tLen 83 fits; k = 64 does not.
    LaRsaPublicKey k1024;
    // Only the length of the modulus matters for encoding, so a number of 256 hex digits f stands
    // in for a real 1024-bit key. The value is never used for an RSA operation here.
    k1024.setN(("0x" + std::string(256, 'f')).c_str());
    k1024.setE("3");
    LaRsaSigPkcsV15 sig;
    sig.setPublicKey(&k1024);
    sig.setHashAlgo(LA_HASH_SHA512);
    const Bytes digest(64, 0x5A);
    LaOctMem enc;
    // Padding takes at least 11 octets, so SHA-512 needs 83 + 11 = 94 of the 128. The result is
    // 127 octets, again without the leading zero.
    EXPECT_EQ(sig.encode(enc, digest.data(), 64), 127u);

    LaRsaPublicKey k512;
    k512.setN(("0x" + std::string(128, 'f')).c_str());
    k512.setE("3");
    // The hash chosen earlier stays set when the key is replaced. A modulus of 64 octets is below
    // the 94 needed.
    sig.setPublicKey(&k512);
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>([&] { sig.encode(enc, digest.data(), 64); }).c_str(),
        "LaMessageToLongException", "Digest you are trying encode is too long.",
        "unsigned int LaRsaSigPkcsV15::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen)",
        "libalispp/laasym/rsasigpkcsv15_encode.cpp"));
    // Leaving out the NULL parameters saves only two octets, 81 + 11 = 92, which is still too much
    // for 64.
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>(
            [&] { sig.encodeDigestInfoWithoutHashParameters(enc, digest.data(), 64); })
            .c_str(),
        "LaMessageToLongException", "Digest you are trying encode is too long.",
        "unsigned int LaRsaSigPkcsV15::encodeDigestInfoWithoutHashParameters(LaOctMem &encoding, const LaOctet "
        "*digest, unsigned int digestLen)",
        "libalispp/laasym/rsasigpkcsv15_encode.cpp"));

    // With no key there is no modulus length to fill, and the encoder reports this as a range
    // error, unlike sign, which reports a missing key.
    LaRsaSigPkcsV15 noKey;
    noKey.setHashAlgo(LA_HASH_SHA256);
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { noKey.encode(enc, digest.data(), 32); }).c_str(),
        "LaArgumentRangeException", "There is no key or key is too short to encode message.",
        "unsigned int LaRsaSigPkcsV15::encode(LaOctMem &encoding, const LaOctet *digest, unsigned int digestLen)",
        "libalispp/laasym/rsasigpkcsv15_encode.cpp"));
}

// Our signatures verify with OpenSSL and OpenSSL's with us, for each hash
// with a DigestInfo, with and without masking.
TEST(RsaSigPkcsV15, OpenSslPeer) {
    const KeyPair &k = key2048();
    struct Case {
        LaHashAlgo algo;
        const char *md;
    };
    TestRbg rbg(3);
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Case c : {Case{LA_HASH_SHA1, "SHA1"}, Case{LA_HASH_SHA256, "SHA256"}, Case{LA_HASH_SHA384, "SHA384"},
                         Case{LA_HASH_SHA512, "SHA512"}, Case{LA_HASH_SHA3_256, "SHA3-256"}}) {
        const Bytes msg = rng.bytes(rng.uniform(0, 300));
        const Bytes digest = orvalis::test::digest(c.md, msg);
        orvalis::test::RsaPadding pad;
        pad.md = c.md;
        // Both modes are held against the same OpenSSL signature. PKCS#1 v1.5 padding has no
        // random part, so one key and digest give one signature, and masking has to cancel out
        // completely.
        for (int mask : {0, 1}) {
            LaRsaSigPkcsV15 signer;
            signer.setPrivateKey(&k.priv);
            signer.setHashAlgo(c.algo);
            signer.setMaskingMode(mask);
            signer.setRbg(&rbg);
            const Bytes ours = signWith(signer, digest);
            EXPECT_EQ(ours.size(), 256u);
            EXPECT_TRUE(k.peer.verify(digest, ours, pad)) << c.md << " mask " << mask;
            EXPECT_EQ(ours, k.peer.sign(digest, pad)) << c.md;  // deterministic
        }
        LaRsaSigPkcsV15 verifier;
        verifier.setPublicKey(&k.pub);
        verifier.setHashAlgo(c.algo);
        Bytes theirs = k.peer.sign(digest, pad);
        EXPECT_TRUE(verifyWith(verifier, digest, theirs)) << c.md;
        // This call starts from the message and hashes it itself, while the check above starts
        // from the finished digest. Both must agree.
        EXPECT_TRUE(verifier.verifyMessage(msg.data(), len32(msg), theirs.data(), len32(theirs), c.algo));
        theirs[100] ^= 0x01;
        EXPECT_FALSE(verifyWith(verifier, digest, theirs)) << c.md;
    }
}

TEST(RsaSigPkcsV15, MissingNullParametersVerify) {
    const KeyPair &k = key2048();
    LaRsaSigPkcsV15 enc;
    enc.setPrivateKey(&k.priv);
    enc.setHashAlgo(LA_HASH_SHA256);
    const Bytes digest = sha256(fromHex("616263"));
    LaOctMem em;
    // This encoder has no matching sign call, so its output is signed with raw RSA. The returned
    // length is passed on because the encoding may be shorter than the 256 octets of the
    // signature.
    const unsigned int n = enc.encodeDigestInfoWithoutHashParameters(em, digest.data(), 32);
    LaRsaSig raw;
    raw.setPrivateKey(&k.priv);
    Bytes s(256);
    raw.sign(em.getBuffer(), n, s.data(), 256);
    LaRsaSigPkcsV15 v;
    v.setPublicKey(&k.pub);
    v.setHashAlgo(LA_HASH_SHA256);
    EXPECT_TRUE(verifyWith(v, digest, s));
}

TEST(RsaSigPkcsV15, StreamingEqualsOneCall) {
    LaRsaSigPkcsV15 sig;
    sig.setPrivateKey(&key2048().priv);
    const Bytes msg = fromHex("00112233445566778899aabbccddeeff0102");
    Bytes one(256), streamed(256);
    sig.signMessage(msg.data(), len32(msg), one.data(), 256, LA_HASH_SHA256);
    sig.signInit(LA_HASH_SHA256);
    sig.signUpdate(msg.data(), 5);
    // An empty update with a null pointer must leave the running hash unchanged. Otherwise the
    // streamed signature would differ from the one made in a single call.
    sig.signUpdate(nullptr, 0);
    sig.signUpdate(msg.data() + 5, len32(msg) - 5);
    EXPECT_EQ(sig.signFinal(streamed.data(), 256), 256u);
    EXPECT_EQ(one, streamed);
    // Signing a digest directly gives the same octets without another setHashAlgo, so signMessage
    // leaves its hash selected on the object.
    EXPECT_EQ(one, signWith(sig, sha256(msg)));  // signMessage chose SHA-256 for sign() too

    LaRsaSigPkcsV15 v;
    v.setPublicKey(&key2048().pub);
    v.verifyInit(LA_HASH_SHA256);
    // The hash state for verification is filled in the same init, update, final order. The
    // signature is needed only at the end.
    v.verifyUpdate(msg.data(), len32(msg));
    EXPECT_TRUE(v.verifyFinal(one.data(), 256));
}

TEST(AsymSig, HashSelectionAndTruncation) {
    LaRsaSig sig;
    // With no key set the key size is 0 and no exception is thrown.
    EXPECT_EQ(sig.getKeyOctets(0), 0u);
    sig.setHashAlgo(LA_HASH_SHA256);
    EXPECT_EQ(sig.getHashAlgo(), LA_HASH_SHA256);
    EXPECT_EQ(sig.getDigestOctets(), 32u);
    // The second argument shortens the digest. 20 is taken as given, 40 is cut to the 32 octets
    // SHA-256 delivers, and 0 selects the full length of the hash.
    sig.setHash(LA_HASH_SHA256, 20);
    EXPECT_EQ(sig.getDigestOctets(), 20u);
    sig.setHash(LA_HASH_SHA256, 32);
    EXPECT_EQ(sig.getDigestOctets(), 32u);
    sig.setHash(LA_HASH_SHA256, 40);
    EXPECT_EQ(sig.getDigestOctets(), 32u);
    sig.setHash(LA_HASH_SHA1, 0);
    EXPECT_EQ(sig.getDigestOctets(), 20u);

    // The long-message path signs the first digestOctets octets (raw RSA shows them).
    const KeyPair &k = key2048();
    sig.setPrivateKey(&k.priv);
    const Bytes msg = fromHex("6162");
    Bytes s(256);
    sig.setHashAlgo(LA_HASH_SHA256);
    // Identifier 0 means the hash selected before, here SHA-256 from setHashAlgo. Without such a
    // choice the same call throws.
    sig.signInit(static_cast<LaHashAlgo>(0));
    sig.signUpdate(msg.data(), 2);
    // The length is changed after the data went in and still counts, because the digest is cut
    // only when the signature is finished.
    sig.setHash(LA_HASH_SHA256, 20);
    sig.signFinal(s.data(), 256);
    const Bytes full = sha256(msg);
    const Bytes head(full.begin(), full.begin() + 20);
    // Raw RSA adds no padding, so the expected value can be computed directly as the first 20
    // digest octets raised to d modulo n.
    EXPECT_EQ(Bn(s), orvalis::test::modExp(Bn(head), Bn(k.parts.d), Bn(k.parts.n)));
}

TEST(AsymSig, EncodeDigestOnBaseEncodingAndUnknownHash) {
    LaRsaSig sig;
    const Bytes digest = fromHex("0102030405");
    Bytes out(5);
    // The base encoding copies the digest unchanged, so 5 octets in give 5 octets out, and no key
    // is needed.
    EXPECT_EQ(sig.encodeDigest(digest.data(), 5, out.data(), 5), 5u);
    EXPECT_EQ(out, digest);
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { sig.encodeDigest(digest.data(), 5, out.data(), 4); }).c_str(),
        "LaArgumentRangeException", "Buffer for encoding is too short.",
        "unsigned int LaAsymSig::encodeDigest(const LaOctet *digest, unsigned int digestLen, LaOctet *encoding, "
        "unsigned int encodingMaxLen)",
        "libalispp/laasym/asymsig_encode.cpp"));
    // Update and final before any hash exists are refused, not run on a null hash.
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { sig.signUpdate(digest.data(), 5); }).c_str(), "LaNotInitException",
        "Hash function is not initialised.",
        "void LaAsymSig::longMsgHashUpdate(const LaOctet *msg, unsigned int msgLen)",
        "libalispp/laasym/asymsig_long.cpp"));
    // Both final calls fail in the same way as the update, before they look at a key, which is not
    // set here either.
    EXPECT_THROW(sig.signFinal(out.data(), 5), LaNotInitException);
    EXPECT_THROW(sig.verifyFinal(out.data(), 5), LaNotInitException);
    // No hash chosen: the factory refuses identifier 0 and no hash object is kept.
    EXPECT_THROW(sig.signInit(static_cast<LaHashAlgo>(0)), LaArgumentRangeException);
    // The failed signInit leaves the object without a hash, so the digest length stays 0.
    EXPECT_EQ(sig.getDigestOctets(), 0u);
}

namespace {

// The PKCS#1 v1.5 signature of a SHA-256 digest without masking.
Bytes unmaskedSignature(const KeyPair &k, const Bytes &digest) {
    LaRsaSigPkcsV15 plain;
    plain.setPrivateKey(&k.priv);
    plain.setHashAlgo(LA_HASH_SHA256);
    return signWith(plain, digest);
}

}  // namespace

// The key keeps one blinding pair for all its signers: the first masked
// signature draws r, the next ones square the pair, and the use after the
// last allowed one draws afresh. A copy of the key and a new n start over.
TEST(RsaSig, MaskingKeepsSignatureAndKeyKeepsPairAcrossSigners) {
    const KeyPair &k = key2048();
    const Bytes digest = sha256(fromHex("01"));
    const Bytes want = unmaskedSignature(k, digest);
    // The blinding pair lives in the key, so the test works on its own copy. Using the shared key
    // would leave a pair behind in it and make the counts below depend on the order of the tests.
    LaRsaPrivateKey key = k.priv;
    // Builds a fresh signer on the same key each time. What one signer leaves for the next can
    // therefore only have passed through the key.
    const auto maskedSigner = [&](LaRbg *rbg) {
        auto sig = std::make_unique<LaRsaSigPkcsV15>();
        sig->setPrivateKey(&key);
        sig->setHashAlgo(LA_HASH_SHA256);
        sig->setMaskingMode(1);
        sig->setRbg(rbg);
        return sig;
    };
    const std::string text = thrownText<LaNotInitException>([&] { signWith(*maskedSigner(nullptr), digest); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException",
                           "There is no random bit generator and masking mode was chosen.",
                           "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet "
                           "*signature, unsigned int signatureLen)",
                           "libalispp/laasym/rsasig_sign.cpp"));
    TestRbg first(11), second(12);
    EXPECT_EQ(signWith(*maskedSigner(&first), digest), want);
    // The pair holds r^e for the input and the inverse of r for the output, so the random factor
    // drops out and the signature equals the unmasked one.
    EXPECT_EQ(first.drawn, 16u);  // a 128-bit blinding value for a 2048-bit modulus
    const auto other = maskedSigner(&second);
    // The first signer made use 1, so this loop covers uses 2 up to maxUses. Squaring both halves
    // keeps them matched, as (r^e)^2 = (r^2)^e, and no new randomness is drawn: the second
    // generator stays at 0.
    for (unsigned int use = 2; use <= LaRsaBlinding::maxUses; ++use) EXPECT_EQ(signWith(*other, digest), want);
    EXPECT_EQ(second.drawn, 0u);
    // This is use maxUses + 1, so a new pair is drawn, and it comes from the generator of the
    // signer at work, not from the one that made the first pair.
    EXPECT_EQ(signWith(*other, digest), want);
    EXPECT_EQ(second.drawn, 16u);

    LaRsaPrivateKey copy = key;
    TestRbg third(13);
    auto copySigner = maskedSigner(&third);
    // The signer was built on the original key and is moved to the copy before its first use. The
    // 16 octets drawn show that the copy did not take over the pair.
    copySigner->setPrivateKey(&copy);
    EXPECT_EQ(signWith(*copySigner, digest), want);
    EXPECT_EQ(third.drawn, 16u);
    const Bytes n = k.parts.n;
    // The same n is set again, so the signature stays right, but the pair belongs to the old
    // setting and is given up. The count rises from 16 to 32.
    key.setN(n.data(), len32(n));
    key.complete();
    EXPECT_EQ(signWith(*other, digest), want);
    EXPECT_EQ(second.drawn, 32u);
}

// Signers on several threads share one key's pair; every signature stays right.
TEST(RsaSig, ConcurrentMaskedSignersShareThePair) {
    const KeyPair &k = key2048();
    const Bytes digest = sha256(fromHex("03"));
    const Bytes want = unmaskedSignature(k, digest);
    LaRsaPrivateKey key = k.priv;
    // The outer vector has its final size before the threads start, so each thread appends to its
    // own element and no lock is needed for the results.
    std::vector<std::vector<Bytes>> results(4);
    std::vector<std::thread> threads;
    for (unsigned int t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own generator and signer. The key is the one object they share,
            // so its pair has to be guarded by the key itself.
            TestRbg rbg(100 + t);
            LaRsaSigPkcsV15 sig;
            sig.setPrivateKey(&key);
            sig.setHashAlgo(LA_HASH_SHA256);
            sig.setMaskingMode(1);
            sig.setRbg(&rbg);
            for (int i = 0; i < 20; ++i) results[t].push_back(signWith(sig, digest));
        });
    // The results may be read only after the join. Comparing here also keeps the expectations on
    // the main thread.
    for (std::thread &thread : threads) thread.join();
    for (const std::vector<Bytes> &perThread : results)
        for (const Bytes &s : perThread) EXPECT_EQ(s, want);
}

TEST(RsaSig, CrtAndPlainKeysSignAlike) {
    const KeyPair &k = key2048();
    LaRsaPrivateKey plainKey;
    loadPrivate(plainKey, k.parts, false);
    const Bytes digest = sha256(fromHex("ff"));
    LaRsaSigPkcsV15 a, b;
    a.setPrivateKey(&k.priv);
    b.setPrivateKey(&plainKey);
    a.setHashAlgo(LA_HASH_SHA256);
    b.setHashAlgo(LA_HASH_SHA256);
    // The padding is deterministic, so the two forms of the key must give the same octets, not
    // merely signatures that both verify.
    EXPECT_EQ(signWith(a, digest), signWith(b, digest));
}

// A key whose CRT data gives a wrong half (a wrong coefficient or private
// exponent): the result, which would factor n, is refused and nothing is
// written, with or without masking; a key without e is not checked.
TEST(RsaSig, ResultThatDoesNotVerifyIsNotGivenOut) {
    const KeyPair &k = key2048();
    const Bytes digest = sha256(fromHex("02"));
    // Adding one to a component gives a key that still loads and works, but computes a wrong
    // result.
    const auto plusOne = [](const Bytes &v) { return (Bn(v) + Bn(1)).bytes(); };
    RsaKeyParts badCoefficient = k.parts, badExponent = k.parts;
    badCoefficient.qinv = plusOne(k.parts.qinv);
    badExponent.d = plusOne(k.parts.d);
    for (const RsaKeyParts *parts : {&badCoefficient, &badExponent}) {
        for (int masking : {0, 1}) {
            LaRsaPrivateKey key;
            loadPrivate(key, *parts);
            LaRsaSigPkcsV15 sig;
            sig.setPrivateKey(&key);
            sig.setHashAlgo(LA_HASH_SHA256);
            TestRbg rbg;
            sig.setMaskingMode(masking);
            sig.setRbg(&rbg);
            // The buffer is filled with a known pattern, so a partly written signature would show
            // up after the exception.
            Bytes out(256, 0xAA);
            const std::string text = thrownText<LaInternalErrorException>(
                [&] { sig.sign(digest.data(), len32(digest), out.data(), len32(out)); });
            EXPECT_TRUE(isSiteText(text.c_str(), "LaInternalErrorException",
                                   "The private-key operation gave a result that does not verify.",
                                   "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, "
                                   "LaOctet *signature, unsigned int signatureLen)",
                                   "libalispp/laasym/rsasig_sign.cpp"))
                << text;
            EXPECT_EQ(out, Bytes(256, 0xAA));
            // A failed masked operation drops the pair: the next one draws again.
            EXPECT_THROW(sig.sign(digest.data(), len32(digest), out.data(), len32(out)), LaInternalErrorException);
            // Each of the two failed calls draws 16 octets when masked, 32 in all. If the pair had
            // survived the first failure, the count would have stayed at 16.
            EXPECT_EQ(rbg.drawn, masking != 0 ? 32u : 0u);
        }
    }
    RsaKeyParts withoutE = badCoefficient;
    // The result is checked by raising it to e, so a key without e cannot be checked. Only the
    // length is tested, because the coefficient is still wrong and the signature is not valid.
    withoutE.e.clear();
    LaRsaPrivateKey key;
    loadPrivate(key, withoutE);
    LaRsaSig raw;
    raw.setPrivateKey(&key);
    EXPECT_EQ(signWith(raw, digest).size(), 256u);
}

TEST(RsaSig, RawVerifyLengthsAndUnreducedValues) {
    const KeyPair &k = key2048();
    LaRsaSig signer, verifier;
    signer.setPrivateKey(&k.priv);
    verifier.setPublicKey(&k.pub);
    const Bytes m = fromHex("0badc0de");
    const Bytes s = signWith(signer, m);
    EXPECT_TRUE(verifyWith(verifier, m, s));
    // The digest is compared as a number, so two zero octets in front change nothing.
    EXPECT_TRUE(verifyWith(verifier, fromHex("00000badc0de"), s));  // leading zeros of the digest

    // Leading zero octets: a signature value with a zero top octet, given in fewer octets.
    std::size_t zeros = 0;
    // The top octet of a signature is zero for roughly one value in a few hundred, so small
    // numbers are signed until one turns up. The search starts at 2 because 0 and 1 sign to
    // themselves. It ends with the first hit, when zeros is no longer 0.
    for (int tries = 2; zeros == 0 && tries < 4000; ++tries) {
        const Bytes d = Bn(static_cast<std::uint64_t>(tries)).bytes();
        const Bytes small = signWith(signer, d);
        if (small[0] != 0) continue;
        while (small[zeros] == 0) ++zeros;
        // The shortened form has the same value in fewer octets, and the verifier has to accept
        // it.
        const Bytes trimmed(small.begin() + static_cast<long>(zeros), small.end());
        EXPECT_TRUE(verifyWith(verifier, d, trimmed));
    }
    EXPECT_NE(zeros, 0u);

    // Shorter is allowed, longer is not: even a zero octet in front takes the signature to 257
    // octets, beyond the modulus length, and verify throws.
    Bytes longer(257, 0);
    std::copy(s.begin(), s.end(), longer.begin() + 1);
    EXPECT_TRUE(isSiteText(thrownText<LaMessageToLongException>([&] { verifyWith(verifier, m, longer); }).c_str(),
                           "LaMessageToLongException", "Signature you are trying verify is too long.",
                           "bool LaRsaSig::verify(const LaOctet *signature, unsigned int signatureLen)",
                           "libalispp/laasym/rassig_verify.cpp"));

    // s + n (still k octets when it fits) is refused instead of being reduced modulo n.
    const Bn unreduced = Bn(s) + Bn(k.parts.n);
    // n has 2048 bits, so the sum can reach 2049 bits and no longer fit 256 octets. The check is
    // made only when it fits.
    if (unreduced.bitLength() <= 2048) {
        EXPECT_FALSE(verifyWith(verifier, m, unreduced.bytes(256)));
    }
    EXPECT_FALSE(verifyWith(verifier, fromHex("00"), k.parts.n));  // s = n would reduce to 0 = 0^e
}

// A value not below n is refused, masked or not, instead of being signed
// reduced modulo n; n - 1 still signs.
TEST(RsaSig, RawSigningRefusesValuesNotBelowTheModulus) {
    const KeyPair &k = key2048();
    const Bn n(k.parts.n);
    // This is the largest value that may be signed. It equals -1 modulo n, and since d is odd its
    // signature is n - 1 again.
    const Bytes below = (n - Bn(1)).bytes(256);
    // All three values have the permitted 256 octets, so only a comparison with n can refuse them.
    // The modulus has 2048 bits, which puts 256 octets of 0xFF at or above it.
    const struct {
        const char *name;
        Bytes value;
    } values[] = {{"n", n.bytes(256)}, {"n + 1", (n + Bn(1)).bytes(256)}, {"all 0xFF", Bytes(256, 0xFF)}};
    LaRsaSig verifier;
    verifier.setPublicKey(&k.pub);
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Each mode starts with its own copy of the key, so no blinding pair is carried over from
        // the other round or from another test.
        LaRsaPrivateKey key = k.priv;
        TestRbg rbg(50);
        LaRsaSig signer;
        signer.setPrivateKey(&key);
        signer.setMaskingMode(mode);
        signer.setRbg(&rbg);
        // A good signature comes first. In masked mode the key then already holds a pair when the
        // refusals follow.
        EXPECT_TRUE(verifyWith(verifier, below, signWith(signer, below)));
        for (const auto &v : values) {
            Bytes out(256, 0xAA);
            EXPECT_TRUE(isSiteText(thrownText<LaMessageToLongException>(
                                       [&] { signer.sign(v.value.data(), 256, out.data(), 256); })
                                       .c_str(),
                                   "LaMessageToLongException",
                                   "LA-MESSAGE-TO-LONG: Digest you are trying sign is too long.",
                                   "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, "
                                   "LaOctet *signature, unsigned int signatureLen)",
                                   "libalispp/laasym/rsasig_sign.cpp"))
                << v.name;
            // The refusal has to come before anything is written, so the pattern is still
            // complete.
            EXPECT_EQ(out, Bytes(256, 0xAA)) << v.name;
        }
    }
}

TEST(RsaSig, FailureTexts) {
    const KeyPair &k = key2048();
    LaRsaSig sig;
    Bytes out(256);
    const Bytes d(10, 1);
    const char *signFunction =
        "unsigned int LaRsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, unsigned "
        "int signatureLen)";
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { sig.getMaxSignatureOctets(); }).c_str(),
                           "LaNotInitException", "Neither private nor public key is initialised.",
                           "unsigned int LaRsaSig::getMaxSignatureOctets(void) const",
                           "libalispp/laasym/larsasig.cpp"));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { sig.sign(d.data(), 10, out.data(), 256); }).c_str(),
                           "LaNotInitException", "There is no private key or it is not ready to sign.", signFunction,
                           "libalispp/laasym/rsasig_sign.cpp"));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { sig.verify(d.data(), 10, out.data(), 256); }).c_str(),
                           "LaNotInitException", "There is no key or it is not ready to verification.",
                           "bool LaRsaSig::verify(const LaOctet *signature, unsigned int signatureLen)",
                           "libalispp/laasym/rassig_verify.cpp"));
    sig.setPrivateKey(&k.priv);
    // One octet longer than the modulus, so the value is refused for its length even before its
    // size as a number could matter.
    const Bytes tooLong(257, 1);
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>([&] { sig.sign(tooLong.data(), 257, out.data(), 256); }).c_str(),
        "LaMessageToLongException", "LA-MESSAGE-TO-LONG: Digest you are trying sign is too long.", signFunction,
        "libalispp/laasym/rsasig_sign.cpp"));
    // The signature always takes the full 256 octets, whatever the digest length, so 255 are too
    // few even for a digest of 10.
    Bytes shortOut(255, 0xAA);
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { sig.sign(d.data(), 10, shortOut.data(), 255); }).c_str(),
        "LaArgumentRangeException", "There is too small buffer to write signature.", "",
        "libalispp/laasym/rsasig_sign.cpp"));
    EXPECT_EQ(shortOut, Bytes(255, 0xAA));
    // A key set clears the other.
    sig.setPublicKey(&k.pub);
    // Setting the public key drops the private one, so a signer turned into a verifier can no
    // longer sign and reports a missing key.
    EXPECT_EQ(sig.getPrivateKey(), nullptr);
    EXPECT_THROW(sig.sign(d.data(), 10, out.data(), 256), LaNotInitException);
}
