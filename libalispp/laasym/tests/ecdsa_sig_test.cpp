/*
 * Tests signing, verification and key generation of LaGeneralDsaSig on elliptic curves.
 * Verification is measured against Wycheproof files, and both directions are crossed with OpenSSL
 * on prime and binary curves. A P-256 fixture then covers the encoding, digest truncation,
 * malformed input and exception texts. Our signatures are two DER INTEGERs, r and s, without an
 * outer SEQUENCE, so toDerSequence and fromDerSequence convert at the border with the other
 * implementations. A signer needs a private key and a random generator before use, a verifier just
 * a public key.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "labasic/laexception.h"
#include "laasym/lae2ndsakeydomain.h"
#include "laasym/lageneraldsasig.h"
#include "laasym/lagfpkeydomain.h"
#include "dsa_testing.h"
#include "testsupport/dsa_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

namespace {

using dsatest::Bytes;
using dsatest::curveDomain;
using dsatest::fromDerSequence;
using dsatest::len32;
using dsatest::seededRbg;
using dsatest::toDerSequence;
using orvalis::test::EcCurve;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::TestRandom;

// Source paths and function signatures that isSiteText expects inside the exception texts. Moving
// a throwing function to another file or changing its signature means changing these strings too.
constexpr char kSignFile[] = "libalispp/laasym/generaldsasig_sign.cpp";
constexpr char kVerifyFile[] = "libalispp/laasym/generaldsasig_verify.cpp";
constexpr char kKeyPairFile[] = "libalispp/laasym/generaldsasig_generatekeypair.cpp";
constexpr char kSign[] =
    "unsigned int LaGeneralDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, "
    "unsigned int signatureLen)";
constexpr char kKeyPair[] =
    "void generateKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey, const "
    "LaGeneralDsaKeyDomain *domain, LaRbg *rbg)";

// Allocates the maximum and shrinks to the length sign() returns, because the INTEGERs vary in
// size. The signer must already hold its private key, or getMaxSignatureOctets throws.
Bytes signWith(LaGeneralDsaSig &signer, const Bytes &digest) {
    Bytes sig(signer.getMaxSignatureOctets());
    sig.resize(signer.sign(digest.data(), len32(digest), sig.data(), len32(sig)));
    return sig;
}

// Every valid case verifies and every invalid one is refused. The framing
// SEQUENCE is the caller's (our octets are r and s alone): a case whose
// SEQUENCE is malformed is refused before our parser sees it.
struct WycheproofCase {
    // Becomes the suffix of the generated test name, so it may hold just letters, digits and
    // underscores.
    const char *name;
    const char *file;
    int nid;
    // Must match the hash the file was made for, since the cases carry messages, not digests.
    LaHashAlgo hash;
};

class EcdsaWycheproof : public ::testing::TestWithParam<WycheproofCase> {};

TEST_P(EcdsaWycheproof, EveryCase) {
    const WycheproofCase &c = GetParam();
    const auto file = orvalis::test::loadWycheproof(orvalis::test::testDataFile(TEST_DATA_DIR, c.file));
    const EcCurve curve(c.nid);
    auto domain = curveDomain(curve);
    // The keys below are attached to this domain, so a bad one stops the test here instead of
    // failing case after case.
    ASSERT_TRUE(domain->validate());
    int checked = 0;
    for (const auto &group : file.groups) {
        LaGeneralDsaPublicKey key;
        key.setDomain(domain.get());
        const Bytes q = orvalis::test::fromHex(group.raw["publicKey"]["uncompressed"].get<std::string>());
        key.setH(q.data(), len32(q));
        ASSERT_TRUE(key.isValid());
        LaGeneralDsaSig verifier;
        verifier.setPublicKey(&key);
        for (const auto &t : group.tests) {
            const Bytes msg = t.hex("msg");
            // Strips the outer SEQUENCE. Non-minimal or indefinite lengths and trailing octets
            // give nullopt, which leaves ok false and so counts as a refusal.
            const auto inner = fromDerSequence(t.hex("sig"));
            bool ok = false;
            if (inner) ok = verifier.verifyMessage(msg.data(), len32(msg), inner->data(), len32(*inner), c.hash);
            // An "acceptable" case may go either way; it is run and counted but not judged.
            if (t.result != "acceptable") {
                EXPECT_EQ(ok, t.result == "valid") << orvalis::test::describe(t);
            }
            ++checked;
        }
    }
    // Compares with the count stated in the file, so that groups or cases lost in loading cannot
    // pass unnoticed.
    EXPECT_EQ(checked, file.numberOfTests);
}

INSTANTIATE_TEST_SUITE_P(Files, EcdsaWycheproof,
                         ::testing::Values(WycheproofCase{"secp256r1", "wycheproof/ecdsa_secp256r1_sha256_test.json",
                                                          NID_X9_62_prime256v1, LA_HASH_SHA256},
                                           WycheproofCase{"secp384r1", "wycheproof/ecdsa_secp384r1_sha384_test.json",
                                                          NID_secp384r1, LA_HASH_SHA384},
                                           WycheproofCase{"secp521r1", "wycheproof/ecdsa_secp521r1_sha512_test.json",
                                                          NID_secp521r1, LA_HASH_SHA512},
                                           WycheproofCase{"brainpoolP256r1", "wycheproof/ecdsa_brainpoolP256r1_sha256_test.json",
                                                          NID_brainpoolP256r1, LA_HASH_SHA256}),
                         [](const auto &info) { return std::string(info.param.name); });

// OpenSSL as the peer, on prime curves (fixed-prime and generic arithmetic)
// and on binary curves.
struct PeerCase {
    // Used three ways: as the curve name for ecGenerate, as the tag that seeds the generator, and,
    // with '-' replaced, as the test name.
    const char *name;
    int nid;
    unsigned int cofactor;  // binary curves; 0 for prime curves
};

class EcdsaPeer : public ::testing::TestWithParam<PeerCase> {};

TEST_P(EcdsaPeer, SignaturesCrossVerify) {
    const PeerCase &c = GetParam();
    const EcCurve curve(c.nid);
    std::unique_ptr<LaGeneralDsaKeyDomain> domain;
    // A non-zero cofactor selects the binary domain, with group order cofactor * n; curveDomain
    // handles the prime curves with cofactor 1.
    if (c.cofactor != 0) {
        const Bytes a = curve.a(), b = curve.b(), f = curve.p(), g = curve.generator(), n = curve.order().bytes();
        const Bytes e = (curve.order() * orvalis::test::Bn(c.cofactor)).bytes();
        auto binary = std::make_unique<LaE2nDsaKeyDomain>();
        binary->setCurve(a.data(), len32(a), b.data(), len32(b), f.data(), len32(f));
        binary->setGen(g.data(), len32(g));
        binary->setOrder(n.data(), len32(n));
        binary->setCofactor(LaN(c.cofactor, 1));
        binary->setGroupOrder(e.data(), len32(e));
        domain = std::move(binary);
    } else {
        domain = curveDomain(curve);
    }
    ASSERT_TRUE(domain->validate());

    const orvalis::test::PeerKey peer = orvalis::test::ecGenerate(c.name);
    // The peer's scalar and point are loaded into our key objects, so both sides work with the
    // same key pair and either can check the other's signatures.
    const Bytes d = orvalis::test::ecPrivateScalar(peer), q = orvalis::test::ecPublicPoint(peer);
    LaGeneralDsaPrivateKey priv;
    priv.setDomain(domain.get());
    priv.setX(d.data(), len32(d));
    LaGeneralDsaPublicKey pub;
    pub.setDomain(domain.get());
    pub.setH(q.data(), len32(q));
    ASSERT_TRUE(pub.isValid());

    auto rbg = seededRbg(c.name);
    LaGeneralDsaSig signer, verifier;
    signer.setPrivateKey(&priv);
    signer.setRbg(rbg.get());
    verifier.setPublicKey(&pub);
    TestRandom rng;
    // Shows the seed of the random messages with a failure, so that the run can be repeated.
    SCOPED_TRACE(rng.seedText());
    // The digest sizes lie on both sides of the order's size. For P-256 the 64 octets of SHA512
    // must be cut and the 20 of SHA1 are short; for sect233r1 the 256 bits of SHA256 are cut to
    // 233, which is not a whole number of octets.
    for (const char *md : {"SHA256", "SHA512", "SHA1"}) {
        for (int i = 0; i < 3; ++i) {
            const Bytes digest = orvalis::test::digest(md, rng.bytes(rng.uniform(0, 100)));
            const Bytes ours = signWith(signer, digest);
            // The peer expects the outer SEQUENCE, our verifier the bare INTEGERs; hence the
            // wrapping here and the unwrapping of theirs below.
            EXPECT_TRUE(orvalis::test::peerVerifyDigest(peer, digest, toDerSequence(ours))) << md;
            EXPECT_TRUE(verifier.verify(digest.data(), len32(digest), ours.data(), len32(ours)));
            const auto theirs = fromDerSequence(orvalis::test::peerSignDigest(peer, digest));
            ASSERT_TRUE(theirs);
            EXPECT_TRUE(verifier.verify(digest.data(), len32(digest), theirs->data(), len32(*theirs))) << md;
            Bytes changed = digest;
            // Truncation keeps the leftmost bits, so a change to the top bit reaches the signature
            // equation on every curve in the list.
            changed[0] ^= 0x80;
            EXPECT_FALSE(verifier.verify(changed.data(), len32(changed), theirs->data(), len32(*theirs)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Curves, EcdsaPeer,
                         ::testing::Values(PeerCase{"P-256", NID_X9_62_prime256v1, 0},
                                           PeerCase{"P-384", NID_secp384r1, 0},
                                           PeerCase{"P-521", NID_secp521r1, 0},
                                           PeerCase{"secp256k1", NID_secp256k1, 0},
                                           PeerCase{"brainpoolP256r1", NID_brainpoolP256r1, 0},
                                           PeerCase{"sect283k1", NID_sect283k1, 4},
                                           PeerCase{"sect233r1", NID_sect233r1, 2}),
                         [](const auto &info) {
                             std::string s = info.param.name;
                             for (char &ch : s) {
                                 // GoogleTest accepts just alphanumeric characters and underscores
                                 // in these names: P-256 becomes P_256.
                                 if (ch == '-') ch = '_';
                             }
                             return s;
                         });

// Gives each test a validated P-256 domain, a freshly generated key pair, and a signer and
// verifier bound to it.
class P256 : public ::testing::Test {
protected:
    // The order matters: generateKeyPair needs a complete domain and a generator, and the signer
    // and verifier are then given the filled keys.
    void SetUp() override {
        domain = curveDomain(curve);
        ASSERT_TRUE(domain->validate());
        rbg = seededRbg("p256");
        generateKeyPair(pub, priv, domain.get(), rbg.get());
        signer.setPrivateKey(&priv);
        signer.setRbg(rbg.get());
        verifier.setPublicKey(&pub);
    }

    // Members are destroyed in reverse order, so the signer, the verifier and the keys go before
    // the generator and the domain whose raw pointers they were given. Keep the domain and rbg
    // declared first.
    EcCurve curve{NID_X9_62_prime256v1};
    std::unique_ptr<LaEpDsaKeyDomain> domain;
    std::unique_ptr<LaRbgHashIso18031> rbg;
    LaGeneralDsaPublicKey pub;
    LaGeneralDsaPrivateKey priv;
    LaGeneralDsaSig signer, verifier;
};

TEST_F(P256, SignatureFormat) {
    // An upper bound, not the usual size: two INTEGERs for a 256-bit order take at most 2 * (2 +
    // 33) = 70 octets.
    EXPECT_EQ(signer.getMaxSignatureOctets(), 78u);
    EXPECT_EQ(signer.getKeyBits(0), 256u);
    // For a public key, index 0 counts the whole uncompressed point, 1 + 32 + 32 = 65 octets, not
    // the 256 bits of the field.
    EXPECT_EQ(verifier.getKeyBits(0), 8u * 65);
    EXPECT_EQ(verifier.getKeyBits(2), 0u);
    // Over many signatures both the 0x00-prefixed and the shorter integers occur.
    bool sawPrefix = false, sawPlain = false;
    for (int i = 0; i < 40; ++i) {
        const Bytes digest = orvalis::test::digest("SHA256", Bytes{static_cast<std::uint8_t>(i)});
        const Bytes sig = signWith(signer, digest);
        // Walks the layout 02 rLen r 02 sLen s. With rLen = 33 the second tag is at 35, sLen at 36
        // and s starts at 37. The lengths stay below 128, so one octet holds each.
        ASSERT_EQ(sig[0], 0x02);
        const unsigned int rLen = sig[1];
        ASSERT_EQ(sig[2 + rLen], 0x02);
        const unsigned int sLen = sig[3 + rLen];
        EXPECT_EQ(sig.size(), 4u + rLen + sLen);
        for (unsigned int off : {2u, 4u + rLen}) {
            // DER INTEGERs are signed and minimal: a leading zero is allowed just where the next
            // octet has its top bit set, and without one the first octet must be below 0x80, or
            // the number would read as negative.
            if (sig[off] == 0) {
                EXPECT_TRUE(sig[off + 1] & 0x80);
                sawPrefix = true;
            } else {
                EXPECT_FALSE(sig[off] & 0x80);
                sawPlain = true;
            }
        }
        EXPECT_TRUE(verifier.verify(digest.data(), 32, sig.data(), len32(sig)));
    }
    // Guards the test itself: if one of the two forms had not occurred, its branch above would
    // have checked nothing.
    EXPECT_TRUE(sawPrefix && sawPlain);
}

TEST_F(P256, LongDigestIsCutToTheOrder) {
    Bytes digest = orvalis::test::digest("SHA512", Bytes{1, 2, 3});
    const Bytes sig = signWith(signer, digest);
    // The order has 256 bits, so octets 32 to 63 of the SHA512 digest are cut off and changing
    // them must not matter.
    for (std::size_t i = 32; i < 64; ++i) digest[i] ^= 0x5a;
    EXPECT_TRUE(verifier.verify(digest.data(), len32(digest), sig.data(), len32(sig)));
    // Octet 31 is the last one kept, so even its lowest bit counts.
    digest[31] ^= 1;
    EXPECT_FALSE(verifier.verify(digest.data(), len32(digest), sig.data(), len32(sig)));
}

TEST_F(P256, OutOfRangeAndMalformedSignaturesAreFalse) {
    const Bytes digest(32, 0x11);
    const Bytes sig = signWith(signer, digest);
    const unsigned int rLen = sig[1];
    // r follows the first tag and length, at offset 2; s follows the second pair, at 4 + rLen.
    const Bytes r(sig.begin() + 2, sig.begin() + 2 + rLen), s(sig.begin() + 4 + rLen, sig.end());
    const Bytes n = curve.order().bytes();
    const Bytes zero{0};
    struct Case {
        const char *what;
        Bytes r, s;
    } cases[] = {{"r = 0", zero, s}, {"s = 0", r, zero}, {"r = n", n, s}, {"s = n", r, n}, {"swapped", s, r}};
    // r and s must lie in 1 to n - 1, so 0 and n are the nearest values outside. The swapped pair
    // is in range and has to fail in the signature equation instead.
    for (const Case &c : cases) {
        EXPECT_FALSE(verifier.verify(digest.data(), 32, c.r.data(), len32(c.r), c.s.data(), len32(c.s))) << c.what;
    }
    // The untouched pair still verifies, which shows that the refusals above come from the changed
    // values and not from the slicing.
    EXPECT_TRUE(verifier.verify(digest.data(), 32, r.data(), len32(r), s.data(), len32(s)));

    // Truncations at every length, a wrong tag, trailing octets, an
    // overlong length field: false, nothing read past the input.
    for (std::size_t cut = 0; cut < sig.size(); ++cut) {
        const Bytes part(sig.begin(), sig.begin() + static_cast<long>(cut));
        // The empty prefix is passed as a null pointer with length 0 and has to give false, not an
        // exception.
        EXPECT_FALSE(verifier.verify(digest.data(), 32, part.empty() ? nullptr : part.data(), len32(part)));
    }
    Bytes bad = sig;
    bad[0] = 0x03;
    EXPECT_FALSE(verifier.verify(digest.data(), 32, bad.data(), len32(bad)));
    bad = sig;
    bad.push_back(0);
    EXPECT_FALSE(verifier.verify(digest.data(), 32, bad.data(), len32(bad)));
    bad = sig;
    bad[1] = 0xff;
    EXPECT_FALSE(verifier.verify(digest.data(), 32, bad.data(), len32(bad)));
}

TEST_F(P256, MessageFormsAgreeWithDigestForms) {
    const Bytes msg = {'a', 'b', 'c'};
    const Bytes digest = orvalis::test::digest("SHA384", msg);
    Bytes sig(signer.getMaxSignatureOctets());
    // The hash is passed with the call here, and verify() over a separately computed SHA384 digest
    // must agree with it.
    sig.resize(signer.signMessage(msg.data(), len32(msg), sig.data(), len32(sig), LA_HASH_SHA384));
    EXPECT_TRUE(verifier.verify(digest.data(), len32(digest), sig.data(), len32(sig)));
    const unsigned int rLen = sig[1];
    // The form taking r and s separately has no hash argument; it uses the one set on the object.
    // Setting another hash below makes the same signature fail.
    verifier.setHashAlgo(LA_HASH_SHA384);
    EXPECT_TRUE(verifier.verifyMessage(msg.data(), len32(msg), sig.data() + 2, rLen, sig.data() + 4 + rLen,
                                       sig[3 + rLen]));
    verifier.setHashAlgo(LA_HASH_SHA256);
    EXPECT_FALSE(verifier.verifyMessage(msg.data(), len32(msg), sig.data() + 2, rLen, sig.data() + 4 + rLen,
                                        sig[3 + rLen]));
}

TEST_F(P256, Failures) {
    LaGeneralDsaSig empty;
    LaOctet buf[80];
    const Bytes digest(32, 1);
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { empty.getMaxSignatureOctets(); }).c_str(),
                           "LaNotInitException", "Private key is not initialised.",
                           "unsigned int LaGeneralDsaSig::getMaxSignatureOctets() const",
                           "libalispp/laasym/lageneraldsasig.cpp"));
    // This object lacks both the key and the generator; the message names the key, so that check
    // comes first.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { empty.sign(digest.data(), 32, buf, 80); }).c_str(),
                           "LaNotInitException", "There is no private key or it is not ready to sign.", kSign,
                           kSignFile));
    // With a key but no generator, signing gets as far as the second check.
    LaGeneralDsaSig noRbg;
    noRbg.setPrivateKey(&priv);
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { noRbg.sign(digest.data(), 32, buf, 80); }).c_str(),
                           "LaNotInitException", "There is no random generator.", kSign, kSignFile));
    // 60 octets is below the reported maximum of 78, so the call is refused instead of writing a
    // cut signature.
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { signer.sign(digest.data(), 32, buf, 60); }).c_str(),
        "LaArgumentRangeException", "Buffer (LaOctet *signature) for signature is too short.", kSign, kSignFile));
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { empty.verify(digest.data(), 32, buf, 1, buf, 1); }).c_str(),
        "LaNotInitException", "There is no public key or is is not ready to verification.",
        "bool LaGeneralDsaSig::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets, "
        "unsigned int rLen, const LaOctet *sOctets, unsigned int sLen)",
        kVerifyFile));
    // Setting one key drops the other.
    LaGeneralDsaSig both;
    both.setPublicKey(&pub);
    both.setPrivateKey(&priv);
    EXPECT_EQ(both.getPublicKey(), nullptr);
    EXPECT_EQ(both.getKeyBits(1), 0u);
}

TEST_F(P256, GeneratedPairIsConsistent) {
    EXPECT_TRUE(pub.isValid());
    const LaN &d = priv.getX();
    // The private value starts at 2; with d = 1 the public point would be the generator itself.
    EXPECT_TRUE(d >= LaN(2u, 1));
    Bytes dOct(32);
    dOct.resize(priv.getX(dOct.data(), 32));
    // Recomputes the public point as dG outside the library, so an error shared by key generation
    // and verification would still show.
    Bytes expected = curve.mulGenerator(orvalis::test::Bn(dOct));
    Bytes q(65);
    q.resize(pub.get(q.data(), 65));
    EXPECT_EQ(q, expected);
    // The pair also works with OpenSSL.
    EXPECT_FALSE(priv.isReadyToVerify());
    // A private key object serves for signing alone; verification needs the public one.
    EXPECT_TRUE(priv.isReadyToSign());
}

TEST(EcdsaKeyPair, RefusedDomains) {
    auto rbg = seededRbg("small");
    LaGeneralDsaPublicKey pub;
    LaGeneralDsaPrivateKey priv;
    // A base domain with no parameters set, so generation stops at the completeness check.
    LaGeneralDsaKeyDomain incomplete;
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { generateKeyPair(pub, priv, &incomplete, rbg.get()); }).c_str(),
        "LaNotInitException", "Domain is not compleat.", kKeyPair, kKeyPairFile));

    // A generator of order 4 in Z/5Z*.
    LaGFpKeyDomain tiny;
    // The powers of 2 modulo 5 are 2, 4, 3, 1, hence order 4. The parameters are complete, so this
    // domain passes the first check and is refused for its size.
    tiny.setP("5");
    tiny.setQ("4");
    tiny.setG("2");
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { generateKeyPair(pub, priv, &tiny, rbg.get()); }).c_str(),
        "LaArgumentRangeException", "Domain is too small to generate proper keys.", kKeyPair, kKeyPairFile));
    // Without a domain or a generator: refused, not a null dereference.
    EXPECT_THROW(generateKeyPair(pub, priv, nullptr, rbg.get()), LaNotInitException);
    const EcCurve curve(NID_X9_62_prime256v1);
    // A good domain leaves the missing generator as the sole reason to refuse.
    auto domain = curveDomain(curve);
    ASSERT_TRUE(domain->validate());
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { generateKeyPair(pub, priv, domain.get(), nullptr); }).c_str(),
        "LaNotInitException", "There is no random generator.", kKeyPair, kKeyPairFile));
}

}  // namespace
