/*
 * Tests DSA signing and verification with a 2048-bit p and a 224-bit q: against the Wycheproof
 * vectors, against OpenSSL in both directions, on the failure paths, and finally with the general
 * scheme in the same group. The library reads and writes a signature as two DER INTEGERs in a row,
 * so toDerSequence() and fromDerSequence() add or remove the outer SEQUENCE wherever data is
 * exchanged with the vectors or with OpenSSL. Domains are handed to keys, and keys to signers, by
 * address, so the objects are built in that order and have to outlive their users.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/ladsasig.h"
#include "laasym/lageneraldsasig.h"
#include "dsa_testing.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/dsa_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/random_data.h"
#include "testsupport/wycheproof.h"

namespace {

using dsatest::Bytes;
using dsatest::fromDerSequence;
using dsatest::len32;
using dsatest::seededRbg;
using dsatest::toDerSequence;
using orvalis::test::Bn;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;
using orvalis::test::TestRandom;

constexpr char kSign[] =
    "unsigned int LaDsaSig::sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature, unsigned int "
    "signatureLen)";
constexpr char kSignFile[] = "libalispp/laasym/dsasig_sign.cpp";

// The static local loads the file on first use and keeps it until the program ends, so references
// into its groups stay valid across tests.
const orvalis::test::WycheproofFile &wycheproof() {
    static const auto file = orvalis::test::loadWycheproof(
        orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/dsa_2048_224_sha224_test.json"));
    return file;
}

Bytes part(const orvalis::test::WycheproofGroup &g, const char *name) {
    return orvalis::test::fromHex(g.raw["publicKey"][name].get<std::string>());
}

// The Wycheproof 2048/224 domain, validated.
struct Domain {
    LaDsaKeyDomain d;
    Bytes p, q, g;
    // The constructor only stores the values. Users of this struct call d.validate() themselves
    // before they pass d to setDomain(), which refuses an UNCHECKED domain.
    explicit Domain(const orvalis::test::WycheproofGroup &group)
        : p(part(group, "p")), q(part(group, "q")), g(part(group, "g")) {
        d.setP(p.data(), len32(p));
        d.setQ(q.data(), len32(q));
        d.setG(g.data(), len32(g));
    }
};

// The length of a signature varies, so the buffer starts at the maximum and is cut to what sign()
// returns. For a 224-bit q, an INTEGER of full size takes 2 + 28 octets, or 2 + 29 when its top
// bit is set and a zero octet must precede it.
Bytes signWith(LaDsaSig &signer, const Bytes &digest) {
    Bytes sig(signer.getMaxSignatureOctets());
    sig.resize(signer.sign(digest.data(), len32(digest), sig.data(), len32(sig)));
    return sig;
}

// Valid cases verify, invalid ones are refused; the framing SEQUENCE is the
// caller's, so a case with a malformed SEQUENCE is refused before our parser.
TEST(DsaWycheproof, EveryCase) {
    const auto &file = wycheproof();
    int checked = 0;
    for (const auto &group : file.groups) {
        Domain dom(group);
        ASSERT_TRUE(dom.d.validate());
        LaDsaPublicKey key;
        key.setDomain(&dom.d);
        const Bytes y = part(group, "y");
        key.setY(y.data(), len32(y));
        ASSERT_TRUE(key.isValid());
        LaDsaSig verifier;
        verifier.setPublicKey(&key);
        for (const auto &t : group.tests) {
            const Bytes msg = t.hex("msg");
            const auto inner = fromDerSequence(t.hex("sig"));
            bool ok = false;
            // The verifier hashes the message itself here and gets the hash with the call, so
            // neither setHashAlgo() nor a random generator is needed.
            if (inner) ok = verifier.verifyMessage(msg.data(), len32(msg), inner->data(), len32(*inner), LA_HASH_SHA224);
            // Either answer is allowed for "acceptable" vectors, so they are run and counted but
            // not judged.
            if (t.result != "acceptable") {
                EXPECT_EQ(ok, t.result == "valid") << orvalis::test::describe(t);
            }
            ++checked;
        }
    }
    // The file states its own number of tests. Comparing against it keeps an empty or partly
    // loaded file from passing unnoticed.
    EXPECT_EQ(checked, file.numberOfTests);
}

class DsaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        dom = std::make_unique<Domain>(wycheproof().groups[0]);
        ASSERT_TRUE(dom->d.validate());
        TestRandom rng;
        // Drawing below q - 2 and adding 2 gives x from 2 to q - 1. That leaves out 0 and 1, whose
        // public values 1 and g are refused by isValid().
        const Bn x = Bn::randomBelow(rng, Bn(dom->q) - Bn(2)) + Bn(2);
        const Bn y = orvalis::test::modExp(Bn(dom->g), x, Bn(dom->p));
        xOct = x.bytes();
        yOct = y.bytes();
        priv.setDomain(&dom->d);
        priv.setX(xOct.data(), len32(xOct));
        priv.setY(yOct.data(), len32(yOct));
        pub.setDomain(&dom->d);
        pub.setY(yOct.data(), len32(yOct));
        rbg = seededRbg("dsa");
        signer.setPrivateKey(&priv);
        signer.setRbg(rbg.get());
        // The hash choice also sets the longest digest that sign() accepts, 32 octets here, which
        // DigestLengthRule relies on.
        signer.setHashAlgo(LA_HASH_SHA256);
        verifier.setPublicKey(&pub);
    }

    // Members are destroyed in reverse order, so the signer and verifier go first, then the
    // generator and the keys, and the domain they all depend on goes last.
    std::unique_ptr<Domain> dom;
    Bytes xOct, yOct;
    LaDsaPrivateKey priv;
    LaDsaPublicKey pub;
    std::unique_ptr<LaRbgHashIso18031> rbg;
    LaDsaSig signer, verifier;
};

TEST_F(DsaPeer, SignaturesCrossVerify) {
    // The peer holds the same p, q, g, x and y, so each side can verify what the other has signed.
    const orvalis::test::PeerKey peer = orvalis::test::dsaKey(dom->p, dom->q, dom->g, yOct, xOct);
    TestRandom rng;
    // Prints the seed with any failure, so that a failing random run can be traced to its input.
    SCOPED_TRACE(rng.seedText());
    EXPECT_TRUE(pub.isValid());
    for (int i = 0; i < 6; ++i) {
        // SHA-224 digests (the order's length); OpenSSL reads longer ones differently.
        const Bytes digest = orvalis::test::digest("SHA224", rng.bytes(rng.uniform(0, 64)));
        const Bytes ours = signWith(signer, digest);
        EXPECT_TRUE(orvalis::test::peerVerifyDigest(peer, digest, toDerSequence(ours)));
        EXPECT_TRUE(verifier.verify(digest.data(), len32(digest), ours.data(), len32(ours)));
        const auto theirs = fromDerSequence(orvalis::test::peerSignDigest(peer, digest));
        ASSERT_TRUE(theirs);
        EXPECT_TRUE(verifier.verify(digest.data(), len32(digest), theirs->data(), len32(*theirs)));
        Bytes changed = digest;
        // One flipped bit in the digest must break a signature that was accepted just before,
        // which rules out a verifier that says yes to everything.
        changed[5] ^= 1;
        EXPECT_FALSE(verifier.verify(changed.data(), len32(changed), theirs->data(), len32(*theirs)));
    }
}

TEST_F(DsaPeer, DigestLengthRule) {
    // A 32-octet digest on a 224-bit q is reduced modulo q, not cut.
    const Bytes digest = orvalis::test::digest("SHA256", Bytes{1});
    const Bytes sig = signWith(signer, digest);
    EXPECT_TRUE(verifier.verify(digest.data(), 32, sig.data(), len32(sig)));
    // The signature was made over 32 octets and is now verified with the digest modulo q, written
    // as 28 octets. This succeeds only if the whole digest was reduced; keeping its first 28
    // octets would give another number.
    const Bytes reduced = (Bn(digest) % Bn(dom->q)).bytes(28);
    EXPECT_TRUE(verifier.verify(reduced.data(), 28, sig.data(), len32(sig)));

    // One octet more than SHA-256 produces. The 80-octet buffer exceeds the 70-octet maximum, so
    // the digest length is the only thing to object to.
    const Bytes tooLong(33, 1);
    LaOctet buf[80];
    EXPECT_TRUE(isSiteText(
        thrownText<LaMessageToLongException>([&] { signer.sign(tooLong.data(), 33, buf, 80); }).c_str(),
        "LaMessageToLongException", "LA-MESSAGE-TO-LONG: Digest you are trying sign is too long.", kSign, kSignFile));
    LaDsaSig noHash;
    noHash.setPrivateKey(&priv);
    noHash.setRbg(rbg.get());
    // With no hash chosen, even a digest of one octet counts as too long.
    EXPECT_THROW(noHash.sign(digest.data(), 1, buf, 80), LaMessageToLongException);
}

TEST_F(DsaPeer, Failures) {
    const Bytes digest(28, 3);
    LaOctet buf[80];
    // The bound is twice the length of q plus 14 octets: 2 * 28 + 14 = 70.
    EXPECT_EQ(signer.getMaxSignatureOctets(), 2u * 28 + 14);
    EXPECT_TRUE(isSiteText(
        thrownText<LaArgumentRangeException>([&] { signer.sign(digest.data(), 28, buf, 20); }).c_str(),
        "LaArgumentRangeException", "Buffer for signature (LaOctet *signature) is too short.", kSign, kSignFile));
    LaDsaSig empty;
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { empty.sign(digest.data(), 28, buf, 80); }).c_str(),
                           "LaNotInitException", "There is no random generator.", kSign, kSignFile));
    // With both parts absent the generator was reported first. Once it is supplied the complaint
    // moves to the key, which fixes the order of the checks.
    empty.setRbg(rbg.get());
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { empty.sign(digest.data(), 28, buf, 80); }).c_str(),
                           "LaNotInitException", "There is no key or it is not ready to sign operation.", kSign,
                           kSignFile));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { empty.getMaxSignatureOctets(); }).c_str(),
                           "LaNotInitException", "Private key is not initialised.",
                           "unsigned int LaDsaSig::getMaxSignatureOctets() const", "libalispp/laasym/ladsasig.cpp"));
    EXPECT_TRUE(isSiteText(
        thrownText<LaNotInitException>([&] { empty.verify(digest.data(), 28, buf, 1, buf, 1); }).c_str(),
        "LaNotInitException", "Public key is not initialised or no ready to verify operation.",
        "bool LaDsaSig::verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets, unsigned int "
        "rLen, const LaOctet *sOctets, unsigned int sLen)",
        "libalispp/laasym/dsasig_verify.cpp"));
    const Bytes sig = signWith(signer, digest);
    // In the two INTEGERs, octet 0 is the tag of r, octet 1 its length, and r starts at 2. The tag
    // and length of s follow, so s starts at 4 + rLen, for example at 32 when r has 28 octets. One
    // length octet is enough because r has at most 29.
    const unsigned int rLen = sig[1];
    const Bytes r(sig.begin() + 2, sig.begin() + 2 + rLen), s(sig.begin() + 4 + rLen, sig.end());
    const Bytes zero{0};
    // r and s must both lie between 1 and q - 1, so r = 0 and, on the next line, s = q are
    // refused. Swapping the two is refused as well. The last call uses the same slices in the
    // right order and succeeds, so the refusals do not come from a bad split.
    EXPECT_FALSE(verifier.verify(digest.data(), 28, zero.data(), 1, s.data(), len32(s)));
    EXPECT_FALSE(verifier.verify(digest.data(), 28, r.data(), len32(r), dom->q.data(), len32(dom->q)));
    EXPECT_FALSE(verifier.verify(digest.data(), 28, s.data(), len32(s), r.data(), len32(r)));
    EXPECT_TRUE(verifier.verify(digest.data(), 28, r.data(), len32(r), s.data(), len32(s)));
}

// EC-DSA's general scheme also runs in the multiplicative group (digest cut
// to q's bits), and its key-pair generation checks itself.
TEST_F(DsaPeer, GeneralSchemeOverGFp) {
    LaGeneralDsaPublicKey gpub;
    LaGeneralDsaPrivateKey gpriv;
    // Fills both keys from the validated domain, so neither needs a setDomain() call first.
    generateKeyPair(gpub, gpriv, &dom->d, rbg.get());
    EXPECT_TRUE(gpub.isValid());
    LaGeneralDsaSig s, v;
    s.setPrivateKey(&gpriv);
    s.setRbg(rbg.get());
    v.setPublicKey(&gpub);
    // SHA-224 gives 28 octets, exactly the length of q, so nothing has to be cut and OpenSSL works
    // on the same number.
    const Bytes digest = orvalis::test::digest("SHA224", Bytes{9});
    Bytes sig(s.getMaxSignatureOctets());
    sig.resize(s.sign(digest.data(), 28, sig.data(), len32(sig)));
    EXPECT_TRUE(v.verify(digest.data(), 28, sig.data(), len32(sig)));
    // The same pair through OpenSSL.
    Bytes x(28), y(256);
    // getX() and get() return the octets written, and the buffers are cut to that before they go
    // to the peer.
    x.resize(gpriv.getX(x.data(), 28));
    y.resize(gpub.get(y.data(), 256));
    const orvalis::test::PeerKey peer = orvalis::test::dsaKey(dom->p, dom->q, dom->g, y, x);
    EXPECT_TRUE(orvalis::test::peerVerifyDigest(peer, digest, toDerSequence(sig)));
}

}  // namespace
