/*
 * Checks the ECIES key encapsulation on P-256 against OpenSSL: both sides must reach the same
 * shared secret Z, and derived and unwrapped keys must match independently computed ones. The
 * fixture makes our key pair from a seeded generator and a peer key from OpenSSL, and its helpers
 * build a receiving KEM and read Z from it. Agreement comes first, then derivation, then
 * unwrapping, because the KEM object keeps the result of one step for the next. The KEMs hold
 * pointers to the keys they are given, so those keys must outlive them. Failure tests compare the
 * exception text, including function and source path.
 */
#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "labasic/laexception.h"
#include "laasym/lacurvesets.h"
#include "laasym/lageneraldsasig.h"
#include "laasym/lakemecies.h"
#include "dsa_testing.h"
#include "testsupport/dh_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/kdf_oracle.h"
#include "testsupport/openssl_oracle.h"

namespace {

using dsatest::curveDomain;
using dsatest::len32;
using dsatest::seededRbg;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;

// These strings are compared with the text of thrown exceptions, so renaming the function or
// moving the source file in the library needs a matching change here.
constexpr const char *KEM_FILE = "libalispp/laasym/lakem.cpp";
constexpr const char *ECIES_FILE = "libalispp/laasym/lakemecies.cpp";
constexpr const char *UNWRAP_FN = "void LaKemEcies::unwrapKey(const LaOctet *wrapped, unsigned int wrappedLen)";

// The returned length is checked as well as the content: getDerivedKey must report exactly the
// number of octets that the caller expects.
Bytes derivedKeyOf(const LaKemEcies &kem, unsigned int len) {
    Bytes out(len);
    EXPECT_EQ(kem.getDerivedKey(out.data(), len), len);
    return out;
}

// The buffer size is asked from the KEM at the time of the call, because the plain key length can
// change: a KEM made for 16 octets holds 24 after it unwraps 24 octets of content.
Bytes plainKeyOf(const LaKem &kem) {
    Bytes out(kem.getPlainKeyOctets());
    EXPECT_EQ(kem.getPlainKey(out.data(), len32(out)), out.size());
    return out;
}

// Our P-256 key pair, and an OpenSSL peer whose public key we hold.
class P256Kem : public ::testing::Test {
protected:
    // The domain has to exist and validate before keys are generated on it. The peer's key crosses
    // over as an encoded point, which is set after the domain it belongs to.
    void SetUp() override {
        domain = curveDomain(curve);
        ASSERT_TRUE(domain->validate());
        generateKeyPair(ourPublic, ourPrivate, domain.get(), rbg.get());
        const Bytes point = orvalis::test::ecPublicPoint(peer);
        peerPublic.setDomain(domain.get());
        peerPublic.setH(point.data(), len32(point));
    }

    // An uncompressed P-256 point takes 1 + 32 + 32 = 65 octets. The buffer is then cut to the
    // length that get() reports.
    Bytes ourPoint() const {
        Bytes out(65);
        out.resize(ourPublic.get(out.data(), len32(out)));
        return out;
    }
    // Z as OpenSSL computes it from its key and ours.
    Bytes peerZ() const { return orvalis::test::peerDerive(peer, orvalis::test::ecPublicKey("P-256", ourPoint())); }

    // A receiving-side KEM with our private key and the peer's public key.
    std::unique_ptr<LaKemEcies> receiver(unsigned int derivedOctets) {
        // The constructor argument is the plain key length and stays at 16, while the derived key
        // length is set separately. Passing 0 for the latter leaves it unset, which the failure
        // test relies on.
        auto kem = std::make_unique<LaKemEcies>(16);
        kem->setDerivedKeyOctets(derivedOctets);
        kem->setPrivateKey(&ourPrivate);
        kem->setPublicKey(&peerPublic);
        return kem;
    }

    // The secret has to be generated before its size and octets are read. It also stays in the
    // KEM, but the tests pass the returned copy to deriveKey themselves.
    Bytes zOf(LaKemEcies &kem) {
        kem.generateSecret();
        Bytes z(kem.getSecretOctets());
        kem.getSecret(z.data(), len32(z));
        return z;
    }

    // Members are destroyed in reverse order, so the keys that refer to the domain go before the
    // domain, and the domain goes before the curve it was made from.
    orvalis::test::EcCurve curve{NID_X9_62_prime256v1};
    std::unique_ptr<LaEpDsaKeyDomain> domain;
    std::unique_ptr<LaRbgHashIso18031> rbg = seededRbg("ecies");
    LaGeneralDsaPublicKey ourPublic;
    LaGeneralDsaPrivateKey ourPrivate;
    orvalis::test::PeerKey peer = orvalis::test::ecGenerate("P-256");
    LaGeneralDsaPublicKey peerPublic;
};

TEST_F(P256Kem, DeriveKeyMatchesOpenSslKdfs) {
    const Bytes info = fromHex("0a0b0c0d");
    const Bytes z = peerZ();
    {
        auto kem = receiver(40);  // defaults: MGF1 over SHA-1, whole digests
        // The encrypted key is the ephemeral public point, hence the 65 octets of an uncompressed
        // P-256 point and not the length of a symmetric key.
        EXPECT_EQ(kem->getEncryptedKeyOctets(), 65u);
        EXPECT_EQ(zOf(*kem), z);
        // The info octets are passed in, yet the expected MGF1 value is computed from Z alone:
        // with this KDF they do not influence the key.
        kem->deriveKey(info.data(), len32(info), z.data(), len32(z));
        EXPECT_EQ(derivedKeyOf(*kem, 40), orvalis::test::mgf1("SHA1", z, 40));
    }
    {
        // 48 octets need two SHA-256 digests, 32 + 16, so the second one is cut. This covers the
        // partial last block that the 40-octet SHA-1 case, 20 + 20, does not have.
        auto kem = receiver(48);
        kem->setKdfKind(LA_KEM_KDF_KDF2);
        kem->setKdfHashAlgo(LA_HASH_SHA256);
        kem->deriveKey(nullptr, 0, z.data(), len32(z));
        EXPECT_EQ(derivedKeyOf(*kem, 48), orvalis::test::x963Kdf("SHA256", z, {}, 48));
    }
    {
        auto kem = receiver(42);
        kem->setKdfKind(LA_KEM_KDF_HKDF);
        kem->setKdfHashAlgo(LA_HASH_SHA256);
        // Unlike with MGF1, the info does enter the key here, and the salt is empty. 42 octets
        // again end in a partial block, 32 + 10.
        kem->deriveKey(info.data(), len32(info), z.data(), len32(z));
        EXPECT_EQ(derivedKeyOf(*kem, 42), orvalis::test::hkdf("SHA256", z, {}, info, 42));
    }
    {
        // generateKey: agreement plus X9.63, whatever the KDF kind says.
        auto kem = receiver(33);
        // Kind 0 names no KDF. generateKey still works since it does not consult the kind, while
        // deriveKey on the same object must fail when it tries to create the KDF.
        kem->setKdfKind(0);
        kem->setKdfHashAlgo(LA_HASH_SHA256);
        kem->generateKey(info.data(), len32(info));
        EXPECT_EQ(derivedKeyOf(*kem, 33), orvalis::test::x963Kdf("SHA256", z, info, 33));
        const std::string text = thrownText<LaLibNotImplementedException>(
            [&] { kem->deriveKey(nullptr, 0, z.data(), len32(z)); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Specified KDF function is not implemented",
                               "LaKem::createNewKdf", KEM_FILE));
    }
}

// Both sides multiply their own private scalar with the other's public point, and the two products
// are the same point. No info is given, which is passed as null with length 0.
TEST_F(P256Kem, SwappedKeyPairsDeriveTheSameKey) {
    LaGeneralDsaPublicKey otherPublic;
    LaGeneralDsaPrivateKey otherPrivate;
    generateKeyPair(otherPublic, otherPrivate, domain.get(), rbg.get());
    LaKemEcies a(16), b(16);
    a.setDerivedKeyOctets(32);
    b.setDerivedKeyOctets(32);
    a.setPrivateKey(&ourPrivate);
    a.setPublicKey(&otherPublic);
    b.setPrivateKey(&otherPrivate);
    b.setPublicKey(&ourPublic);
    a.generateKey(nullptr, 0);
    b.generateKey(nullptr, 0);
    EXPECT_EQ(derivedKeyOf(a, 32), derivedKeyOf(b, 32));

    // A clone keeps settings and derived key and computes on its own.
    std::unique_ptr<LaKem> copy(a.clone());
    // clone() returns a base class pointer to a new object that the caller owns. The cast proves
    // that the concrete type survived, and getDerivedKey is then called through it.
    auto *clone = dynamic_cast<LaKemEcies *>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(derivedKeyOf(*clone, 32), derivedKeyOf(a, 32));
    // Recomputing on the clone shows that the keys were carried over too. Comparing with b and not
    // with a ties the result to the independently computed side.
    clone->generateKey(nullptr, 0);
    EXPECT_EQ(derivedKeyOf(*clone, 32), derivedKeyOf(b, 32));
    EXPECT_EQ(clone->getEncryptedKeyOctets(), 65u);
}

// Sender encapsulates to the peer; OpenSSL, holding the peer's private key,
// gets the same plain key from the ephemeral public key.
TEST_F(P256Kem, EncapsulateRoundTrips) {
    LaKemEcies sender(24);
    sender.setPublicKey(&peerPublic);
    sender.encapsulate(rbg.get());
    // Encapsulation works with an ephemeral private key of its own. Afterwards no private key may
    // remain set and the recipient's public key must be the same object as before, so that the
    // sender can be used again.
    EXPECT_EQ(sender.getPrivateKey(), nullptr);
    EXPECT_EQ(sender.getPublicKey(), &peerPublic);
    Bytes ephemeral(sender.getEncryptedKeyOctets());
    EXPECT_EQ(sender.getEncryptedKey(ephemeral.data(), len32(ephemeral)), 65u);
    const Bytes z = orvalis::test::peerDerive(peer, orvalis::test::ecPublicKey("P-256", ephemeral));
    // 24 octets are one whole SHA-1 digest and 4 octets of the next, so the sender's default is
    // MGF1 over SHA-1 as on the receiving side.
    EXPECT_EQ(plainKeyOf(sender), orvalis::test::mgf1("SHA1", z, 24));

    // Our own receiver with our key pair.
    LaKemEcies toUs(24);
    toUs.setPublicKey(&ourPublic);
    toUs.encapsulate(rbg.get());
    Bytes eph(65);
    toUs.getEncryptedKey(eph.data(), 65);
    LaGeneralDsaPublicKey ephemeralKey;
    // The receiver sees the sender's ephemeral key as plain octets, so it rebuilds a public key
    // from them in our domain and uses it as the peer key.
    ephemeralKey.setDomain(domain.get());
    ephemeralKey.setH(eph.data(), 65);
    auto kem = std::make_unique<LaKemEcies>(24);
    // On the receiving side the key comes out as the derived key, so its length must equal the
    // sender's plain key length, 24, for the two to be comparable.
    kem->setDerivedKeyOctets(24);
    kem->setPrivateKey(&ourPrivate);
    kem->setPublicKey(&ephemeralKey);
    const Bytes ourZ = zOf(*kem);
    kem->deriveKey(nullptr, 0, ourZ.data(), len32(ourZ));
    EXPECT_EQ(derivedKeyOf(*kem, 24), plainKeyOf(toUs));

    LaKemEcies noKey(16);
    thrownText<LaNotInitException>([&] { noKey.encapsulate(rbg.get()); });
}

// A public key of another curve is refused by the agreement, also in the
// one-call derivation.
TEST_F(P256Kem, RefusesAPublicKeyOfAnotherCurve) {
    // brainpoolP256r1 has the same field size as P-256, so a comparison of lengths could not tell
    // them apart; P-384 also differs in size.
    for (const LaEpDsaKeyDomain *other : {&laEpBrainpoolP256r1, &laEpP384}) {
        LaGeneralDsaPublicKey otherPublic;
        LaGeneralDsaPrivateKey otherPrivate;
        generateKeyPair(otherPublic, otherPrivate, other, rbg.get());
        LaKemEcies kem(16);
        kem.setDerivedKeyOctets(32);
        kem.setPrivateKey(&ourPrivate);
        kem.setPublicKey(&otherPublic);
        // Wrapping both lambdas in std::function gives them one type, which the braced list needs.
        for (const auto &call : {std::function<void()>([&] { kem.generateKey(nullptr, 0); }),
                                 std::function<void()>([&] { kem.generateSecret(); })}) {
            const std::string text = thrownText<LaInvalidKeyException>(call);
            EXPECT_TRUE(isSiteText(text.c_str(), "LaInvalidKeyException", "Public key belongs to another domain.",
                                   "void LaGeneralDhSecret::generateSecret(void)",
                                   "libalispp/laasym/lageneraldhsecret.cpp"));
        }
    }
}

TEST_F(P256Kem, UnwrapKey) {
    auto kem = receiver(16);
    const Bytes z = zOf(*kem);
    // unwrapKey uses the derived key as its key encryption key, so derivation must come first. 16
    // derived octets mean AES-128.
    kem->deriveKey(nullptr, 0, z.data(), len32(z));
    const Bytes kek = derivedKeyOf(*kem, 16);
    const Bytes content = fromHex("00112233445566778899aabbccddeeff0001020304050607");
    // Key wrap adds one 8-octet integrity block, so 24 octets of content become 32 wrapped ones.
    // The plain key then takes the content's length, not the 16 given at construction.
    Bytes wrapped = orvalis::test::aesKeyWrap(kek, content);
    kem->unwrapKey(wrapped.data(), len32(wrapped));
    EXPECT_EQ(plainKeyOf(*kem), content);

    // A changed octet fails the integrity check; the plain key stays.
    wrapped[5] ^= 0x40;
    std::string text = thrownText<LaEncryptionDecryptionException>(
        [&] { kem->unwrapKey(wrapped.data(), len32(wrapped)); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaEncryptionDecryptionException", "Key unwrap failed.", UNWRAP_FN,
                           ECIES_FILE));
    EXPECT_EQ(plainKeyOf(*kem), content);

    // Lengths outside 8..263 are refused before anything is computed; lengths
    // the key wrap cannot take fail like a broken integrity value.
    const Bytes big(300, 0xa6);
    // 7 and 264 lie directly outside the accepted range. The buffer has 300 octets, so the pointer
    // is valid for the longest length tried.
    for (const unsigned int len : {0u, 7u, 264u, 300u}) {
        SCOPED_TRACE(len);
        text = thrownText<LaArgumentRangeException>([&] { kem->unwrapKey(big.data(), len); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Wrapped key length is out of range.",
                               UNWRAP_FN, ECIES_FILE));
    }
    // 8 and 263 are the ends of the range and pass the length check. They fail later: 8 and 16 are
    // shorter than the 24 octets of the smallest wrapped key, and 25 and 263 are not multiples of
    // 8.
    for (const unsigned int len : {8u, 16u, 25u, 263u}) {
        SCOPED_TRACE(len);
        thrownText<LaEncryptionDecryptionException>([&] { kem->unwrapKey(big.data(), len); });
    }
    EXPECT_EQ(plainKeyOf(*kem), content);
}

TEST_F(P256Kem, ArgumentFailures) {
    auto kem = receiver(0);
    const Bytes z = zOf(*kem);
    std::string text = thrownText<LaArgumentRangeException>([&] { kem->deriveKey(nullptr, 0, z.data(), len32(z)); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "derivedKeyLen and hashOctets are both 0",
                           "LaKemEcies::deriveKey()", ECIES_FILE));
    // generateKey makes its own length check with another text, and it looks at the derived key
    // length alone.
    text = thrownText<LaArgumentRangeException>([&] { kem->generateKey(nullptr, 0); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "derivedKeyLen should be more than 0",
                           "void LaKemEcies::generateKey", ECIES_FILE));
    // With the derived key length still 0, deriveKey falls back on the hash length, so 20 octets
    // come out.
    kem->setHashOctets(20);
    kem->deriveKey(nullptr, 0, z.data(), len32(z));
    EXPECT_EQ(derivedKeyOf(*kem, 20), orvalis::test::mgf1("SHA1", z, 20));

    // The size is checked before the pointer: null with 19 octets is reported as too small, and
    // null with 20 as null.
    text = thrownText<LaArgumentRangeException>([&] { kem->getDerivedKey(nullptr, 19); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Buffer for plain key is too small.",
                           "LaKemEcies::getDerivedKey()", ECIES_FILE));
    text = thrownText<LaArgumentRangeException>([&] { kem->getDerivedKey(nullptr, 20); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "outDerivedKey is null",
                           "LaKemEcies::getDerivedKey", ECIES_FILE));

    LaOctet buf[65];
    // 15 and 64 are each one octet short of the 16-octet plain key and the 65-octet point.
    text = thrownText<LaArgumentRangeException>([&] { kem->getPlainKey(buf, 15); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Buffer for plain key is too small.",
                           "unsigned int LaKem::getPlainKey(LaOctet *oct, unsigned int len) const", KEM_FILE));
    text = thrownText<LaArgumentRangeException>([&] { kem->getEncryptedKey(buf, 64); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Buffer for encrypted key is too small.",
                           "unsigned int LaKem::getEncryptedKey(LaOctet *oct, unsigned int len) const", KEM_FILE));
    // A plain key of length 0 needs no buffer, so null is accepted and 0 is returned.
    kem->setPlainKeyOctets(0);
    EXPECT_EQ(kem->getPlainKey(nullptr, 0), 0u);

    // The keys are applied again: without a public key nothing is computed.
    LaKemEcies noPublic(16);
    noPublic.setPrivateKey(&ourPrivate);
    // The error is raised in the Diffie-Hellman object and passes through the KEM unchanged, which
    // is why the expected text names another source file.
    text = thrownText<LaNotInitException>([&] { noPublic.generateSecret(); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "There is no public key or it is not ready.",
                           "void LaGeneralDhSecret::generateSecret(void)", "libalispp/laasym/lageneraldhsecret.cpp"));
}

}  // namespace
