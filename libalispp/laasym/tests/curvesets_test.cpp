/*
 * Checks the library's built-in elliptic-curve domains against OpenSSL. One table pairs each
 * domain object with OpenSSL's short name, and the tests walk it to compare parameters, check the
 * base point and bind public keys. Further tests pin some cofactors and one decompressed base
 * point to literal values, compare sets that describe the same curve, and verify signatures made
 * by OpenSSL. The domain objects are shared by all tests and used through plain pointers, so a
 * test that changed one would affect those after it.
 */
#include "laasym/lacurvesets.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>
#include <openssl/ec.h>
#include <openssl/objects.h>

#include <memory>
#include <vector>

#include "laasym/lageneraldsapublickey.h"
#include "laasym/lageneraldsasig.h"
#include "dsa_testing.h"
#include "testsupport/dsa_oracle.h"
#include "testsupport/openssl_oracle.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"

namespace {

using orvalis::test::Bytes;
using orvalis::test::EcCurve;
using orvalis::test::fromHex;
using orvalis::test::PointForm;
using orvalis::test::TestRandom;

// One row of the table. The domain pointer refers to a library object and owns nothing; name only
// labels failures, while openssl is what the lookup uses.
struct CurveSet {
    const char *name;
    LaGeneralDsaKeyDomain *domain;
    const char *openssl;  // the same curve under OpenSSL's short name
};

// All 86 sets in the order in which they are built.
const std::vector<CurveSet> &allSets() {
    // Built on the first call and then reused. The two names in a row can differ, as in c2pnb176w1
    // and OpenSSL's c2pnb176v1. A curve may also appear twice under different domain objects:
    // P-256 and secp256r1 both map to prime256v1. A new set needs a row here and a new count in
    // the first test.
    static const std::vector<CurveSet> sets = {
        {"c2pnb163v1", &laE2nC2pnb163v1, "c2pnb163v1"}, {"c2pnb163v2", &laE2nC2pnb163v2, "c2pnb163v2"},
        {"c2pnb163v3", &laE2nC2pnb163v3, "c2pnb163v3"}, {"c2pnb176w1", &laE2nC2pnb176w1, "c2pnb176v1"},
        {"c2pnb208w1", &laE2nC2pnb208w1, "c2pnb208w1"}, {"c2pnb272w1", &laE2nC2pnb272w1, "c2pnb272w1"},
        {"c2pnb304w1", &laE2nC2pnb304w1, "c2pnb304w1"}, {"c2pnb368w1", &laE2nC2pnb368w1, "c2pnb368w1"},
        {"c2tnb191v1", &laE2nC2tnb191v1, "c2tnb191v1"}, {"c2tnb191v2", &laE2nC2tnb191v2, "c2tnb191v2"},
        {"c2tnb191v3", &laE2nC2tnb191v3, "c2tnb191v3"}, {"c2tnb239v1", &laE2nC2tnb239v1, "c2tnb239v1"},
        {"c2tnb239v2", &laE2nC2tnb239v2, "c2tnb239v2"}, {"c2tnb239v3", &laE2nC2tnb239v3, "c2tnb239v3"},
        {"c2pnb359v1", &laE2nC2pnb359v1, "c2tnb359v1"}, {"c2pnb431r1", &laE2nC2pnb431r1, "c2tnb431r1"},
        {"prime192v2", &laEpPrime192v2, "prime192v2"}, {"prime192v3", &laEpPrime192v3, "prime192v3"},
        {"prime239v1", &laEpPrime239v1, "prime239v1"}, {"prime239v2", &laEpPrime239v2, "prime239v2"},
        {"prime239v3", &laEpPrime239v3, "prime239v3"},
        {"wtls1", &laE2nWtls1, "wap-wsg-idm-ecid-wtls1"}, {"wtls8", &laEpWtls8, "wap-wsg-idm-ecid-wtls8"},
        {"wtls9", &laEpWtls9, "wap-wsg-idm-ecid-wtls9"},
        {"brainpoolP160r1", &laEpBrainpoolP160r1, "brainpoolP160r1"},
        {"brainpoolP160t1", &laEpBrainpoolP160t1, "brainpoolP160t1"},
        {"brainpoolP192r1", &laEpBrainpoolP192r1, "brainpoolP192r1"},
        {"brainpoolP192t1", &laEpBrainpoolP192t1, "brainpoolP192t1"},
        {"brainpoolP224r1", &laEpBrainpoolP224r1, "brainpoolP224r1"},
        {"brainpoolP224t1", &laEpBrainpoolP224t1, "brainpoolP224t1"},
        {"brainpoolP256r1", &laEpBrainpoolP256r1, "brainpoolP256r1"},
        {"brainpoolP256t1", &laEpBrainpoolP256t1, "brainpoolP256t1"},
        {"brainpoolP320r1", &laEpBrainpoolP320r1, "brainpoolP320r1"},
        {"brainpoolP320t1", &laEpBrainpoolP320t1, "brainpoolP320t1"},
        {"brainpoolP384r1", &laEpBrainpoolP384r1, "brainpoolP384r1"},
        {"brainpoolP384t1", &laEpBrainpoolP384t1, "brainpoolP384t1"},
        {"brainpoolP512r1", &laEpBrainpoolP512r1, "brainpoolP512r1"},
        {"brainpoolP512t1", &laEpBrainpoolP512t1, "brainpoolP512t1"},
        {"B-163", &laE2nB163, "sect163r2"}, {"B-233", &laE2nB233, "sect233r1"}, {"B-283", &laE2nB283, "sect283r1"},
        {"B-409", &laE2nB409, "sect409r1"}, {"B-571", &laE2nB571, "sect571r1"},
        {"K-163", &laE2nK163, "sect163k1"}, {"K-233", &laE2nK233, "sect233k1"}, {"K-283", &laE2nK283, "sect283k1"},
        {"K-409", &laE2nK409, "sect409k1"}, {"K-571", &laE2nK571, "sect571k1"},
        {"P-192", &laEpP192, "prime192v1"}, {"P-224", &laEpP224, "secp224r1"}, {"P-256", &laEpP256, "prime256v1"},
        {"P-384", &laEpP384, "secp384r1"}, {"P-521", &laEpP521, "secp521r1"},
        {"secp112r1", &laEpSecp112r1, "secp112r1"}, {"secp112r2", &laEpSecp112r2, "secp112r2"},
        {"secp128r1", &laEpSecp128r1, "secp128r1"}, {"secp128r2", &laEpSecp128r2, "secp128r2"},
        {"secp160k1", &laEpSecp160k1, "secp160k1"}, {"secp160r1", &laEpSecp160r1, "secp160r1"},
        {"secp160r2", &laEpSecp160r2, "secp160r2"}, {"secp192k1", &laEpSecp192k1, "secp192k1"},
        {"secp192r1", &laEpSecp192r1, "prime192v1"}, {"secp224k1", &laEpSecp224k1, "secp224k1"},
        {"secp224r1", &laEpSecp224r1, "secp224r1"}, {"secp256k1", &laEpSecp256k1, "secp256k1"},
        {"secp256r1", &laEpSecp256r1, "prime256v1"}, {"secp384r1", &laEpSecp384r1, "secp384r1"},
        {"secp521r1", &laEpSecp521r1, "secp521r1"},
        {"sect113r1", &laE2nSect113r1, "sect113r1"}, {"sect113r2", &laE2nSect113r2, "sect113r2"},
        {"sect131r1", &laE2nSect131r1, "sect131r1"}, {"sect131r2", &laE2nSect131r2, "sect131r2"},
        {"sect163k1", &laE2nSect163k1, "sect163k1"}, {"sect163r1", &laE2nSect163r1, "sect163r1"},
        {"sect163r2", &laE2nSect163r2, "sect163r2"}, {"sect193r1", &laE2nSect193r1, "sect193r1"},
        {"sect193r2", &laE2nSect193r2, "sect193r2"}, {"sect233k1", &laE2nSect233k1, "sect233k1"},
        {"sect233r1", &laE2nSect233r1, "sect233r1"}, {"sect239k1", &laE2nSect239k1, "sect239k1"},
        {"sect283k1", &laE2nSect283k1, "sect283k1"}, {"sect283r1", &laE2nSect283r1, "sect283r1"},
        {"sect409k1", &laE2nSect409k1, "sect409k1"}, {"sect409r1", &laE2nSect409r1, "sect409r1"},
        {"sect571k1", &laE2nSect571k1, "sect571k1"}, {"sect571r1", &laE2nSect571r1, "sect571r1"},
    };
    return sets;
}

// A getter's output without leading zero octets (empty for zero).
template <class Getter>
Bytes minimal(Getter get) {
    // The 256 octets are ample for the values read here, as the largest field has 571 bits, or 72
    // octets. The getter returns how many octets it wrote, and the buffer is cut to that.
    Bytes buffer(256);
    buffer.resize(get(buffer.data(), static_cast<unsigned int>(buffer.size())));
    std::size_t zeros = 0;
    while (zeros < buffer.size() && buffer[zeros] == 0) ++zeros;
    // Dropping leading zeros makes values comparable whatever width each side pads to: 00 00 02
    // becomes 02.
    return Bytes(buffer.begin() + static_cast<long>(zeros), buffer.end());
}

// Gives expected values the same trimming by posing as a getter. A Bytes argument picks this
// overload, because a non-template wins over an equally good template, and the lambda inside goes
// to the template. The copy ignores the capacity argument, so the value must fit into the 256
// octets above.
Bytes minimal(const Bytes &value) {
    return minimal([&](LaOctet *out, unsigned int) {
        std::copy(value.begin(), value.end(), out);
        return static_cast<unsigned int>(value.size());
    });
}

Bytes encoding(const LaGroup &group, const LaGroupElem *element) {
    // Sized by the group's own answer for this element, then cut to the count actually written, so
    // the comparison sees no unused tail.
    Bytes out(group.getOctetStringEncodingLen(element));
    out.resize(group.asOctetString(element, out.data(), static_cast<unsigned int>(out.size())));
    return out;
}

TEST(CurveSets, EveryCurveMatchesOpenSslAndHasItsBasePointOfTheOrder) {
    // Catches a row lost from or added to the table, which the loop itself would not notice.
    ASSERT_EQ(allSets().size(), 86u);
    for (const CurveSet &set : allSets()) {
        // Adds the set's name to a failure message, since all the sets run through the same lines.
        SCOPED_TRACE(set.name);
        LaGeneralDsaKeyDomain &d = *set.domain;
        EXPECT_EQ(d.getDomainStatus(), VALID);
        // OBJ_sn2nid maps the short name to OpenSSL's numeric identifier, so a misspelt name in
        // the table would give NID_undef instead of a curve.
        const EcCurve curve(OBJ_sn2nid(set.openssl));
        const bool binary = d.getType() == LA_DOMAIN_E2N_DSA;
        if (binary) {
            // The cast is unchecked and relies on the type test above; a domain of another kind
            // must not get here.
            auto &e2n = static_cast<LaE2nDsaKeyDomain &>(d);
            unsigned int m = 0;
            // For a binary curve p() holds the reduction polynomial with its top term, so degree
            // 163 means 164 bits, or 21 octets. The value of m is not checked.
            EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return e2n.getPolynomial(m, o, n); }), curve.p());
            // Both sides are trimmed, because coefficients can be short or zero; a zero
            // coefficient becomes an empty string on both sides.
            EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return e2n.getA(o, n); }), minimal(curve.a()));
            EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return e2n.getB(o, n); }), minimal(curve.b()));
        } else {
            // ASSERT leaves the test on a mismatch, so the cast below is reached only for a
            // prime-field domain.
            ASSERT_EQ(d.getType(), LA_DOMAIN_EP_DSA);
            auto &ep = static_cast<LaEpDsaKeyDomain &>(d);
            EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return ep.getP(o, n); }), curve.p());
            // Trimming matters here for curves such as secp256k1, whose a is 0.
            EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return ep.getA(o, n); }), minimal(curve.a()));
            EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return ep.getB(o, n); }), minimal(curve.b()));
        }
        EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return d.getOrder(o, n); }), curve.order().bytes());
        // This pointer belongs to the OpenSSL group inside curve and must not be freed; it is
        // valid as long as curve lives.
        const BIGNUM *h = EC_GROUP_get0_cofactor(curve.get());
        // BN_num_bytes counts no leading zeros, so the result compares directly with the trimmed
        // getter output.
        Bytes cofactor(static_cast<std::size_t>(BN_num_bytes(h)));
        BN_bn2bin(h, cofactor.data());
        EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return d.getCofactor(o, n); }), cofactor);

        const LaGroup &group = *d.getGroup();
        const LaGroupElem *g = d.getGen();
        // Ends the test here if there is no base point, as the lines below encode and multiply it.
        ASSERT_NE(g, nullptr);
        // The uncompressed form holds both coordinates, so a base point with the right x but the
        // wrong sign of y fails.
        EXPECT_EQ(encoding(group, g), curve.generator(PointForm::Uncompressed));
        EXPECT_TRUE(group.isElement(g));
        // Computes order times base point. createExp returns a new element, which the unique_ptr
        // frees at the end of the pass.
        std::unique_ptr<LaGroupElem> ng(group.createExp(LaN(curve.order().bytes().data(),
                                                            static_cast<unsigned int>(curve.order().bytes().size()), 0),
                                                        g));
        // A single zero octet encodes the point at infinity. As the order is prime and the base
        // point is not infinity, reaching it shows that the point has exactly this order.
        EXPECT_EQ(encoding(group, ng.get()), Bytes{0x00});
    }
}

// The large cofactors of the X9.62 binary curves and a few small ones.
TEST(CurveSets, CofactorsAsPublished) {
    struct Case {
        LaGeneralDsaKeyDomain *domain;
        const char *cofactor;
    };
    // The expected values are literals in hexadecimal and do not depend on OpenSSL: ff6e is 65390,
    // 2760 is 10080 and 4c is 76. The small ones keep their leading zero digit because fromHex
    // works on whole octets.
    for (const Case &c : {Case{&laE2nC2pnb176w1, "ff6e"}, Case{&laE2nC2pnb431r1, "2760"},
                          Case{&laE2nC2pnb359v1, "4c"}, Case{&laE2nC2pnb163v1, "02"}, Case{&laE2nK163, "02"},
                          Case{&laE2nB233, "02"}, Case{&laEpSecp112r2, "04"}, Case{&laEpP256, "01"}}) {
        EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return c.domain->getCofactor(o, n); }),
                  fromHex(c.cofactor));
    }
}

TEST(CurveSets, CompressedBasePointOfC2pnb163v1Decompresses) {
    // A coordinate of a 163-bit field takes 21 octets, so the uncompressed point has 1 + 21 + 21 =
    // 43. The y half shows that decompression chose the right one of the two possible roots.
    EXPECT_EQ(encoding(*laE2nC2pnb163v1.getGroup(), laE2nC2pnb163v1.getGen()),
              fromHex("0407AF69989546103D79329FCC3D74880F33BBE803CB01EC23211B5966ADEA1D3F87F7EA5848AEF0B7CA9F"));
}

TEST(CurveSets, FipsSetsAreObjectsOfTheirOwn) {
    // Each pair names one curve twice, first by its FIPS name and then by its SEC name. The pairs
    // are written out by hand, so a new twin in the table has to be added here too.
    const std::pair<LaGeneralDsaKeyDomain *, LaGeneralDsaKeyDomain *> twins[] = {
        {&laEpP192, &laEpSecp192r1},   {&laEpP224, &laEpSecp224r1},   {&laEpP256, &laEpSecp256r1},
        {&laEpP384, &laEpSecp384r1},   {&laEpP521, &laEpSecp521r1},   {&laE2nB163, &laE2nSect163r2},
        {&laE2nB233, &laE2nSect233r1}, {&laE2nB283, &laE2nSect283r1}, {&laE2nB409, &laE2nSect409r1},
        {&laE2nB571, &laE2nSect571r1}, {&laE2nK163, &laE2nSect163k1}, {&laE2nK233, &laE2nSect233k1},
        {&laE2nK283, &laE2nSect283k1}, {&laE2nK409, &laE2nSect409k1}, {&laE2nK571, &laE2nSect571k1}};
    for (const auto &[fips, sec] : twins) {
        // Compares addresses, not values: turning one name into an alias of the other would fail
        // here although all parameters agree.
        EXPECT_NE(fips, sec);
        EXPECT_NE(fips->getGroup(), sec->getGroup());
        // Encodings are compared because the elements belong to different group objects; equal
        // octets show the same base point.
        EXPECT_EQ(encoding(*fips->getGroup(), fips->getGen()), encoding(*sec->getGroup(), sec->getGen()));
        EXPECT_EQ(minimal([&](LaOctet *o, unsigned int n) { return fips->getOrder(o, n); }),
                  minimal([&](LaOctet *o, unsigned int n) { return sec->getOrder(o, n); }));
    }
}

// A public key binds to every set without a domain check, and OpenSSL's
// points of the curve are valid keys on it.
TEST(CurveSets, KeysAcceptEverySet) {
    TestRandom rng(86);
    for (const CurveSet &set : allSets()) {
        SCOPED_TRACE(set.name);
        const EcCurve curve(OBJ_sn2nid(set.openssl));
        // The point comes from OpenSSL's side, so the library has to accept a point it did not
        // compute itself.
        const Bytes point = curve.randomPoint(rng);
        LaGeneralDsaPublicKey key;
        // The domain is bound before the point is set, since the octets can be read as a point
        // only on a known curve.
        ASSERT_NO_THROW(key.setDomain(set.domain));
        key.setH(point.data(), static_cast<unsigned int>(point.size()));
        EXPECT_TRUE(key.isValid());
        // Binding and validating a key must leave the shared domain in its valid state.
        EXPECT_EQ(set.domain->getDomainStatus(), VALID);
    }
}

// OpenSSL's ECDSA signatures verify with public keys bound to the sets,
// among them sets built from compressed base points.
TEST(CurveSets, VerifyOpenSslSignatures) {
    struct Case {
        const char *curve;
        LaGeneralDsaKeyDomain *domain;
    };
    TestRandom rng(121);
    // Mixes prime and binary fields from 112 to 320 bits. The first member selects the curve for
    // OpenSSL's key and the second the library's domain, so both must describe the same curve;
    // sect283k1 is therefore paired with K-283.
    for (const Case &c : {Case{"prime256v1", &laEpP256}, Case{"secp256k1", &laEpSecp256k1},
                          Case{"brainpoolP320t1", &laEpBrainpoolP320t1}, Case{"prime239v1", &laEpPrime239v1},
                          Case{"c2pnb163v1", &laE2nC2pnb163v1}, Case{"sect283k1", &laE2nK283},
                          Case{"wap-wsg-idm-ecid-wtls8", &laEpWtls8}}) {
        SCOPED_TRACE(c.curve);
        const orvalis::test::PeerKey peer = orvalis::test::ecGenerate(c.curve);
        const Bytes point = orvalis::test::ecPublicPoint(peer);
        LaGeneralDsaPublicKey key;
        key.setDomain(c.domain);
        key.setH(point.data(), static_cast<unsigned int>(point.size()));
        // Declared after key, so it is destroyed first and the pointer given to it stays valid
        // throughout.
        LaGeneralDsaSig verifier;
        verifier.setPublicKey(&key);
        const Bytes digest = orvalis::test::digest("SHA256", rng.bytes(40));
        // OpenSSL returns an ECDSA signature as a DER SEQUENCE of two integers, which is converted
        // here to the form verify takes. The result can be empty, so it is asserted before it is
        // dereferenced.
        const auto signature = dsatest::fromDerSequence(orvalis::test::peerSignDigest(peer, digest));
        ASSERT_TRUE(signature);
        const auto verifies = [&](const Bytes &d) {
            return verifier.verify(d.data(), static_cast<unsigned int>(d.size()), signature->data(),
                                   static_cast<unsigned int>(signature->size()));
        };
        EXPECT_TRUE(verifies(digest));
        Bytes changed = digest;
        // Flips one bit in the sixth octet. ECDSA uses only the leftmost digest bits up to the
        // length of the order, about 14 octets on the 112-bit curve, so the change must lie near
        // the front; one in the last octet would go unnoticed there.
        changed[5] ^= 1;
        EXPECT_FALSE(verifies(changed));
    }
}

}  // namespace
