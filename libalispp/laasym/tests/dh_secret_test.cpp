/*
 * Compares Diffie-Hellman agreement over elliptic curves, over GF(p) and in the TLS form with
 * OpenSSL and with Wycheproof vectors. A typical test draws or loads a key pair, hands pointers to
 * both keys to a secret object, calls generateSecret and compares the octets with what the other
 * side derives. The private key goes in before the public one, because the elliptic-curve class
 * drops its public key when a private key is set. The failure tests match the exception type,
 * message, function signature and source path, so renaming or moving library code changes their
 * expected strings. The elliptic-curve secret keeps its full field width, while the GF(p) and TLS
 * secrets come without leading zero octets.
 */
#include <memory>
#include <iterator>
#include <optional>
#include <string>
#include <tuple>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "labasic/laexception.h"
#include "laasym/lacurvesets.h"
#include "laasym/ladhgfpsecret.h"
#include "laasym/lageneraldhsecret.h"
#include "laasym/lageneraldsasig.h"
#include "dsa_testing.h"
#include "testsupport/dh_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/kdf_oracle.h"
#include "testsupport/wycheproof.h"

namespace {

using dsatest::curveDomain;
using dsatest::len32;
using dsatest::seededRbg;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;

// These paths are the expected source locations handed to isSiteText, so they have to follow the
// library sources when those move.
constexpr const char *GENERAL_FILE = "libalispp/laasym/lageneraldhsecret.cpp";
constexpr const char *GFP_FILE = "libalispp/laasym/ladhgfpsecret.cpp";
constexpr const char *TLS_FILE = "libalispp/laasym/ladhgfpsecret_ctlsv1.cpp";

// The buffer has exactly the announced size, so getSecret must report that same length. The check
// is EXPECT because the fatal ASSERT macros can't be used in a function that returns a value.
Bytes secretOf(const LaAsymSecret &s) {
    Bytes out(s.getSecretOctets());
    EXPECT_EQ(s.getSecret(out.data(), len32(out)), out.size());
    return out;
}

// Removes only the zeros in front: 00 00 1f 00 becomes 1f 00, and an input of zeros alone becomes
// empty. It brings a padded secret and a minimal one to the same form before they are compared.
Bytes stripZeros(Bytes b) {
    std::size_t i = 0;
    while (i < b.size() && b[i] == 0) ++i;
    return Bytes(b.begin() + static_cast<long>(i), b.end());
}

// ---- EC-DH on P-256 ----

class P256Dh : public ::testing::Test {
protected:
    // Runs before each test of the fixture, so no test sees a domain changed by another. A failed
    // ASSERT here makes GoogleTest skip the test body, so the bodies can rely on a validated
    // domain.
    void SetUp() override {
        domain = curveDomain(curve);
        ASSERT_TRUE(domain->validate());
    }

    // The buffer is larger than the 65 octets of an uncompressed P-256 point; get() returns the
    // length it wrote and the result is cut to that.
    Bytes encoded(const LaGeneralDsaPublicKey &key) const {
        Bytes out(133);
        out.resize(key.get(out.data(), len32(out)));
        return out;
    }

    orvalis::test::EcCurve curve{NID_X9_62_prime256v1};
    std::unique_ptr<LaEpDsaKeyDomain> domain;
};

// The point of a named-curve P-256 SubjectPublicKeyInfo in minimal DER, in
// uncompressed (65 octets) or compressed (33 octets) form; nullopt for any
// other encoding.
std::optional<Bytes> p256PointFromSpki(const Bytes &der) {
    // This sequence is 21 octets long. The outer length is therefore 21 + 3 + 65 = 89 for an
    // uncompressed point and 21 + 3 + 33 = 57 for a compressed one, both below 128, so a single
    // DER length octet is enough.
    static const Bytes algorithm = fromHex("301306072a8648ce3d020106082a8648ce3d030107");
    for (const std::size_t pointLen : {std::size_t{65}, std::size_t{33}}) {
        Bytes prefix{0x30, static_cast<std::uint8_t>(algorithm.size() + 3 + pointLen)};
        prefix.insert(prefix.end(), algorithm.begin(), algorithm.end());
        // Header of the BIT STRING: its length counts the point plus the octet for unused bits,
        // which is zero, giving 66 or 34.
        prefix.insert(prefix.end(), {0x03, static_cast<std::uint8_t>(pointLen + 1), 0x00});
        // The size test comes first, so std::equal can't read past the end of a short input. It
        // also refuses trailing octets, since only 91 or 59 octets in total can match.
        if (der.size() == prefix.size() + pointLen && std::equal(prefix.begin(), prefix.end(), der.begin())) {
            return Bytes(der.begin() + static_cast<long>(prefix.size()), der.end());
        }
    }
    return std::nullopt;
}

// Valid cases must agree on the secret, invalid ones must be refused.
// Rule deciding the "acceptable" cases: only the named-curve P-256 key in
// minimal DER is taken, so keys with explicit curve parameters and the
// lenient BER encodings are refused; compressed points are accepted and
// must give the expected secret.
TEST_F(P256Dh, WycheproofEcdh) {
    const auto file = orvalis::test::loadWycheproof(
        orvalis::test::testDataFile(TEST_DATA_DIR, "wycheproof/ecdh_secp256r1_test.json"));
    // Compared with the count stated in the vector file at the end, so a loader that dropped cases
    // would make the test fail instead of passing unnoticed.
    int checked = 0;
    for (const auto &group : file.groups) {
        for (const auto &t : group.tests) {
            SCOPED_TRACE(orvalis::test::describe(t));
            const Bytes priv = t.hex("private");
            LaGeneralDsaPrivateKey privateKey;
            privateKey.setDomain(domain.get());
            // Set outside the try block: a private key that is refused ends the test with an
            // exception and isn't mistaken for a refused public key.
            privateKey.setX(priv.data(), len32(priv));
            LaGeneralDsaPublicKey publicKey;
            // dh keeps pointers to the keys, so it is declared after them and destroyed before
            // them.
            LaGeneralDhSecret dh(LA_HASH_SHA1);
            std::optional<Bytes> agreed;
            if (const auto point = p256PointFromSpki(t.hex("public"))) {
                try {
                    publicKey.setDomain(domain.get());
                    publicKey.setH(point->data(), len32(*point));
                    // In the reverse order dh would hold no public key at generateSecret, and the
                    // valid cases would count as refused.
                    dh.setPrivateKey(&privateKey);
                    dh.setPublicKey(&publicKey);
                    dh.generateSecret();
                    // Reached only if each step before it succeeded, so an empty agreed covers a
                    // refusal by the parser as well as one by the library.
                    agreed = secretOf(dh);
                } catch (const LaException &) {
                }
            }
            // A case marked neither valid nor invalid passes both branches without a demand on
            // whether it is taken; if it is, the comparison below still checks its secret.
            if (t.result == "valid") {
                ASSERT_TRUE(agreed.has_value());
            } else if (t.result == "invalid") {
                EXPECT_FALSE(agreed.has_value());
            }
            if (agreed) {
                EXPECT_EQ(*agreed, t.hex("shared"));
            }
            ++checked;
        }
    }
    EXPECT_EQ(checked, file.numberOfTests);
}

// Both ways of drawing our pair: the signing pair with its signature check
// and the pair for one agreement.
TEST_F(P256Dh, AgreesWithOpenSslBothWays) {
    auto rbg = seededRbg("ecdh-peer");
    for (int round = 0; round < 4; ++round) {
        LaGeneralDsaPublicKey ourPublic;
        LaGeneralDsaPrivateKey ourPrivate;
        // Rounds 1 and 3 draw the pair for one agreement, rounds 0 and 2 the signing pair, so each
        // way meets two different OpenSSL peers.
        if (round % 2)
            generateAgreementKeyPair(ourPublic, ourPrivate, domain.get(), rbg.get());
        else
            generateKeyPair(ourPublic, ourPrivate, domain.get(), rbg.get());
        EXPECT_TRUE(ourPublic.isValid());
        const auto peer = orvalis::test::ecGenerate("P-256");
        const Bytes peerPoint = orvalis::test::ecPublicPoint(peer);
        LaGeneralDsaPublicKey peerPublic;
        peerPublic.setDomain(domain.get());
        peerPublic.setH(peerPoint.data(), len32(peerPoint));

        LaGeneralDhSecret dh(LA_HASH_SHA256);
        dh.setPrivateKey(&ourPrivate);
        dh.setPublicKey(&peerPublic);
        dh.generateSecret();
        const Bytes ours = secretOf(dh);
        // The length is fixed even if the shared x coordinate begins with zero octets, which is
        // why no stripZeros is applied here, unlike in the GF(p) tests.
        EXPECT_EQ(ours.size(), 32u);
        // The peer derives from our encoded public key, so this line checks that encoding as well
        // as the agreement itself.
        EXPECT_EQ(ours, orvalis::test::peerDerive(peer, orvalis::test::ecPublicKey("P-256", encoded(ourPublic))));
    }
}

TEST_F(P256Dh, KeyFailures) {
    auto rbg = seededRbg("ecdh-failures");
    LaGeneralDsaPublicKey pub;
    LaGeneralDsaPrivateKey priv;
    generateKeyPair(pub, priv, domain.get(), rbg.get());
    LaGeneralDhSecret dh(LA_HASH_SHA1);
    const char *fn = "void LaGeneralDhSecret::generateSecret(void)";

    // Neither key is set yet, and the message names the public one: that check comes first.
    std::string text = thrownText<LaNotInitException>([&] { dh.generateSecret(); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "There is no public key or it is not ready.", fn,
                           GENERAL_FILE));
    // setPrivateKey forgets a public key given before it.
    dh.setPublicKey(&pub);
    dh.setPrivateKey(&priv);
    EXPECT_EQ(dh.getPublicKey(), nullptr);
    // Only the exception type matters here, so the returned text is dropped; thrownText still
    // checks that the call throws.
    thrownText<LaNotInitException>([&] { dh.generateSecret(); });

    // A new object is needed, as dh already holds a private key by now.
    LaGeneralDhSecret noPrivate(LA_HASH_SHA1);
    noPrivate.setPublicKey(&pub);
    text = thrownText<LaNotInitException>([&] { noPrivate.generateSecret(); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "There is no private key or it is not ready.", fn,
                           GENERAL_FILE));

    // A point off the curve is refused and the key in place stays.
    dh.setPublicKey(&pub);
    Bytes offCurve = encoded(pub);
    // Changing one bit of the last octet keeps the length and the first octet of the encoding, so
    // the refusal has to come from the point and not from its format.
    offCurve.back() ^= 1;
    LaGeneralDsaPublicKey bad;
    bad.setDomain(domain.get());
    // setH takes the altered point without throwing. The refusal comes one step later, from
    // setPublicKey of the secret object.
    bad.setH(offCurve.data(), len32(offCurve));
    text = thrownText<LaInvalidKeyException>([&] { dh.setPublicKey(&bad); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaInvalidKeyException", "Public key is invalid.",
                           "void LaGeneralDhSecret::setPublicKey(const LaGeneralDhPublicKey *key)", GENERAL_FILE));
    // The comparison is by address: the object holds the caller's key, not a copy, so pub has to
    // outlive its use in dh.
    EXPECT_EQ(dh.getPublicKey(), &pub);
}

TEST_F(P256Dh, SecretAccessFailures) {
    LaGeneralDhSecret dh(LA_HASH_SHA1);
    LaOctet buf[32];
    // The buffer would be large enough for a P-256 secret, so the only reason left for the refusal
    // is that no secret exists yet.
    std::string text = thrownText<LaNotInitException>([&] { dh.getSecret(buf, sizeof buf); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "secret has not been generated",
                           "LaAsymSecret::getSecret()", "libalispp/laasym/laasymsecret.cpp"));

    auto rbg = seededRbg("ecdh-access");
    LaGeneralDsaPublicKey pub;
    LaGeneralDsaPrivateKey priv;
    generateKeyPair(pub, priv, domain.get(), rbg.get());
    dh.setPrivateKey(&priv);
    dh.setPublicKey(&pub);
    dh.generateSecret();
    // One octet less than the 32 needed must throw; the exact size is accepted by the call below,
    // so the boundary is tested on both sides.
    text = thrownText<LaArgumentRangeException>([&] { dh.getSecret(buf, 31); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "secret array is too little",
                           "LaAsymSecret::getSecret()", "libalispp/laasym/laasymsecret.cpp"));
    EXPECT_EQ(dh.getSecret(buf, 32), 32u);
}

// ---- keys of two domains ----

// A domain on P-256's curve and order with 2G as generator.
std::unique_ptr<LaEpDsaKeyDomain> p256WithAnotherGenerator() {
    Bytes a(32), b(32), p(32), g(65), n(32);
    laEpP256.getA(a.data(), 32);
    laEpP256.getB(b.data(), 32);
    laEpP256.getP(p.data(), 32);
    laEpP256.getOrder(n.data(), 32);
    // The created element belongs to the caller, hence the unique_ptr. It is written out as octets
    // because setGen takes an encoded point.
    const std::unique_ptr<LaGroupElem> twice(
        laEpP256.getGroup()->createExp(LaN(2u, 1), laEpP256.getGen()));
    laEpP256.getGroup()->asOctetString(twice.get(), g.data(), 65);
    auto d = std::make_unique<LaEpDsaKeyDomain>();
    d->setCurve(a.data(), 32, b.data(), 32, p.data(), 32);
    d->setGen(g.data(), 65);
    d->setOrder(n.data(), 32);
    const LaOctet one = 1;
    d->setCofactor(&one, 1);
    // Sets the status directly, without the checks that validate() would run on these parameters.
    d->markValid();
    return d;
}

// The public key must be of the private key's domain. Another curve (of
// another element kind, over a prime of the same or another size, over a
// binary field), a group modulo p or another generator is refused before any
// arithmetic, both ways round, and the secret in place stays.
TEST(GeneralDhDomains, RefusesAPublicKeyOfAnotherDomain) {
    LaDhGFpKeyDomain small;
    small.setP("2879");
    small.setQ("1439");
    small.setG("4");
    ASSERT_TRUE(small.validate());
    const auto otherGenerator = p256WithAnotherGenerator();
    const std::pair<const char *, const LaGeneralDsaKeyDomain *> domains[] = {
        {"P-256", &laEpP256},
        {"brainpoolP256r1", &laEpBrainpoolP256r1},
        {"P-384", &laEpP384},
        {"B-163", &laE2nB163},
        {"GF(2879)", &small},
        {"P-256 with 2G", otherGenerator.get()},
    };
    // With 6 entries the loops below try 6 * 5 = 30 ordered pairs, so each combination is met with
    // the private key on either side.
    constexpr std::size_t count = std::size(domains);
    auto rbg = seededRbg("ecdh-domains");
    LaGeneralDsaPublicKey publics[count];
    LaGeneralDsaPrivateKey privates[count];
    for (std::size_t i = 0; i < count; ++i) generateKeyPair(publics[i], privates[i], domains[i].second, rbg.get());

    for (std::size_t own = 0; own < count; ++own) {
        LaGeneralDhSecret dh(LA_HASH_SHA1);
        dh.setPrivateKey(&privates[own]);
        dh.setPublicKey(&publics[own]);
        dh.generateSecret();
        // The agreement with the matching key serves as a control run and gives the secret that
        // later refusals must leave untouched.
        const Bytes before = secretOf(dh);
        for (std::size_t other = 0; other < count; ++other) {
            if (other == own) continue;
            SCOPED_TRACE(std::string(domains[own].first) + " private key, " + domains[other].first + " public key");
            // Setting the private key again drops the public key of the previous pass, so each
            // pair starts from the same state.
            dh.setPrivateKey(&privates[own]);
            // The key is accepted at this point because it is valid in its own domain; the two
            // domains are compared only in generateSecret.
            dh.setPublicKey(&publics[other]);
            const std::string text = thrownText<LaInvalidKeyException>([&] { dh.generateSecret(); });
            EXPECT_TRUE(isSiteText(text.c_str(), "LaInvalidKeyException", "Public key belongs to another domain.",
                                   "void LaGeneralDhSecret::generateSecret(void)", GENERAL_FILE));
            EXPECT_EQ(secretOf(dh), before);
        }
    }
}

// Equal parameters in other objects are one domain: the SEC 2 set beside
// the FIPS one, and a domain built here from OpenSSL's values.
TEST(GeneralDhDomains, EqualParametersInOtherObjectsAgree) {
    const orvalis::test::EcCurve curve{NID_X9_62_prime256v1};
    const auto built = curveDomain(curve);
    ASSERT_TRUE(built->validate());
    auto rbg = seededRbg("ecdh-same-values");
    LaGeneralDsaPublicKey ownPublic, peerPublic;
    LaGeneralDsaPrivateKey own, peer;
    generateKeyPair(ownPublic, own, &laEpP256, rbg.get());
    generateKeyPair(peerPublic, peer, &laEpP256, rbg.get());
    // The peer point goes through its octet form so that it can be loaded again under each of the
    // other domain objects.
    Bytes point(65);
    point.resize(peerPublic.get(point.data(), len32(point)));

    LaGeneralDhSecret dh(LA_HASH_SHA1);
    dh.setPrivateKey(&own);
    dh.setPublicKey(&peerPublic);
    dh.generateSecret();
    const Bytes expected = secretOf(dh);
    // Both casts are there to give the initializer list one common element type.
    for (const LaEpDsaKeyDomain *domain : {static_cast<const LaEpDsaKeyDomain *>(&laEpSecp256r1),
                                           static_cast<const LaEpDsaKeyDomain *>(built.get())}) {
        LaGeneralDsaPublicKey same;
        same.setDomain(domain);
        same.setH(point.data(), len32(point));
        // The private key stays on laEpP256 while the public one refers to another object, so a
        // comparison of domain addresses instead of values would fail this test.
        dh.setPrivateKey(&own);
        dh.setPublicKey(&same);
        dh.generateSecret();
        EXPECT_EQ(secretOf(dh), expected);
    }
}

// ---- X9.63 derivation ----

TEST(DeriveKeyX963, MatchesOpenSsl) {
    // The derivation takes the shared secret as an argument, so any fixed octets do and no key
    // agreement has to come first.
    const Bytes z = fromHex("96c05619d56c328ab95fe84b18264b08725b85e33fd34f08");
    const Bytes info = fromHex("a1b2c3d4e5");
    for (const auto &[algo, name] : {std::pair{LA_HASH_SHA1, "SHA1"}, std::pair{LA_HASH_SHA256, "SHA256"}}) {
        LaGeneralDhSecret dh(algo);
        // The lengths sit around the block limits. With SHA-1's 20 octets, 20 fills one block, 21
        // needs one octet of a second and 41 one octet of a third; with SHA-256's 32 octets, 41
        // needs two blocks and 64 fills exactly two.
        for (const unsigned int outLen : {1u, 20u, 21u, 41u, 64u}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(outLen));
            Bytes out(outLen);
            dh.deriveKeyX963(out.data(), outLen, info.data(), len32(info), z.data(), len32(z));
            EXPECT_EQ(out, orvalis::test::x963Kdf(name, z, info, outLen));
        }
    }
    // setHashAlgo switches the hash of later derivations.
    LaGeneralDhSecret dh(LA_HASH_SHA1);
    EXPECT_EQ(dh.setHashAlgo(LA_HASH_SHA256)->getHashOctets(), 32u);
    Bytes out(40);
    // A null pointer with length 0 stands for empty info. The 40 octets take one full SHA-256
    // block and 8 octets of a second.
    dh.deriveKeyX963(out.data(), 40, nullptr, 0, z.data(), len32(z));
    EXPECT_EQ(out, orvalis::test::x963Kdf("SHA256", z, {}, 40));
}

// ---- GF(p) Diffie-Hellman ----

class FfdheDh : public ::testing::Test {
protected:
    // Runs once for the whole suite: the OpenSSL key and the validated domain are shared by its
    // tests, which only read them. A test that changed either would affect the ones after it.
    static void SetUpTestSuite() {
        peer = std::make_unique<orvalis::test::PeerKey>(orvalis::test::dhGenerate("ffdhe2048"));
        domain = std::make_unique<LaDhGFpKeyDomain>();
        p = orvalis::test::keyParam(*peer, "p");
        const Bytes q = orvalis::test::keyParam(*peer, "q"), g = orvalis::test::keyParam(*peer, "g");
        domain->setP(p.data(), len32(p));
        domain->setQ(q.data(), len32(q));
        domain->setG(g.data(), len32(g));
        ASSERT_TRUE(domain->validate());
    }
    // Frees the shared objects when the suite ends instead of leaving them to static destruction
    // at program exit.
    static void TearDownTestSuite() {
        domain.reset();
        peer.reset();
    }

    static inline std::unique_ptr<orvalis::test::PeerKey> peer;
    static inline std::unique_ptr<LaDhGFpKeyDomain> domain;
    static inline Bytes p;
};

TEST_F(FfdheDh, AgreesWithOpenSslBothWays) {
    auto rbg = seededRbg("ffdhe-peer");
    LaDhGFpPublicKey ourPublic;
    LaDhGFpPrivateKey ourPrivate;
    generateKeyPair(ourPublic, ourPrivate, domain.get(), rbg.get());
    // An exponent of 0 or 1 would publish 1 or the generator itself, so the draw has to start at
    // 2.
    EXPECT_GE(ourPrivate.getX(), LaN(2u, 1));
    EXPECT_TRUE(ourPublic.isValid());

    LaDhGFpPublicKey peerPublic;
    peerPublic.setDomain(domain.get());
    const Bytes y = orvalis::test::keyParam(*peer, "pub");
    peerPublic.setY(y.data(), len32(y));

    LaDhGFpSecret dh;
    dh.setPrivateKey(&ourPrivate);
    dh.setPublicKey(&peerPublic);
    dh.generateSecret();
    const Bytes ours = secretOf(dh);
    // Checks on its own that the library has already dropped leading zeros. The OpenSSL result is
    // stripped below, so the comparison there holds whether or not that side pads.
    EXPECT_EQ(ours, stripZeros(ours));
    // 256 octets hold any value modulo the 2048-bit prime; the vector is then cut to the length
    // getY returns.
    Bytes ourY(256);
    ourY.resize(ourPublic.getY(ourY.data(), len32(ourY)));
    EXPECT_EQ(ours, stripZeros(orvalis::test::peerDerive(*peer, orvalis::test::dhPublicKey("ffdhe2048", ourY))));
}

// RFC 7919: the peer value must satisfy 1 < y < p - 1 (a zero value counts
// as not set and throws LaNotInitException before the range check).
TEST_F(FfdheDh, RefusesPeerValuesOutOfRange) {
    auto rbg = seededRbg("ffdhe-range");
    LaDhGFpPublicKey ourPublic;
    LaDhGFpPrivateKey ourPrivate;
    generateKeyPair(ourPublic, ourPrivate, domain.get(), rbg.get());
    const LaN pN(p.data(), len32(p), 0);
    // Both ends of the range are tested with their neighbours: 1, p - 1, p and p + 1 are refused,
    // 2 and p - 2 accepted. A peer value of 1 always gives the secret 1, and p - 1 can give only 1
    // or p - 1.
    const std::pair<LaN, bool> cases[] = {{LaN(1u, 1), false}, {pN - 1u, false},   {pN, false},
                                          {pN + 1u, false},   {LaN(2u, 1), true}, {pN - 2u, true}};
    for (const auto &[y, accepted] : cases) {
        SCOPED_TRACE(accepted ? "in range" : "out of range");
        LaDhGFpPublicKey peerPublic;
        peerPublic.setDomain(domain.get());
        peerPublic.setY(y);
        LaDhGFpSecret dh;
        dh.setPrivateKey(&ourPrivate);
        // Unlike the elliptic-curve class, this one takes an invalid key here without throwing and
        // refuses it in generateSecret.
        dh.setPublicKey(&peerPublic);
        if (accepted) {
            dh.generateSecret();
            EXPECT_GT(dh.getSecretOctets(), 0u);
        } else {
            const std::string text = thrownText<LaInvalidKeyException>([&] { dh.generateSecret(); });
            EXPECT_TRUE(isSiteText(text.c_str(), "LaInvalidKeyException", "Public key is invalid.",
                                   "void LaDhGFpSecret::generateSecret(void)", GFP_FILE));
            // After a refusal the object reports length 0, so no partial secret can be read as a
            // result.
            EXPECT_EQ(dh.getSecretOctets(), 0u);
        }

        // The same values go through the TLS class, which takes p, g and the peer value as octets
        // and keeps its private exponent inside. Its own pair must exist before generateSecret, or
        // the call would fail as incomplete and not on the range.
        LaDhGFpSecret_CTLSV1 tls;
        tls.setP(p.data(), static_cast<int>(p.size()));
        const LaOctet two = 2;
        tls.setG(&two, 1);
        LaDhGFpPublicKey_CTLSV1 own;
        tls.generateKeyPair(own, rbg.get());
        Bytes yOct(300);
        yOct.resize(y.getOctets(yOct.data(), len32(yOct)));
        tls.setPeerValue(yOct.data(), static_cast<int>(yOct.size()));
        if (accepted) {
            tls.generateSecret();
        } else {
            const std::string text = thrownText<LaInvalidKeyException>([&] { tls.generateSecret(); });
            EXPECT_TRUE(isSiteText(text.c_str(), "LaInvalidKeyException", "Public key is invalid.",
                                   "void LaDhGFpSecret_CTLSV1::generateSecret(void)", TLS_FILE));
        }
    }
}

TEST_F(FfdheDh, KeyFailures) {
    auto rbg = seededRbg("ffdhe-failures");
    LaDhGFpPublicKey pub;
    LaDhGFpPrivateKey priv;
    generateKeyPair(pub, priv, domain.get(), rbg.get());
    const char *fn = "void LaDhGFpSecret::generateSecret(void)";
    LaDhGFpSecret dh;
    std::string text = thrownText<LaNotInitException>([&] { dh.generateSecret(); });
    EXPECT_TRUE(
        isSiteText(text.c_str(), "LaNotInitException", "There is no public key or it is not ready.", fn, GFP_FILE));
    // The same object goes on with a public key only, so the check for the private key is the next
    // one to fail.
    dh.setPublicKey(&pub);
    text = thrownText<LaNotInitException>([&] { dh.generateSecret(); });
    EXPECT_TRUE(
        isSiteText(text.c_str(), "LaNotInitException", "There is no private key or it is not ready.", fn, GFP_FILE));

    // No parameter is set, so generateKeyPair has to stop before it draws anything.
    LaDhGFpKeyDomain incomplete;
    text = thrownText<LaNotInitException>([&] { generateKeyPair(pub, priv, &incomplete, rbg.get()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Domain is not compleat.",
                           "void generateKeyPair(LaDhGFpPublicKey &publicKey, LaDhGFpPrivateKey &privateKey, const "
                           "LaDhGFpKeyDomain *domain, LaRbg *rbg)",
                           GFP_FILE));
}

// Key-pair generation refuses what it cannot draw from: no domain, no
// generator, and a q that leaves no x with 2 <= x <= q - 2 (q = 3 here,
// whose domain validates); the smallest usable q (5) gives x of 2 or 3.
TEST(DhGFpSmall, KeyPairGenerationRefusesWhatItCannotDrawFrom) {
    const char *fn = "void generateKeyPair(LaDhGFpPublicKey &publicKey, LaDhGFpPrivateKey &privateKey, const "
                     "LaDhGFpKeyDomain *domain, LaRbg *rbg)";
    auto rbg = seededRbg("ffdhe-tiny");
    LaDhGFpKeyDomain tiny;
    tiny.setP("7");
    tiny.setQ("3");
    tiny.setG("2");
    // The domain is sound, since 7 = 2 * 3 + 1 and 2^3 = 8 = 1 mod 7. The refusal below is thus
    // about the size of q: the range from 2 to q - 2 = 1 is empty.
    ASSERT_TRUE(tiny.validate());
    LaDhGFpPublicKey pub;
    LaDhGFpPrivateKey priv;
    std::string text = thrownText<LaArgumentRangeException>([&] { generateKeyPair(pub, priv, &tiny, rbg.get()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Domain is too small to generate proper keys.",
                           fn, GFP_FILE));
    text = thrownText<LaNotInitException>([&] { generateKeyPair(pub, priv, nullptr, rbg.get()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Domain is not compleat.", fn, GFP_FILE));

    LaDhGFpKeyDomain five;
    five.setP("11");
    five.setQ("5");
    five.setG("3");
    // 3 has order 5 modulo 11, as 3^5 = 243 = 22 * 11 + 1. With x of 2 or 3 the public values are
    // 9 and 27 mod 11 = 5.
    ASSERT_TRUE(five.validate());
    text = thrownText<LaNotInitException>([&] { generateKeyPair(pub, priv, &five, nullptr); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "There is no random generator.", fn, GFP_FILE));
    // With only two possible values, repeated draws make it likely that both ends of the range are
    // reached.
    for (int i = 0; i < 20; ++i) {
        generateKeyPair(pub, priv, &five, rbg.get());
        EXPECT_TRUE(priv.getX() == LaN(2u, 1) || priv.getX() == LaN(3u, 1));
        EXPECT_TRUE(pub.isValid());
    }
}

// A small domain (p = 2879 = 2 * 1439 + 1, g = 4 of order 1439) where one
// secret in about eleven is below 256: it comes out as one octet, on both sides.
TEST(DhGFpSmall, SecretDropsLeadingZeroOctets) {
    LaDhGFpKeyDomain small;
    small.setP("2879");
    small.setQ("1439");
    small.setG("4");
    ASSERT_TRUE(small.validate());
    const LaModulus p(LaN("2879"), 9);
    int shortSecrets = 0;
    for (unsigned int a = 2; a < 40; ++a) {
        // Keeps both exponents in range: a runs from 2 to 39 and b from 17 to 276, all below q =
        // 1439.
        const unsigned int b = a * 7 + 3;
        LaDhGFpPrivateKey privA, privB;
        LaDhGFpPublicKey pubA, pubB;
        for (auto [priv, pub, x] : {std::tuple{&privA, &pubA, a}, std::tuple{&privB, &pubB, b}}) {
            // Computes y = 4^x mod p with the library's own helper. In the first pass a = 2 gives
            // 16 and b = 17 gives 968, so both sides reach 968^2 mod 2879 = 1349, the two octets
            // 05 45.
            const LaOctMem y = laDhMinimalSecret(LaN(4u, 1), LaN(x, 1), p);
            priv->setDomain(&small);
            priv->setX(LaN(x, 1));
            pub->setDomain(&small);
            pub->setY(y.getBuffer(), y.getLength());
        }
        LaDhGFpSecret sideA, sideB;
        sideA.setPrivateKey(&privA);
        sideA.setPublicKey(&pubB);
        sideB.setPrivateKey(&privB);
        sideB.setPublicKey(&pubA);
        sideA.generateSecret();
        sideB.generateSecret();
        const Bytes z = secretOf(sideA);
        EXPECT_EQ(z, secretOf(sideB));
        // Has to be fatal, because the next line reads z[0].
        ASSERT_FALSE(z.empty());
        EXPECT_NE(z[0], 0);
        if (z.size() == 1) ++shortSecrets;
    }
    // Makes sure the short case really occurred; without it the loop could pass while testing
    // two-octet secrets only.
    EXPECT_GT(shortSecrets, 0);
}

// Block j = SHA-1(Z || info1 || j || info2 || info3 || info5 || info4): with
// info1 and info2 the DER of RFC 2631's OtherInfo around the counter, this is
// OpenSSL's X942KDF-ASN1; with info1 empty it is X9.63 over the rest.
TEST_F(FfdheDh, DeriveKeyX942MatchesOpenSsl) {
    auto rbg = seededRbg("ffdhe-x942");
    LaDhGFpPublicKey pub;
    LaDhGFpPrivateKey priv;
    generateKeyPair(pub, priv, domain.get(), rbg.get());
    LaDhGFpSecret dh;
    dh.setPrivateKey(&priv);
    // Pairing the private key with its own public key is enough here, since only some secret known
    // to both derivations is needed.
    dh.setPublicKey(&pub);
    dh.generateSecret();
    const Bytes z = secretOf(dh);

    const Bytes i2 = fromHex("0102"), i3 = fromHex("0304"), i4 = fromHex("0506"), i5 = fromHex("0708");
    Bytes out(45);
    // Unlike deriveKeyX963, this call has no argument for the secret and uses the one generated
    // above. The 45 octets are two full SHA-1 blocks and 5 octets of a third.
    dh.deriveKeyX942(out.data(), len32(out), nullptr, 0, i2.data(), len32(i2), i3.data(), len32(i3), i4.data(),
                     len32(i4), i5.data(), len32(i5));
    // The expected info holds info5 (0708) before info4 (0506), although the arguments are passed
    // in numeric order.
    EXPECT_EQ(out, orvalis::test::x963Kdf("SHA1", z, fromHex("0102030407080506"), out.size()));

    // OtherInfo for AES-256 key wrap, 256 bits of output (two blocks).
    const Bytes before = fromHex("301b3011060960864801650304012d0404");
    // The last four octets are 256, the output length in bits, so they have to change together
    // with the size of key.
    const Bytes after = fromHex("a20604040000" "0100");
    const auto expected = orvalis::test::x942KdfAsn1(z, "AES-256-WRAP", 32);
    // The skip stands after the X9.63 comparison, so that part runs even with an OpenSSL that
    // lacks this derivation.
    if (!expected) GTEST_SKIP() << "OpenSSL has no X942KDF-ASN1";
    Bytes key(32);
    dh.deriveKeyX942(key.data(), 32, before.data(), len32(before), after.data(), len32(after), nullptr, 0, nullptr,
                     0, nullptr, 0);
    EXPECT_EQ(key, *expected);
}

// ---- TLS form ----

TEST(DhTls, AgreesWithOpenSslAndStripsZeros) {
    const auto peer = orvalis::test::dhGenerate("ffdhe2048");
    const Bytes p = orvalis::test::keyParam(peer, "p"), g = orvalis::test::keyParam(peer, "g");
    const Bytes y = orvalis::test::keyParam(peer, "pub");
    auto rbg = seededRbg("tls-peer");
    LaDhGFpSecret_CTLSV1 tls;
    tls.setP(p.data(), static_cast<int>(p.size()));
    tls.setG(g.data(), static_cast<int>(g.size()));
    LaDhGFpPublicKey_CTLSV1 own;
    tls.generateKeyPair(own, rbg.get());
    // The exponent is random and may begin with zero bits, so its length is checked against a
    // range; demanding exactly 224 would fail now and then.
    EXPECT_LE(tls.getKeyBits(2), 224u);
    EXPECT_GT(tls.getKeyBits(2), 200u);
    tls.setPeerValue(y.data(), static_cast<int>(y.size()));
    EXPECT_EQ(tls.getKeyBits(0), tls.getKeyBits(1));
    tls.generateSecret();
    Bytes ours(tls.getSecretOctets());
    // A buffer one octet short gives the return value 0 here and no exception, unlike
    // LaAsymSecret::getSecret. The secret stays available, as the next call shows.
    EXPECT_EQ(tls.getSecret(ours.data(), len32(ours) - 1), 0u);
    EXPECT_EQ(tls.getSecret(ours.data(), len32(ours)), ours.size());
    Bytes ownY(256);
    ownY.resize(own.value.getOctets(ownY.data(), len32(ownY)));
    EXPECT_EQ(ours, stripZeros(orvalis::test::peerDerive(peer, orvalis::test::dhPublicKey("ffdhe2048", ownY))));
    EXPECT_EQ(ours, stripZeros(ours));
}

TEST(DhTls, ExponentSizeAndFailures) {
    auto rbg = seededRbg("tls-sizes");
    // Builds 2^(bits - 1) + 1 in big-endian order. For 2048 bits that is 256 octets starting with
    // 0x80, for 2049 bits 257 octets starting with 0x01. Nothing requires it to be prime, as only
    // its length matters here.
    const auto powerPlusOne = [](unsigned int bits) {
        Bytes b((bits + 7) / 8, 0);
        b[0] = static_cast<std::uint8_t>(1u << ((bits - 1) % 8));
        b.back() |= 1;
        return b;
    };
    const LaOctet two = 2;
    // One bit more in p moves the exponent limit from 224 to 256 bits, so the two sizes pin the
    // step between the levels.
    for (const auto &[bits, maxExp] : {std::pair{2048u, 224u}, std::pair{2049u, 256u}}) {
        LaDhGFpSecret_CTLSV1 tls;
        const Bytes p = powerPlusOne(bits);
        tls.setP(p.data(), static_cast<int>(p.size()));
        tls.setG(&two, 1);
        LaDhGFpPublicKey_CTLSV1 own;
        tls.generateKeyPair(own, rbg.get());
        EXPECT_LE(tls.getKeyBits(2), maxExp);
        EXPECT_GT(tls.getKeyBits(2), maxExp - 24);
        // The pair exists but no peer value was given, which is reported as an incomplete object.
        const std::string text = thrownText<LaNotInitException>([&] { tls.generateSecret(); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Object is njot compleat to do this operation.",
                               "void LaDhGFpSecret_CTLSV1::generateSecret(void)", TLS_FILE));
    }
    const char *keyPairFn =
        "void LaDhGFpSecret_CTLSV1::generateKeyPair(LaDhGFpPublicKey_CTLSV1 &publicKey, LaRbg *rbg)";
    LaDhGFpSecret_CTLSV1 tls;
    LaDhGFpPublicKey_CTLSV1 own;
    std::string text = thrownText<LaNotInitException>([&] { tls.generateKeyPair(own, rbg.get()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Object is njot compleat to do this operation.",
                           keyPairFn, TLS_FILE));
    // setP accepts a prime field of 16384 bits; the refusal comes from generateKeyPair, where the
    // exponent size is chosen.
    const Bytes huge = powerPlusOne(16384);
    tls.setP(huge.data(), static_cast<int>(huge.size()));
    tls.setG(&two, 1);
    text = thrownText<LaLibNotImplementedException>([&] { tls.generateKeyPair(own, rbg.get()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "This security level is not supported.",
                           keyPairFn, TLS_FILE));
}

}  // namespace
