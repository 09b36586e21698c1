/*
 * Checks that prime and binary curve domains accept good parameters and refuse altered ones. The
 * parameters come from OpenSSL through EcCurve, go into a domain object through its setters, and
 * validate() then gives the verdict that the tests compare with a table. Changing a parameter
 * reopens the verdict, so one object can be validated again with different seeds. The later tests
 * read values back through the getters, to pin padding, short-buffer behaviour and the polynomial
 * forms.
 */
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "labasic/laexception.h"
#include "laasym/lae2ndsakeydomain.h"
#include "laasym/laepdsakeydomain.h"
#include "dsa_testing.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/hex.h"

namespace {

using dsatest::Bytes;
using dsatest::curveDomain;
using dsatest::len32;
using orvalis::test::EcCurve;
using orvalis::test::fromHex;

// A null seed ends the loop body early in StandardCurvesValidate, so such a curve is validated
// without a seed alone.
struct Curve {
    const char *name;
    int nid;
    const char *seed;  // X9.62 seed of the verifiably random curve, or null
};

const Curve kCurves[] = {
    {"P-192", NID_X9_62_prime192v1, "3045ae6fc8422f64ed579528d38120eae12196d5"},
    {"P-224", NID_secp224r1, "bd71344799d5c7fcdc45b59fa3b9ab8f6a948bc5"},
    {"P-256", NID_X9_62_prime256v1, "c49d360886e704936a6678e1139d26b7819f7e90"},
    {"P-384", NID_secp384r1, "a335926aa319a27a1d00896a6773a4827acdac73"},
    {"P-521", NID_secp521r1, "d09e8800291cb85396cc6717393284aaa0da64ba"},
    {"secp256k1", NID_secp256k1, nullptr},
    {"brainpoolP256r1", NID_brainpoolP256r1, nullptr},
};

TEST(EcDomain, StandardCurvesValidate) {
    for (const Curve &c : kCurves) {
        const EcCurve curve(c.nid);
        auto d = curveDomain(curve);
        EXPECT_EQ(d->getType(), 3);
        EXPECT_TRUE(d->validate()) << c.name;
        if (c.seed == nullptr) continue;
        // The verifiably random test (for P-521 the value's first octet is 0).
        auto seeded = curveDomain(curve);
        const Bytes seed = fromHex(c.seed);
        // The seed joins an otherwise complete domain, so validate() now also has to tie it to b.
        seeded->setSeed(seed.data(), len32(seed));
        EXPECT_TRUE(seeded->validate()) << c.name;
        Bytes other = seed;
        // One flipped bit in the last of the 20 octets must turn the verdict. The same object has
        // just validated as true, so setSeed must make validate() work afresh instead of repeating
        // its earlier answer.
        other[19] ^= 1;
        seeded->setSeed(other.data(), len32(other));
        EXPECT_FALSE(seeded->validate()) << c.name;
        // The right seed without its last octet: a matching prefix is not enough.
        seeded->setSeed(seed.data(), 19);
        EXPECT_FALSE(seeded->validate()) << c.name << " 19-octet seed";
    }
}

// Each corruption of a good P-256 domain fails one of the checks.
TEST(EcDomain, CorruptedParametersAreInvalid) {
    const EcCurve curve(NID_X9_62_prime256v1);
    const orvalis::test::Bn n = curve.order();
    // corrupt is a plain function pointer, so the lambdas cannot capture. That is why n arrives as
    // an argument and the generator cases build their own EcCurve.
    struct Case {
        const char *what;
        void (*corrupt)(LaEpDsaKeyDomain &, const orvalis::test::Bn &);
        // The verdict expected after the change. Some changes are harmless: the cofactor cases sit
        // on both sides of the limit, 8 passing and 9 failing.
        bool valid;
    } cases[] = {
        {"no group order (Hasse with E = 0)",
         [](LaEpDsaKeyDomain &d, const orvalis::test::Bn &) { d.setGroupOrder(LaModulus()); }, false},
        {"group order 2n (Hasse)",
         [](LaEpDsaKeyDomain &d, const orvalis::test::Bn &n) {
             // Hasse allows the group order to differ from p + 1 by at most 2 sqrt(p), about 2^129
             // here; 2n is off by about 2^256.
             const Bytes e = (n + n).bytes();
             d.setGroupOrder(e.data(), len32(e));
         },
         false},
        {"order n + 2",
         [](LaEpDsaKeyDomain &d, const orvalis::test::Bn &n) {
             // n + 2 is still odd and within the Hasse bound, and the group order moves with it so
             // that the two agree. What cannot hold is the generator's order: (n + 2)G = 2G, not
             // the point at infinity.
             const Bytes e = (n + orvalis::test::Bn(2)).bytes();
             d.setOrder(e.data(), len32(e));
             d.setGroupOrder(e.data(), len32(e));
         },
         false},
        {"cofactor 8", [](LaEpDsaKeyDomain &d, const orvalis::test::Bn &) { d.setCofactor(LaN(8u, 1)); }, true},
        {"cofactor 9", [](LaEpDsaKeyDomain &d, const orvalis::test::Bn &) { d.setCofactor(LaN(9u, 1)); }, false},
        {"generator 2G is still of order n",
         [](LaEpDsaKeyDomain &d, const orvalis::test::Bn &) {
             const EcCurve c(NID_X9_62_prime256v1);
             // n is an odd prime, so doubling G gives another point of order n, and validate()
             // must not insist on the standard generator.
             const Bytes g2 = c.dbl(c.generator());
             d.setGen(g2.data(), len32(g2));
         },
         true},
        {"generator off the curve",
         [](LaEpDsaKeyDomain &d, const orvalis::test::Bn &) {
             const EcCurve c(NID_X9_62_prime256v1);
             Bytes g = c.generator();
             // The point is 04, then x in octets 1 to 32 and y in 33 to 64, so this changes the
             // lowest bit of y. For a given x just y and p - y lie on the curve.
             g[64] ^= 1;
             d.setGen(g.data(), len32(g));
         },
         false},
    };
    for (const Case &c : cases) {
        // A fresh domain per case keeps one corruption from leaking into the next.
        auto d = curveDomain(curve);
        c.corrupt(*d, n);
        // The setters leave the domain UNCHECKED; validate() then settles it as VALID or INVALID.
        EXPECT_EQ(d->getDomainStatus(), UNCHECKED) << c.what;
        EXPECT_EQ(d->validate(), c.valid) << c.what;
        EXPECT_EQ(d->getDomainStatus(), c.valid ? VALID : INVALID) << c.what;
    }
}

TEST(EcDomain, NamedCurveTextsAreTrusted) {
    const EcCurve curve(NID_X9_62_prime256v1);
    // The generator is given compressed, 33 octets, while getGen below returns the 65 octets of
    // the uncompressed form, so the domain has to recover y itself.
    const std::string a = orvalis::test::toHex(curve.a()), b = orvalis::test::toHex(curve.b()),
                      p = orvalis::test::toHex(curve.p()), g = orvalis::test::toHex(curve.generator(orvalis::test::PointForm::Compressed)),
                      n = orvalis::test::toHex(curve.order().bytes());
    LaEpDsaKeyDomain named(a.c_str(), b.c_str(), p.c_str(), g.c_str(), n.c_str(), "1", VALID);
    EXPECT_EQ(named.getDomainStatus(), VALID);
    EXPECT_TRUE(named.validate());  // no group order, but settled as VALID
    Bytes out(80);
    ASSERT_EQ(named.getGen(out.data(), 80), 65u);
    out.resize(65);
    EXPECT_EQ(out, curve.generator());

    Bytes pOut(32);
    EXPECT_EQ(named.getP(pOut.data(), 32), 32u);
    EXPECT_EQ(pOut, curve.p());
    // A buffer one octet short makes getP return 0, whereas getA and getB below throw. Callers
    // have to handle both conventions.
    EXPECT_EQ(named.getP(pOut.data(), 31), 0u);
    Bytes aOut(32);
    EXPECT_EQ(named.getA(aOut.data(), 32), 32u);
    EXPECT_EQ(aOut, curve.a());
    EXPECT_THROW(named.getA(aOut.data(), 31), LaArgumentRangeException);
    EXPECT_THROW(named.getB(aOut.data(), 31), LaArgumentRangeException);
    EXPECT_EQ(named.getSeed(aOut.data(), 0), 0u);
}

TEST(EcDomain, GenericCurveCoefficientsArePadded) {
    // brainpoolP256r1 runs on the generic curve; a coefficient with leading
    // zero octets is still written at the length of p.
    const EcCurve curve(NID_brainpoolP256r1);
    auto d = curveDomain(curve);
    Bytes bOut(32);
    EXPECT_EQ(d->getB(bOut.data(), 32), 32u);
    Bytes expected = curve.b();
    // Pads on the left up to the 32 octets of p. The subtraction is unsigned, so it relies on b()
    // giving at most 32 octets; at exactly 32 nothing is inserted.
    expected.insert(expected.begin(), 32 - expected.size(), 0);
    EXPECT_EQ(bOut, expected);
}

struct BinaryCurve {
    const char *name;
    int nid;
    unsigned int cofactor;
    const char *seed;
};

const BinaryCurve kBinaryCurves[] = {
    {"sect163k1", NID_sect163k1, 2, nullptr},
    {"sect163r2", NID_sect163r2, 2, nullptr},
    {"sect233r1", NID_sect233r1, 2, "74d59ff07f6b413d0ea14b344b20a2db049b50c3"},
    {"sect283k1", NID_sect283k1, 4, nullptr},
};

// Counterpart of curveDomain for binary fields. EcCurve::p() supplies the reduction polynomial
// here, and the cofactor is a real factor of the group order: for sect283k1, h = 4 and the group
// order is 4n.
std::unique_ptr<LaE2nDsaKeyDomain> binaryDomain(const EcCurve &curve, unsigned int h) {
    auto d = std::make_unique<LaE2nDsaKeyDomain>();
    const Bytes a = curve.a(), b = curve.b(), f = curve.p(), g = curve.generator(), n = curve.order().bytes();
    d->setCurve(a.data(), len32(a), b.data(), len32(b), f.data(), len32(f));
    d->setGen(g.data(), len32(g));
    d->setOrder(n.data(), len32(n));
    d->setCofactor(LaN(h, 1));
    const Bytes e = (curve.order() * orvalis::test::Bn(h)).bytes();
    d->setGroupOrder(e.data(), len32(e));
    return d;
}

TEST(E2nDomain, StandardCurvesValidate) {
    for (const BinaryCurve &c : kBinaryCurves) {
        const EcCurve curve(c.nid);
        auto d = binaryDomain(curve, c.cofactor);
        EXPECT_EQ(d->getType(), 2);
        EXPECT_TRUE(d->validate()) << c.name;
        // Group order n (not h n) breaks the Hasse bound; b = 0 is refused.
        auto wrong = binaryDomain(curve, c.cofactor);
        const Bytes n = curve.order().bytes();
        // With h = 2, n is about 2^(m-1), half the expected 2^m, far beyond the allowed deviation
        // of 2 * 2^(m/2).
        wrong->setGroupOrder(n.data(), len32(n));
        EXPECT_FALSE(wrong->validate()) << c.name;
        if (c.seed == nullptr) continue;
        // The rule compares the seed's expansion with b itself; the published
        // seed of this curve does not expand to its b, so the curve with its
        // seed is INVALID (named curves are trusted as VALID instead).
        auto seeded = binaryDomain(curve, c.cofactor);
        const Bytes seed = fromHex(c.seed);
        seeded->setSeed(seed.data(), len32(seed));
        EXPECT_FALSE(seeded->validate()) << c.name;
        // An empty seed removes the earlier one, and the INVALID verdict goes with it.
        seeded->setSeed(nullptr, 0);
        EXPECT_TRUE(seeded->validate()) << c.name << " without the seed";
    }
}

TEST(E2nDomain, PolynomialForms) {
    const LaOctet one = 1;
    LaE2nDsaKeyDomain penta;
    // x^163 + x^7 + x^6 + x^3 + 1. Its 164 bits take 21 octets: 163 = 8 * 20 + 3 puts the top term
    // at 0x08 in the first octet, and the low terms add up to 0x80 + 0x40 + 0x08 + 0x01 = 0xc9 in
    // the last.
    penta.setCurvePentanomial(&one, 1, &one, 1, 163, 7, 6, 3);
    Bytes f(32);
    unsigned int m = 0;
    f.resize(penta.getPolynomial(m, f.data(), len32(f)));
    EXPECT_EQ(m, 163u);
    Bytes expected(21, 0);
    expected[0] = 0x08;
    expected[20] = 0xc9;
    EXPECT_EQ(f, expected);
    // The basis type equals the number of terms, 5 here and 3 for the trinomial below.
    EXPECT_EQ(penta.getBasisType(), 5u);
    unsigned int k1 = 0, k2 = 0, k3 = 0, k = 0;
    // The middle exponents went in as 7, 6, 3 and come back ascending.
    penta.getPentanomial(m, k1, k2, k3);
    EXPECT_EQ((std::vector<unsigned int>{m, k1, k2, k3}), (std::vector<unsigned int>{163, 3, 6, 7}));
    // Asked of a pentanomial, getTrinomial reports the lowest middle exponent, 3.
    penta.getTrinomial(m, k);
    EXPECT_EQ(k, 3u);

    LaE2nDsaKeyDomain tri;
    tri.setCurveTrinomial(&one, 1, &one, 1, 233, 74);
    EXPECT_EQ(tri.getBasisType(), 3u);
    tri.getTrinomial(m, k);
    EXPECT_EQ(m, 233u);
    EXPECT_EQ(k, 74u);
    tri.getPentanomial(m, k1, k2, k3);
    EXPECT_EQ(k2, 233u);  // the third lowest term is x^m itself
    EXPECT_EQ(k3, 234u);  // absent terms report m + 1
    // 233 bits need 30 octets, so a = 1 is written as 29 zero octets and a final 1; the 29-octet
    // buffer below is too short.
    Bytes aOut(30);
    EXPECT_EQ(tri.getA(aOut.data(), 30), 30u);
    EXPECT_EQ(aOut[29], 1);
    EXPECT_THROW(tri.getB(aOut.data(), 29), LaArgumentRangeException);
}

}  // namespace
