/*
 * Checks the base classes of asymmetric keys and domains, the DER length helpers, and the RSA key
 * classes. Two small subclasses with adjustable answers show what the base classes do by
 * themselves. RSA keys are filled part by part, and their readiness follows from the parts
 * present. complete() then turns the modulus into its CRT form, and the private operation must
 * give OpenSSL's result with and without it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "laalgebra/lanumbers/lamodulus.h"
#include "laasym/laasymkeydomain.h"
#include "laasym/laderlength.h"
#include "laasym/larsacipher.h"
#include "laasym/larsakey.h"
#include "rsa_testing.h"
#include "testsupport/bn_oracle.h"

using namespace rsatest;

namespace {

// The buffer has one octet to spare, and the returned length cuts it to the octets written.
Bytes octets(const LaN &n) {
    Bytes out(n.getOctetLen() + 1);
    out.resize(n.getOctets(out.data(), len32(out)));
    return out;
}

// A private key kind that answers only the two part predicates.
class PartsKey : public LaPrivateKey {
public:
    // The public key size is deliberately one bit larger than the key size, so a test can see
    // which of the two a base class method used.
    bool pub = false, priv = false;
    unsigned int bits = 0;
    unsigned int getKeyBits() const override { return bits; }
    bool isPublicPartSet() const override { return pub; }
    bool isPrivatePartSet() const override { return priv; }
    unsigned int getPublicKeyBits() const override { return bits + 1; }
};

class CountingDomain : public LaAsymKeyDomain {
public:
    int checks = 0;
    bool verdict = true;
    // The verdict is consulted only in state UNCHECKED and then stored, so checks counts real
    // validations and not calls.
    bool validate() override {
        if (domainStatus == UNCHECKED) {
            ++checks;
            domainStatus = verdict ? VALID : INVALID;
        }
        return domainStatus == VALID;
    }
    bool isComplete() const override { return true; }
};

}  // namespace

TEST(AsymKeyBase, OctetsFollowBits) {
    PartsKey key;
    // Bits are rounded up to whole octets. The largest value guards against computing (bits + 7) /
    // 8 in 32 bits, where 0xFFFFFFFF + 7 wraps to 6 and would give 0.
    for (auto [bits, oct] : std::vector<std::pair<unsigned int, unsigned int>>{
             {0, 0}, {1, 1}, {8, 1}, {9, 2}, {2048, 256}, {2049, 257}, {0xFFFFFFFFu, 0x20000000u}}) {
        key.bits = bits;
        EXPECT_EQ(key.getKeyOctets(), oct) << bits;
    }
    key.bits = 8;
    EXPECT_EQ(key.getPublicKeyOctets(), 2u);  // 9 bits
    EXPECT_TRUE(key.isApproved());
}

TEST(AsymKeyBase, ReadinessForwardsToPartPredicates) {
    // Encrypting and verifying depend on the public part, decrypting and signing on the private
    // part, and neither part stands in for the other.
    PartsKey key;
    key.pub = true;
    EXPECT_TRUE(key.isReadyToEncrypt());
    EXPECT_TRUE(key.isReadyToVerify());
    EXPECT_FALSE(key.isReadyToDecrypt());
    EXPECT_FALSE(key.isReadyToSign());
    key.pub = false;
    key.priv = true;
    EXPECT_FALSE(key.isReadyToEncrypt());
    EXPECT_TRUE(key.isReadyToSign());
    EXPECT_TRUE(key.isReadyToDecrypt());
}

TEST(AsymKeyDomain, SettledStatusIsNotCheckedAgain) {
    CountingDomain d;
    EXPECT_EQ(d.getDomainStatus(), UNCHECKED);
    EXPECT_EQ(d.getType(), 0);
    d.verdict = false;
    EXPECT_FALSE(d.validate());
    EXPECT_EQ(d.getDomainStatus(), INVALID);
    // Changing the verdict has no effect yet, because the stored INVALID is final until the status
    // is set back to UNCHECKED.
    d.verdict = true;
    EXPECT_FALSE(d.validate());
    EXPECT_EQ(d.checks, 1);
    d.setDomainStatus(UNCHECKED);
    EXPECT_TRUE(d.validate());
    EXPECT_EQ(d.checks, 2);
    d.setDomainStatus(INVALID);
    // markValid overrides even INVALID without a check, so the counter stays at 2.
    d.markValid();
    EXPECT_TRUE(d.validate());
    EXPECT_EQ(d.checks, 2);
}

TEST(DerLength, LengthFields) {
    // Lengths up to 127 fit in one octet. Above that, a first octet announces how many length
    // octets follow: 128 is 81 80 and 256 is 82 01 00. The largest 32-bit length needs 1 + 4 = 5
    // octets, the size a caller's buffer must have.
    for (auto [len, size] : std::vector<std::pair<unsigned int, unsigned int>>{
             {0, 1}, {127, 1}, {128, 2}, {255, 2}, {256, 3}, {65535, 3}, {65536, 4}, {0xFFFFFFFFu, 5}})
        EXPECT_EQ(laDerLengthOctets(len), size) << len;
    LaOctet out[5] = {};
    EXPECT_EQ(laDerWriteLength(256, out), 3u);
    EXPECT_EQ(orvalis::test::toHex(out, 3), "820100");
    EXPECT_EQ(laDerWriteLength(127, out), 1u);
    EXPECT_EQ(out[0], 127);
    EXPECT_EQ(laDerWriteLength(200, out), 2u);
    EXPECT_EQ(orvalis::test::toHex(out, 2), "81c8");
}

TEST(DerLength, ReadsWellFormedElements) {
    const Bytes shortForm = orvalis::test::fromHex("0403aabbcc");
    EXPECT_EQ(laDerTlvOctets(shortForm.data(), 5), 5u);
    EXPECT_EQ(laDerContentOctets(shortForm.data(), 5), 3u);
    EXPECT_EQ(laDerContent(shortForm.data(), 5), shortForm.data() + 2);

    Bytes longForm = orvalis::test::fromHex("308200c8");
    longForm.resize(4 + 200, 0x11);
    // 82 00 c8 writes 200 in two octets although 81 c8 would do, so the reader accepts lengths
    // that are not minimal. The total is 4 + 200.
    EXPECT_EQ(laDerTlvOctets(longForm.data(), len32(longForm)), 204u);
    EXPECT_EQ(laDerContentOctets(longForm.data(), len32(longForm)), 200u);

    // Tag 0x1F continues while the top bit is set: 1F 81 01 is one tag.
    const Bytes multiTag = orvalis::test::fromHex("1f810102aabb");
    // The length octet 02 follows at index 3 and the content starts at index 4, so the element has
    // 4 + 2 = 6 octets.
    EXPECT_EQ(laDerTlvOctets(multiTag.data(), 6), 6u);
    EXPECT_EQ(laDerContent(multiTag.data(), 6), multiTag.data() + 4);

    const Bytes empty = orvalis::test::fromHex("0500");
    EXPECT_EQ(laDerTlvOctets(empty.data(), 2), 2u);
    // Empty content still has a non-null position, because null is the answer for a malformed
    // element.
    EXPECT_NE(laDerContent(empty.data(), 2), nullptr);
}

// Each malformed element is given with exactly its octets (ASan catches a read past them).
TEST(DerLength, RefusesElementsThatDoNotFit) {
    // The elements break off in different places: no length, content one octet short, length
    // octets missing, or a tag that does not end. 3080 is the indefinite form, 3085 announces five
    // length octets, and 02ff claims 127 of them where three follow.
    for (const char *hex : {"04", "0404aabbcc", "3081", "308200", "3080", "30850000000001", "1f8181", "1f",
                            "02ffffffff"}) {
        const Bytes b = orvalis::test::fromHex(hex);
        std::vector<LaOctet> exact(b.begin(), b.end());
        EXPECT_EQ(laDerTlvOctets(exact.data(), len32(b)), 0u) << hex;
        EXPECT_EQ(laDerContentOctets(exact.data(), len32(b)), 0u) << hex;
        EXPECT_EQ(laDerContent(exact.data(), len32(b)), nullptr) << hex;
    }
    const LaOctet none = 0x04;
    EXPECT_EQ(laDerTlvOctets(&none, 0), 0u);
}

TEST(RsaPublicKey, FreshAndPartlySet) {
    LaRsaPublicKey key;
    EXPECT_EQ(key.getKeyBits(), 0u);
    EXPECT_EQ(key.getKeyOctets(), 0u);
    EXPECT_FALSE(key.isInitialised());
    // isValid is true even for an empty key, so it says nothing about whether the key can be used;
    // isInitialised tells that.
    EXPECT_TRUE(key.isValid());
    // The leading zero octet does not count: 00 FF is the number 255, with 8 bits, and it reads
    // back as one octet.
    const LaOctet n[] = {0x00, 0xFF};
    key.setN(n, 2);
    EXPECT_EQ(key.getKeyBits(), 8u);
    EXPECT_EQ(key.getKeyOctets(), 1u);
    EXPECT_FALSE(key.isInitialised());
    LaOctet out[4] = {};
    EXPECT_EQ(key.getN(out, 4), 1u);
    EXPECT_EQ(out[0], 0xFF);
    key.setE("0x10001");
    EXPECT_TRUE(key.isInitialised());
}

TEST(RsaPublicKey, TextForms) {
    LaRsaPublicKey a;
    a.setE("0x10001");
    LaRsaPublicKey b;
    b.setE("65537");
    EXPECT_TRUE(a.getE() == b.getE());
    b.setE("010001");
    // A leading 0 without x means octal: 010001 is 8^4 + 1 = 4097, not 65537. Hexadecimal text
    // needs the 0x prefix.
    EXPECT_TRUE(b.getE() == LaN("4097"));
    b.setN("0xC5");
    EXPECT_EQ(b.getKeyBits(), 8u);
}

TEST(RsaPublicKey, GetterBufferTooShortWritesNothing) {
    LaRsaPublicKey key;
    key.setN("0x123456");
    LaOctet out[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    // A return of 0 signals the short buffer. It is unambiguous because the number zero itself is
    // written as one octet and returns 1.
    EXPECT_EQ(key.getN(out, 2), 0u);
    EXPECT_EQ(out[0], 0xAA);
    EXPECT_EQ(out[1], 0xAA);
    EXPECT_EQ(key.getN(out, 4), 3u);
    EXPECT_EQ(orvalis::test::toHex(out, 3), "123456");
    key.setE("0");
    EXPECT_EQ(key.getE(out, 4), 1u);  // zero is one octet
    EXPECT_EQ(out[0], 0);
}

TEST(RsaPrivateKey, FieldsReadBack) {
    const KeyPair &k = key2048();
    LaRsaPrivateKey key;
    loadPrivate(key, k.parts, false);
    using Getter = unsigned int (LaRsaPrivateKey::*)(LaOctet *, unsigned int) const;
    const std::vector<std::pair<Getter, Bytes>> fields = {
        {&LaRsaPrivateKey::getN, k.parts.n},   {&LaRsaPrivateKey::getE, k.parts.e},
        {&LaRsaPrivateKey::getD, k.parts.d},   {&LaRsaPrivateKey::getP, k.parts.p},
        {&LaRsaPrivateKey::getQ, k.parts.q},   {&LaRsaPrivateKey::getDP, k.parts.dp},
        {&LaRsaPrivateKey::getDQ, k.parts.dq}, {&LaRsaPrivateKey::getQInv, k.parts.qinv},
        {&LaRsaPrivateKey::getVersion, Bytes{0}}};
    for (const auto &[get, want] : fields) {
        // 300 octets exceed the longest part, the 256-octet modulus, so a wrong length shows up in
        // the comparison and not as a refusal.
        Bytes out(300);
        out.resize((key.*get)(out.data(), len32(out)));
        EXPECT_EQ(out, want);
    }
    EXPECT_EQ(key.getKeyBits(), 2048u);
    EXPECT_EQ(key.getPublicKeyBits(), 2048u);
    EXPECT_EQ(key.getPublicKeyOctets(), 256u);
}

TEST(RsaPrivateKey, Readiness) {
    const KeyPair &k = key2048();
    LaRsaPrivateKey crtOnly;
    crtOnly.setN(k.parts.n.data(), len32(k.parts.n));
    crtOnly.setP(k.parts.p.data(), len32(k.parts.p));
    crtOnly.setQ(k.parts.q.data(), len32(k.parts.q));
    crtOnly.setDP(k.parts.dp.data(), len32(k.parts.dp));
    crtOnly.setDQ(k.parts.dq.data(), len32(k.parts.dq));
    crtOnly.setQInv(k.parts.qinv.data(), len32(k.parts.qinv));
    // The factors and CRT values without e and d are not enough for signing or decrypting. Adding
    // e enables the public operations, and d then makes the key ready to sign.
    EXPECT_FALSE(crtOnly.isReadyToSign());
    EXPECT_FALSE(crtOnly.isReadyToDecrypt());
    EXPECT_FALSE(crtOnly.isReadyToVerify());
    crtOnly.setE(k.parts.e.data(), len32(k.parts.e));
    EXPECT_TRUE(crtOnly.isReadyToVerify());
    EXPECT_TRUE(crtOnly.isReadyToEncrypt());
    crtOnly.setD(k.parts.d.data(), len32(k.parts.d));
    EXPECT_TRUE(crtOnly.isReadyToSign());
}

// complete() gives n the CRT data of OpenSSL's factors, and the private
// operation agrees with OpenSSL's modular exponentiation with and without it.
TEST(RsaPrivateKey, CompleteBuildsCrtForm) {
    const KeyPair &k = key2048();
    const LaModulus &n = k.priv.getN();
    ASSERT_NE(n.getProperties() & LaModulus::CRT, 0u);
    ASSERT_NE(n.getCrtP(), nullptr);
    ASSERT_NE(n.getCrtQ(), nullptr);
    EXPECT_EQ(octets(*n.getCrtP()), k.parts.p);
    EXPECT_EQ(octets(*n.getCrtQ()), k.parts.q);
    EXPECT_EQ(octets(n.getCrtCoefficient()), k.parts.qinv);
    EXPECT_EQ(octets(n), k.parts.n);

    LaRsaPrivateKey plain;
    // With false the parts are loaded without completing the key, so the modulus stays plain and
    // the private operation runs without CRT.
    loadPrivate(plain, k.parts, false);
    EXPECT_EQ(plain.getN().getProperties() & LaModulus::CRT, 0u);

    TestRbg rng(7);
    Bytes c(256);
    rng.fillOctets(c.data(), 256);
    // Clearing the top two bits keeps c below 2^2046. The modulus is at least 2^2047, so raw
    // decryption does not refuse the value as too large.
    c[0] &= 0x3F;
    const orvalis::test::Bn want = orvalis::test::modExp(orvalis::test::Bn(c), orvalis::test::Bn(k.parts.d),
                                                         orvalis::test::Bn(k.parts.n));
    // The cast gives both pointers the same const type, which the braced list needs.
    for (const LaRsaPrivateKey *key : {&k.priv, static_cast<const LaRsaPrivateKey *>(&plain)}) {
        LaRsaCipher raw;
        raw.setPrivateKey(key);
        Bytes m(256);
        ASSERT_EQ(raw.decrypt(c.data(), 256, m.data(), 256), 256u);
        EXPECT_EQ(orvalis::test::Bn(m), want);
    }
}

TEST(RsaPrivateKey, CompleteWithoutFactorsOrWithWrongFactorKeepsPlainModulus) {
    const KeyPair &k = key2048();
    LaRsaPrivateKey noFactors;
    noFactors.setN(k.parts.n.data(), len32(k.parts.n));
    noFactors.setD(k.parts.d.data(), len32(k.parts.d));
    // Without factors there is nothing to build from; complete() then leaves the key as it is and
    // does not throw.
    noFactors.complete();
    EXPECT_EQ(noFactors.getN().getProperties() & LaModulus::CRT, 0u);

    LaRsaPrivateKey wrong;
    loadPrivate(wrong, k.parts, false);
    wrong.setP("0x10001");  // does not divide n
    // complete() notices that the factors do not fit n and keeps the plain modulus, so a caller
    // who needs the CRT form has to look at the properties.
    EXPECT_NO_THROW(wrong.complete());
    EXPECT_EQ(wrong.getN().getProperties() & LaModulus::CRT, 0u);

    // A later setN drops the CRT form.
    LaRsaPrivateKey again;
    loadPrivate(again, k.parts, true);
    // Even setting the same n again discards the CRT data, so complete() belongs after the last
    // setN.
    again.setN(k.parts.n.data(), len32(k.parts.n));
    EXPECT_EQ(again.getN().getProperties() & LaModulus::CRT, 0u);
}
