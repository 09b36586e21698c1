/*
 * Exercises a finite-field key domain (p, q, g and an optional seed and counter): loading it,
 * validating it, reading it back, and failing when a part is absent. build() supplies p, then q,
 * then g, in that order because a generator is refused while no group exists. A setter leaves the
 * domain UNCHECKED, and validate() then settles it as VALID or INVALID. Values that come back from
 * the getters are compared with numbers parsed separately by the Bn oracle.
 */
#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laasym/lagfpkeydomain.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/exception_text.h"
#include "testsupport/hex.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::isSiteText;
using orvalis::test::thrownText;

unsigned int len32(const Bytes &b) { return static_cast<unsigned int>(b.size()); }

// The 512-bit example domain of FIPS 186-2 with its seed and counter.
const char kP[] =
    "0x8df2a494492276aa3d25759bb06869cbeac0d83afb8d0cf7cbb8324f0d7882e5d0762fc5b7210eafc2e9adac32ab7aac49693dfbf83724c2"
    "ec0736ee31c80291";
const char kQ[] = "0xc773218c737ec8ee993b4f2ded30f48edace915f";
const char kG[] =
    "0x626d027839ea0a13413163a55b4cb500299d5522956cefcb3bff10f399ce2c2e71cb9de5fa24babf58e5b79521925c9cc42e9f6f464b08"
    "8cc572af53e6d78802";
const char kSeed[] = "d5014e4b60ef2ba8b6211b4062ba3224e0427dd3";
const char kCounter[] = "105";

// p goes first: it creates the group that setG() needs, and setG() throws LaNotInitException
// without it. The defaults give the good domain, so a test can pass only the values it wants to
// replace.
void build(LaGFpKeyDomain &d, const char *p = kP, const char *q = kQ, const char *g = kG) {
    d.setP(p);
    d.setQ(q);
    d.setG(g);
}

TEST(GFpDomain, ExampleDomainValidates) {
    LaDsaKeyDomain d;
    build(d);
    d.setSeedAndCounter(kSeed, kCounter);
    EXPECT_EQ(d.getDomainStatus(), UNCHECKED);
    EXPECT_TRUE(d.isComplete());
    EXPECT_TRUE(d.validate());
    EXPECT_EQ(d.getDomainStatus(), VALID);
    // The type number belongs to the class and not to the contents: the two objects compared below
    // hold no parameters at all.
    EXPECT_EQ(d.getType(), 6);
    EXPECT_EQ(LaDhGFpKeyDomain().getType(), 5);
    EXPECT_EQ(LaGFpKeyDomain().getType(), 4);
    // Any setter, even with the same value, makes it UNCHECKED again.
    d.setCounter(kCounter);
    EXPECT_EQ(d.getDomainStatus(), UNCHECKED);
    EXPECT_TRUE(d.validate());
}

// Each corruption is caught by the general checks or by the recomputation
// from the seed and counter.
TEST(GFpDomain, CorruptedParametersAreInvalid) {
    // The + 2 skips the "0x" prefix, which the library's string setters receive but the oracle's
    // parser does not.
    const Bn p = Bn::fromHex(kP + 2), q = Bn::fromHex(kQ + 2), g = Bn::fromHex(kG + 2);
    const std::string otherG = "0x" + orvalis::test::modExp(g, Bn(2), p).hex();  // still of order q
    // p - 1 is -1 modulo p, so its square is 1 and its order is 2. It gets past a plain "g is not
    // 1" check and is caught only by testing the order against q.
    const std::string pMinus1 = "0x" + (p - Bn(1)).hex();
    // Each row changes one value of the good domain, so a row that unexpectedly validates points
    // to one rule. In the short seed, 38 hex digits make 19 octets.
    struct Case {
        const char *what;
        std::string p, q, g, seed, counter;
    } cases[] = {
        {"counter + 1", kP, kQ, kG, kSeed, "106"},
        {"seed changed", kP, kQ, kG, "d5014e4b60ef2ba8b6211b4062ba3224e0427dd4", kCounter},
        {"19-octet seed", kP, kQ, kG, std::string(kSeed).substr(0, 38), kCounter},
        {"g = 1", kP, kQ, "1", kSeed, kCounter},
        {"g = p - 1", kP, kQ, pMinus1, kSeed, kCounter},
        {"g not of order q", kP, kQ, "0x2", kSeed, kCounter},
        {"q not the seed's", kP, "0x" + (q + Bn(2)).hex(), kG, kSeed, kCounter},
    };
    for (const Case &c : cases) {
        LaGFpKeyDomain d;
        build(d, c.p.c_str(), c.q.c_str(), c.g.c_str());
        d.setSeedAndCounter(c.seed.c_str(), c.counter.c_str());
        EXPECT_FALSE(d.validate()) << c.what;
        EXPECT_EQ(d.getDomainStatus(), INVALID) << c.what;
        // Settled: no check runs again until a setter.
        EXPECT_FALSE(d.validate()) << c.what;
    }
    // Another generator of the subgroup passes the seed check too.
    LaGFpKeyDomain d;
    // The seed and counter bind p and q but not g. g^2 is a different number that still has order
    // q, since q is an odd prime, and so it is accepted.
    build(d, kP, kQ, otherG.c_str());
    d.setSeedAndCounter(kSeed, kCounter);
    EXPECT_TRUE(d.validate());
}

TEST(GFpDomain, SeedRules) {
    LaGFpKeyDomain empty;
    build(empty);
    EXPECT_TRUE(empty.validate());  // the general checks alone

    LaGFpKeyDomain longSeed;
    build(longSeed);
    // This seed has 40 octets, the right 20 followed by 20 others. Surplus octets are tolerated,
    // while the 19-octet seed in the test above makes the domain INVALID.
    longSeed.setSeedAndCounter((std::string(kSeed) + "00112233445566778899aabbccddeeff00112233").c_str(), kCounter);
    EXPECT_TRUE(longSeed.validate());  // only the first 20 octets count

    LaGFpKeyDomain noGroupOrder;
    build(noGroupOrder);
    const Bn p = Bn::fromHex(kP + 2);
    const Bytes pm1 = (p - Bn(1)).bytes();
    // The multiplicative group modulo a prime p has p - 1 elements, and q divides that number, so
    // stating the order explicitly changes nothing in the result.
    noGroupOrder.setGroupOrder(pm1.data(), len32(pm1));
    EXPECT_TRUE(noGroupOrder.validate());
    const Bytes wrong = p.bytes();
    // q divides p - 1, so dividing p by q leaves 1 and the check must fail. The same object was
    // VALID a moment ago, which shows that setGroupOrder() also discards the earlier result.
    noGroupOrder.setGroupOrder(wrong.data(), len32(wrong));
    EXPECT_FALSE(noGroupOrder.validate());  // q does not divide p
}

TEST(GFpDomain, Getters) {
    LaGFpKeyDomain d;
    build(d);
    const Bytes seed = fromHex(kSeed);
    const Bytes counter = {0x01, 0x00, 0x00, 0x00, 0x07};  // 2^32 + 7
    d.setSeedAndCounter(seed.data(), len32(seed), counter.data(), len32(counter));
    // The integer getter keeps the low 32 bits: 2^32 + 7 comes back as 7. The octet getter further
    // down returns all five octets.
    EXPECT_EQ(d.getCounter(), 7u);
    Bytes out(64);
    // A buffer that is too small yields 0 instead of an exception or a cut value. The same holds
    // below for p with 63 octets and the counter with 4.
    EXPECT_EQ(d.getSeed(out.data(), 19), 0u);
    ASSERT_EQ(d.getSeed(out.data(), 20), 20u);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 20), seed);
    ASSERT_EQ(d.getP(out.data(), 64), 64u);
    EXPECT_EQ(Bn(Bytes(out.begin(), out.end())), Bn::fromHex(kP + 2));
    EXPECT_EQ(d.getP(out.data(), 63), 0u);
    // The return value is the length of the number, not of the buffer: q fills the first 20 of 64
    // octets.
    ASSERT_EQ(d.getQ(out.data(), 64), 20u);
    EXPECT_EQ(Bn(Bytes(out.begin(), out.begin() + 20)), Bn::fromHex(kQ + 2));
    const unsigned int gLen = d.getG(out.data(), 64);
    EXPECT_EQ(Bn(Bytes(out.begin(), out.begin() + gLen)), Bn::fromHex(kG + 2));
    LaN g;
    EXPECT_TRUE(d.getG(g) == LaN(kG));
    EXPECT_EQ(d.getCounter(out.data(), 5), 5u);
    EXPECT_EQ(d.getCounter(out.data(), 4), 0u);
}

TEST(GFpDomain, GeneratorNeedsTheGroup) {
    LaGFpKeyDomain d;
    const char *setGen = "void LaGeneralDsaKeyDomain::setGen(LaOctet *oct, unsigned int len)";
    const char *file = "libalispp/laasym/lageneraldsakeydomain.cpp";
    // The string overload is expected to report setGen() with octets as its site, just as the
    // octet overload does below.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { d.setG("2"); }).c_str(), "LaNotInitException",
                           "Uninitialised group.", setGen, file));
    const LaOctet two = 2;
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { d.setG(&two, 1); }).c_str(), "LaNotInitException",
                           "Uninitialised group.", setGen, file));
    LaOctet out[8];
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { d.getGen(out, 8); }).c_str(), "LaNotInitException",
                           "Uninitialised group.",
                           "unsigned int LaGeneralDsaKeyDomain::getGen(LaOctet *oct, unsigned int len) const", file));
    // The two queries answer false on an empty domain, whereas the generator accessors throw.
    EXPECT_FALSE(d.isComplete());
    EXPECT_FALSE(d.validate());
    // With p but no generator, g cannot be read (refused, not a null dereference).
    d.setP("23");
    LaN g;
    EXPECT_THROW(d.getG(g), LaNotInitException);
    EXPECT_THROW(d.getG(out, 8), LaNotInitException);
    // With p set, the message moves on from the group to the generator, so the text tells a caller
    // which part is still absent.
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { d.getGen(out, 8); }).c_str(), "LaNotInitException",
                           "Uninitialised generator.",
                           "unsigned int LaGeneralDsaKeyDomain::getGen(LaOctet *oct, unsigned int len) const", file));
    EXPECT_FALSE(d.isComplete());
}

}  // namespace
