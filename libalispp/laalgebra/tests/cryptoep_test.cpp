// Optimised curves over the six special primes (LaCryptoEp) against OpenSSL:
// point arithmetic, scalar multiplication with and without the table of
// doublings, simultaneous multiplication, encodings, agreement with LaEp,
// and the failures a caller can meet.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "labasic/laexception.h"
#include "laalgebra/lacryptoep/cryptoep_comb.h"
#include "laalgebra/lacryptoep/cryptoep_digits.h"
#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/laep/laep.h"
#include "prime_curve_testing.h"
#include "testsupport/exception_text.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::CurveUnderTest;
using orvalis::test::Elem;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toLaN;

template <class Curve>
std::unique_ptr<LaGroup> make(const Bytes &a, const Bytes &b, const Bytes &p) {
    return std::make_unique<Curve>(a.data(), static_cast<unsigned int>(a.size()), b.data(),
                                   static_cast<unsigned int>(b.size()), p.data(), static_cast<unsigned int>(p.size()));
}

const orvalis::test::NamedCurve CURVES[] = {
    {NID_secp160r1, "secp160r1"}, {NID_X9_62_prime192v1, "P192"}, {NID_secp224r1, "P224"},
    {NID_X9_62_prime256v1, "P256"}, {NID_secp384r1, "P384"},      {NID_secp521r1, "P521"},
};

class LaCryptoEpCurve : public orvalis::test::CurveSuite {
protected:
    LaCryptoEpCurve() : CurveSuite(make<LaCryptoEp>) {}
};

TEST_P(LaCryptoEpCurve, AdditionDoublingAndNeutralCases) {
    orvalis::test::checkAddition(curve, rng, 12);
}

TEST_P(LaCryptoEpCurve, ScalarMultiplicationWithoutTable) {
    orvalis::test::checkScalarMulOfGeneratorAndPoint(curve, rng);
}

// The table path: k of up to bits(p) bits adds the stored doublings; longer
// k falls back to the fixed window. Both must give k*G.
TEST_P(LaCryptoEpCurve, ScalarMultiplicationWithTable) {
    const LaGroup &g = *curve.group;
    const Bytes gen = curve.oracle.generator(), p = curve.oracle.randomPoint(rng);
    Elem G = curve.decode(gen);
    G->precompute();
    orvalis::test::checkScalarMul(curve, G.get(), gen, orvalis::test::edgeScalars(curve, rng, 24));
    Elem P = curve.projective(p, rng);
    P->precompute();
    P->precompute();  // a second table replaces the first
    orvalis::test::checkScalarMul(curve, P.get(), p, orvalis::test::edgeScalars(curve, rng, 2));

    // The base as the target: the result is right (the table goes with the old value).
    const Bn k = Bn::randomBelow(rng, curve.oracle.order());
    g.exp(G.get(), toLaN(k), G.get());
    EXPECT_EQ(curve.encode(G), curve.oracle.mulGenerator(k));

    // A changed point no longer uses its old table.
    Elem H = curve.decode(gen);
    H->precompute();
    g.sqr(H.get());
    EXPECT_EQ(curve.encode(Elem(g.createExp(toLaN(k), H.get()))), curve.oracle.mul(k, curve.oracle.dbl(gen)));
    H->precompute();
    g.mul(H.get(), P.get());
    const Bytes sum = curve.oracle.add(curve.oracle.dbl(gen), p);
    EXPECT_EQ(curve.encode(Elem(g.createExp(toLaN(k), H.get()))), curve.oracle.mul(k, sum));
    H->precompute();
    g.inv(H.get());
    EXPECT_EQ(curve.encode(Elem(g.createExp(toLaN(k), H.get()))), curve.oracle.mul(k, curve.oracle.negate(sum)));
    H->precompute();
    g.div(H.get(), P.get());
    const Bytes diff = curve.oracle.add(curve.oracle.negate(sum), curve.oracle.negate(p));
    EXPECT_EQ(curve.encode(Elem(g.createExp(toLaN(k), H.get()))), curve.oracle.mul(k, diff));
    // set() removes the table.
    H->precompute();
    g.set(H.get(), P.get());
    EXPECT_EQ(curve.encode(Elem(g.createExp(toLaN(k), H.get()))), curve.oracle.mul(k, p));
    H->precompute();
    g.set(H.get(), static_cast<const LaGroupElem *>(nullptr));
    EXPECT_EQ(curve.encode(Elem(g.createExp(toLaN(k), H.get()))), Bytes{0x00});
    H->precompute();
    g.set(H.get(), gen.data(), static_cast<unsigned int>(gen.size()));
    EXPECT_EQ(curve.encode(Elem(g.createExp(toLaN(k), H.get()))), curve.oracle.mulGenerator(k));

    // The simultaneous method with a tabled base.
    G = curve.decode(gen);
    G->precompute();
    const Bn k2 = Bn::randomBelow(rng, curve.oracle.order());
    EXPECT_EQ(curve.encode(Elem(g.createMultiExp(toLaN(k), G.get(), toLaN(k2), P.get()))),
              curve.oracle.multiMul(k, gen, k2, p));
}

TEST_P(LaCryptoEpCurve, SimultaneousMultiplication) {
    orvalis::test::checkMultiExp(curve, rng, 3);
}

TEST_P(LaCryptoEpCurve, Encodings) {
    orvalis::test::checkEncodings(curve, rng, 8);
}

TEST_P(LaCryptoEpCurve, EqualityAndMembership) {
    orvalis::test::checkEqualityAndMembership(curve, rng, 8);
}

TEST_P(LaCryptoEpCurve, SecretsAndCoefficients) {
    orvalis::test::checkSecretsAndCoefficients<LaCryptoEp>(curve, rng);
}

// The check of a DSA value r against x mod n without converting the point:
// multiples of G at the ends of the scalar range, in Jacobian form with
// Z != 1, and a point with x >= n where the curve has one (n < p), whose r
// is x - n; the neutral point matches nothing.
TEST_P(LaCryptoEpCurve, XModOrderMatchesWithoutConversion) {
    const LaGroup &g = *curve.group;
    const auto &o = curve.oracle;
    const Bn order = o.order(), p(o.p());
    const LaN n = toLaN(order);
    std::vector<Bytes> points;
    for (const Bn &k : orvalis::test::edgeScalars(curve, rng, 4)) points.push_back(o.mulGenerator(k));
    bool aboveOrder = false;
    for (Bn x = order; x < p && !aboveOrder; x = x + Bn(1)) {
        Bytes compressed{0x02};
        const Bytes xs = x.bytes(curve.n);
        compressed.insert(compressed.end(), xs.begin(), xs.end());
        if (const auto q = o.decode(compressed)) {
            points.push_back(*q);
            aboveOrder = true;
        }
    }
    EXPECT_EQ(aboveOrder, order < p);
    for (const Bytes &point : points) {
        if (point == o.infinity()) {
            const Elem q = curve.neutral();
            EXPECT_FALSE(g.asLaNModEquals(q.get(), LaN(0u), n));
            continue;
        }
        SCOPED_TRACE(orvalis::test::toHex(point));
        const Elem q = curve.projective(point, rng);
        const Bn x(Bytes(point.begin() + 1, point.begin() + 1 + static_cast<std::ptrdiff_t>(curve.n)));
        const Bn r = x % order;
        EXPECT_TRUE(g.asLaNModEquals(q.get(), toLaN(r), n));
        EXPECT_FALSE(g.asLaNModEquals(q.get(), toLaN((r + Bn(1)) % order), n));
        EXPECT_FALSE(g.asLaNModEquals(q.get(), toLaN(r + order), n));  // not below n
    }
}

// The same random walk through both implementations gives the same points.
TEST_P(LaCryptoEpCurve, AgreesWithLaEp) {
    CurveUnderTest general(GetParam().nid, make<LaEp>);
    const LaGroup &fast = *curve.group, &slow = *general.group;
    const Bytes gen = curve.oracle.generator();
    Elem f = curve.decode(gen), s = general.decode(gen);
    Elem fG = curve.decode(gen);
    fG->precompute();
    Elem sG = general.decode(gen);
    for (int step = 0; step < 24; ++step) {
        const std::size_t op = rng.uniform(0, 5);
        const Bytes q = curve.oracle.randomPoint(rng);
        Elem fq = curve.decode(q), sq = general.decode(q);
        const LaN k = toLaN(Bn::randomBelow(rng, curve.oracle.order()));
        switch (op) {
            case 0: fast.mul(f.get(), fq.get()); slow.mul(s.get(), sq.get()); break;
            case 1: fast.div(f.get(), fq.get()); slow.div(s.get(), sq.get()); break;
            case 2: fast.sqr(f.get()); slow.sqr(s.get()); break;
            case 3: fast.inv(f.get()); slow.inv(s.get()); break;
            case 4: fast.exp(f.get(), k, fG.get()); slow.exp(s.get(), k, sG.get()); break;
            default: fast.multiExp(f.get(), k, f.get(), k, fq.get()); slow.multiExp(s.get(), k, s.get(), k, sq.get());
        }
        ASSERT_EQ(curve.encode(f), general.encode(s)) << "step " << step << " op " << op;
        ASSERT_EQ(curve.encode(f, curve.n + 1), general.encode(s, general.n + 1));
        ASSERT_EQ(fast.isElement(f.get()), slow.isElement(s.get()));
    }
}

INSTANTIATE_TEST_SUITE_P(SpecialPrimes, LaCryptoEpCurve, ::testing::ValuesIn(CURVES),
                         orvalis::test::curveLabel);

// Curves over P-256's prime other than P-256: with a = p - 3 the windowed
// multiplications run in the engine's Montgomery form, with any other a in
// the ordinary one; both must agree with LaEp. The points are chosen first
// and b follows from one of them.
TEST(LaCryptoEp, OtherCurvesOverTheP256Prime) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn p = Bn::powerOfTwo(256) - Bn::powerOfTwo(224) + Bn::powerOfTwo(192) + Bn::powerOfTwo(96) - Bn(1);
    for (const Bn &a : {p - Bn(3), Bn::randomBelow(rng, p), Bn(0)}) {
        SCOPED_TRACE("a = " + a.hex());
        const Bn x = Bn::randomBelow(rng, p), y = Bn::randomBelow(rng, p);
        const Bn b = (y * y % p + p * Bn(2) - (x * x % p * x % p) - (a * x % p)) % p;
        const Bytes aOct = a.bytes(32), bOct = b.bytes(32), pOct = p.bytes(32);
        const std::unique_ptr<LaGroup> fast = make<LaCryptoEp>(aOct, bOct, pOct), slow = make<LaEp>(aOct, bOct, pOct);
        Bytes point = {0x04};
        for (const Bn &c : {x, y}) {
            const Bytes octets = c.bytes(32);
            point.insert(point.end(), octets.begin(), octets.end());
        }
        const auto encode = [](const LaGroup &g, const Elem &e) {
            Bytes out(65);
            out.resize(g.asOctetString(e.get(), out.data(), static_cast<unsigned int>(out.size())));
            return out;
        };
        const Elem fP(fast->createNew(point.data(), 65)), sP(slow->createNew(point.data(), 65));
        ASSERT_TRUE(fast->isElement(fP.get()));
        const Elem fQ(fast->createExp(LaN("12345"), fP.get())), sQ(slow->createExp(LaN("12345"), sP.get()));
        for (int round = 0; round < 6; ++round) {
            const LaN k1 = toLaN(Bn::randomBits(rng, 256, false)), k2 = toLaN(Bn::randomBits(rng, 256, false));
            const Elem f(fast->createExp(k1, fP.get())), s(slow->createExp(k1, sP.get()));
            EXPECT_EQ(encode(*fast, f), encode(*slow, s)) << "round " << round;
            const Elem fm(fast->createMultiExp(k1, fP.get(), k2, fQ.get())),
                sm(slow->createMultiExp(k1, sP.get(), k2, sQ.get()));
            EXPECT_EQ(encode(*fast, fm), encode(*slow, sm)) << "round " << round;
        }
    }
}

TEST(LaCryptoEp, CopiesAreIndependent) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    CurveUnderTest p384(NID_secp384r1, make<LaCryptoEp>);
    CurveUnderTest p256(NID_X9_62_prime256v1, make<LaCryptoEp>);
    auto copy = std::make_unique<LaCryptoEp>(static_cast<const LaCryptoEp &>(*p256.group));
    *copy = static_cast<const LaCryptoEp &>(*p384.group);
    p384.group = std::move(copy);  // the original goes
    const Bn k = Bn::randomBelow(rng, p384.oracle.order());
    const Bytes g = p384.oracle.generator();
    EXPECT_EQ(p384.encode(Elem(p384.group->createExp(toLaN(k), p384.decode(g).get()))), p384.oracle.mulGenerator(k));
}

// The signed-digit recodings give back k, in the forms the multiplications
// rely on; width 2 is the non-adjacent form of LaN::toNaf.
TEST(LaCryptoEpDigits, RecodingsGiveBackTheScalar) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    std::vector<Bn> ks = {Bn(0), Bn(1), Bn(2), Bn(3), Bn(5), Bn(127), Bn(128), Bn::powerOfTwo(256) - Bn(1),
                          Bn::powerOfTwo(255), Bn::powerOfTwo(256) - Bn::powerOfTwo(128) - Bn(1)};
    for (int i = 0; i < 40; ++i) ks.push_back(Bn::randomBits(rng, static_cast<int>(rng.uniform(1, 300)), false));
    for (const Bn &k : ks) {
        SCOPED_TRACE("k = " + k.hex());
        const LaN n = toLaN(k);
        const unsigned int bits = n.getBitLen();
        const auto sum = [](const std::vector<int> &d, unsigned int step, bool negative) {
            Bn s;
            for (std::size_t i = 0; i < d.size(); ++i)
                if ((d[i] < 0) == negative && d[i] != 0)
                    s = s + (Bn(static_cast<std::uint64_t>(d[i] < 0 ? -d[i] : d[i])) << static_cast<int>(step * i));
            return s;
        };
        for (unsigned int w = 2; w <= 8; ++w) {
            std::vector<int> d(bits + 1, 0);
            laWindowNaf(n, w, d.data());
            EXPECT_EQ(sum(d, 1, false), k + sum(d, 1, true)) << "w = " << w;
            for (std::size_t i = 0; i < d.size(); ++i) {
                if (d[i] == 0) continue;
                EXPECT_TRUE(d[i] % 2 != 0 && d[i] < (1 << (w - 1)) && d[i] > -(1 << (w - 1))) << "digit " << i;
                for (std::size_t j = i + 1; j < i + w && j < d.size(); ++j) EXPECT_EQ(d[j], 0) << "digit " << j;
            }
            if (w == 2) {
                std::vector<int> naf(bits + 1, 0);
                n.toNaf(naf.data());
                EXPECT_EQ(d, naf);
            }
        }
        // As many windows as k needs, and as many as a longer scalar would.
        for (unsigned int w : {2u, 5u, 7u, 8u}) {
            for (unsigned int windows : {(bits + w) / w, 300 / w + 1}) {
                std::vector<int> d(windows);
                laBoothDigits(n, w, windows, d.data());
                EXPECT_EQ(sum(d, w, false), k + sum(d, w, true)) << "w = " << w << ", windows = " << windows;
                for (int digit : d) EXPECT_TRUE(digit <= (1 << (w - 1)) && digit >= -(1 << (w - 1))) << digit;
            }
        }
    }
}

// The window table of the standard P-256 generator: attached to the
// generator only, and k*G through it for the scalars at the ends.
class LaCryptoEpCombTable : public ::testing::TestWithParam<int> {};

// The standard generators of P-256 and P-521 share one window table each.
TEST_P(LaCryptoEpCombTable, StandardGenerator) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    CurveUnderTest curve(GetParam(), make<LaCryptoEp>);
    const LaCryptoEp &ep = static_cast<const LaCryptoEp &>(*curve.group);
    const auto &o = curve.oracle;
    const Bytes gen = o.generator();
    const auto combOf = [&](const LaGroupElem *g) {
        return LaCryptoEpComb::forBase(ep, *static_cast<const LaCryptoEpPoint *>(g));
    };
    EXPECT_NE(combOf(curve.decode(gen).get()), nullptr);
    EXPECT_EQ(combOf(curve.decode(gen).get()), combOf(curve.decode(gen).get()));  // one table per process
    EXPECT_EQ(combOf(curve.decode(o.dbl(gen)).get()), nullptr);
    EXPECT_EQ(combOf(curve.projective(gen, rng).get()), nullptr);  // Z != 1
    EXPECT_EQ(combOf(curve.neutral().get()), nullptr);
    Bytes b = o.b();
    b.back() ^= 1;
    const std::unique_ptr<LaGroup> otherB = make<LaCryptoEp>(o.a(), b, o.p());
    EXPECT_EQ(LaCryptoEpComb::forBase(static_cast<const LaCryptoEp &>(*otherB),
                                      *static_cast<const LaCryptoEpPoint *>(
                                          Elem(otherB->createNew(gen.data(), static_cast<unsigned int>(gen.size())))
                                              .get())),
              nullptr);

    // A generator in Jacobian form gets the table with the others at precompute.
    Elem G = curve.projective(gen, rng);
    G->precompute();
    const Bn order = o.order();
    const int orderBits = static_cast<int>(order.bitLength());
    std::vector<Bn> ks = orvalis::test::edgeScalars(curve, rng, 30);
    for (int bits : {1, 5, 7, 8, 9, 63, 64, 65, 255, 256, 520, 521})
        if (bits <= orderBits) ks.push_back(Bn::powerOfTwo(bits) - Bn(1));
    ks.push_back(order - Bn(2));
    // Low windows zero (the sum stays neutral, then takes an entry), and
    // every window of 7 bits 1000000: digits of 64 that read the last entry
    // of every P-256 window.
    ks.push_back(Bn::powerOfTwo(7 * 11) * Bn::randomBits(rng, orderBits - 7 * 11 - 1));
    Bn extreme(0);
    for (int i = 0; 7 * i + 7 < orderBits; ++i) extreme = extreme + Bn::powerOfTwo(7 * i + 6);
    ks.push_back(extreme);
    if (GetParam() == NID_X9_62_prime256v1) {
        int d[37];
        laBoothDigits(toLaN(extreme), 7, 37, d);
        for (int i = 0; i + 1 < 37; ++i) EXPECT_EQ(d[i] < 0 ? -d[i] : d[i], 64) << "digit " << i;
    }
    orvalis::test::checkScalarMul(curve, G.get(), gen, ks);

    // Simultaneous multiplication with the tabled generator as either base,
    // as the target, and as both bases.
    const Bytes q = o.randomPoint(rng);
    Elem Q = curve.projective(q, rng);
    const Bn k1 = Bn::randomBelow(rng, order), k2 = Bn::randomBelow(rng, order);
    const LaGroup &g = *curve.group;
    EXPECT_EQ(curve.encode(Elem(g.createMultiExp(toLaN(k1), G.get(), toLaN(k2), Q.get()))), o.multiMul(k1, gen, k2, q));
    EXPECT_EQ(curve.encode(Elem(g.createMultiExp(toLaN(k1), Q.get(), toLaN(k2), G.get()))), o.multiMul(k1, q, k2, gen));
    EXPECT_EQ(curve.encode(Elem(g.createMultiExp(toLaN(k1), G.get(), toLaN(k2), G.get()))), o.mul(k1 + k2, gen));
    Elem Q2 = curve.decode(q);
    Q2->precompute();  // a doubling table, no window table
    EXPECT_EQ(curve.encode(Elem(g.createMultiExp(toLaN(k1), G.get(), toLaN(k2), Q2.get()))), o.multiMul(k1, gen, k2, q));
    const Bn longK = Bn::randomBits(rng, orderBits + 44);  // past the table's scalars
    EXPECT_EQ(curve.encode(Elem(g.createMultiExp(toLaN(longK), G.get(), toLaN(k2), Q.get()))),
              o.multiMul(longK, gen, k2, q));
    g.multiExp(G.get(), toLaN(k1), G.get(), toLaN(k2), Q.get());
    EXPECT_EQ(curve.encode(G), o.multiMul(k1, gen, k2, q));
}

INSTANTIATE_TEST_SUITE_P(Curves, LaCryptoEpCombTable, ::testing::Values(NID_X9_62_prime256v1, NID_secp521r1),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == NID_X9_62_prime256v1 ? "P256" : "P521");
                         });

// The portable engines of P-256 and P-521 (those of processors without BMI2
// and ADX) against the oracle; the default engine runs in every other test.
class LaCryptoEpEngines : public ::testing::TestWithParam<int> {};

TEST_P(LaCryptoEpEngines, PortableEngine) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    CurveUnderTest curve(GetParam(), make<LaCryptoEp>);
    LaCryptoEp &ep = static_cast<LaCryptoEp &>(*curve.group);
    const bool p256 = GetParam() == NID_X9_62_prime256v1;
    const LaFixedPrime prime = p256 ? LaFixedPrime::P256 : LaFixedPrime::P521;
    const LaCryptoEpEngine *adx = p256 ? laCryptoEpP256AdxEngine() : laCryptoEpP521AdxEngine();
    EXPECT_EQ(&laCryptoEpEngine(prime), adx != nullptr ? adx : &laCryptoEpPortableEngine(prime));
    laCryptoEpSetEngine(ep, laCryptoEpPortableEngine(prime));
    orvalis::test::checkAddition(curve, rng, 3);
    const Bytes gen = curve.oracle.generator(), p = curve.oracle.randomPoint(rng);
    Elem G = curve.decode(gen);
    G->precompute();
    orvalis::test::checkScalarMul(curve, G.get(), gen, orvalis::test::edgeScalars(curve, rng, 4));
    orvalis::test::checkScalarMul(curve, curve.projective(p, rng).get(), p, orvalis::test::edgeScalars(curve, rng, 2));
    orvalis::test::checkMultiExp(curve, rng, 1);
}

INSTANTIATE_TEST_SUITE_P(Curves, LaCryptoEpEngines, ::testing::Values(NID_X9_62_prime256v1, NID_secp521r1),
                         [](const ::testing::TestParamInfo<int> &i) {
                             return std::string(i.param == NID_X9_62_prime256v1 ? "P256" : "P521");
                         });

class LaCryptoEpFailures : public orvalis::test::CurveFailures<LaCryptoEp> {
protected:
    LaCryptoEpFailures()
        : CurveFailures(NID_secp384r1, make<LaCryptoEp>, "LaCryptoEp",
                        "libalispp/laalgebra/lacryptoep/cryptoep_group.cpp") {}
};

TEST_F(LaCryptoEpFailures, PrimeWithoutKernels) {
    const char *reason = "There is no special implementation for this prime field.";
    const char *function = "void LaCryptoEp::setField(const LaN &prime)";
    const char *file = "libalispp/laalgebra/lacryptoep/lacryptoep.cpp";
    for (int nid : {NID_secp256k1, NID_brainpoolP256r1, NID_secp160k1}) {
        orvalis::test::EcCurve other(nid);
        EXPECT_TRUE(isSiteText(thrownText<LaLibNotImplementedException>([&] { make<LaCryptoEp>(other.a(), other.b(), other.p()); })
                                   .c_str(),
                               "LaLibNotImplementedException", reason, function, file))
            << other.name();
    }
    // A refused setField leaves the curve working.
    LaCryptoEp &mutableEp = const_cast<LaCryptoEp &>(ep);
    EXPECT_TRUE(isSiteText(
        thrownText<LaLibNotImplementedException>([&] { mutableEp.setField(LaN("0xffffffffffffffffffffffffffffff61")); })
            .c_str(),
        "LaLibNotImplementedException", reason, function, file));
    const Bytes g = curve.oracle.generator();
    EXPECT_EQ(curve.encode(Elem(ep.createExp(LaN("12345"), curve.decode(g).get()))), curve.oracle.mul(Bn(12345), g));
}

TEST_F(LaCryptoEpFailures, Decoding) {
    checkDecodingFailures<LaLibNotImplementedException>(
        {"Length of input buffer (const LaOctet *oct) must be more than 0.",
         "Wrong size of input buffer (const LaOctet *oct).", 0x02, "LaLibNotImplementedException",
         "Elliptic Curve point compresion is not implemented.", "Wrong length of input buffer (const LaOctet *oct)."});
}

TEST_F(LaCryptoEpFailures, EncodingsAndSecrets) {
    checkEncodingAndSecretFailures("Not initialised element (const LaGroupElem *g).", "Neutral point is not allowed as DH secret.",
                                   "Converted element is point at infinity.");
}

TEST_F(LaCryptoEpFailures, CoefficientBuffers) {
    checkCoefficientBufferFailures("libalispp/laalgebra/lacryptoep/cryptoep_access.cpp");
}

}  // namespace
