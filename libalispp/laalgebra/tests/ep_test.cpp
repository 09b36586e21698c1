// Elliptic curves over prime fields (LaEp) against OpenSSL on the standard
// curves: point arithmetic, scalar and simultaneous multiplication, point
// encodings, and the failures a caller can meet.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "labasic/laexception.h"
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

// Six parameterised checks run the group over each standard curve with OpenSSL as the oracle, and
// separate tests cover copying, a tiny curve worked out by hand, a composite modulus and error
// texts. The fixtures and CurveUnderTest take makeEp as their factory, so they handle the group
// through the LaGroup interface, and tests that need LaEp itself cast back. Coefficients and
// modulus go in as octet strings in the order a, b, p.
std::unique_ptr<LaGroup> makeEp(const Bytes &a, const Bytes &b, const Bytes &p) {
    return std::make_unique<LaEp>(a.data(), static_cast<unsigned int>(a.size()), b.data(),
                                  static_cast<unsigned int>(b.size()), p.data(), static_cast<unsigned int>(p.size()));
}

// The set covers the forms of a that matter to doubling: p - 3 on the NIST curves, 0 on secp256k1
// and a general value on the Brainpool curves. P-224 is the one prime here that is 1 mod 4, so its
// square roots need more than a single exponentiation.
const orvalis::test::NamedCurve CURVES[] = {
    {NID_X9_62_prime192v1, "P192"}, {NID_secp224r1, "P224"},         {NID_X9_62_prime256v1, "P256"},
    {NID_secp384r1, "P384"},        {NID_secp521r1, "P521"},         {NID_secp256k1, "secp256k1"},
    {NID_brainpoolP256r1, "brainpoolP256r1"}, {NID_brainpoolP384r1, "brainpoolP384r1"},
    {NID_brainpoolP512r1, "brainpoolP512r1"},
};

class LaEpCurve : public orvalis::test::CurveSuite {
protected:
    LaEpCurve() : CurveSuite(makeEp) {}
};

TEST_P(LaEpCurve, AdditionDoublingAndNeutralCases) {
    orvalis::test::checkAddition(curve, rng, 12);
}

TEST_P(LaEpCurve, ScalarMultiplication) {
    orvalis::test::checkScalarMulOfGeneratorAndPoint(curve, rng);
}

TEST_P(LaEpCurve, SimultaneousMultiplication) {
    orvalis::test::checkMultiExp(curve, rng, 3);
}

TEST_P(LaEpCurve, Encodings) {
    orvalis::test::checkEncodings(curve, rng, 8);
}

TEST_P(LaEpCurve, EqualityAndMembership) {
    orvalis::test::checkEqualityAndMembership(curve, rng, 8);
}

TEST_P(LaEpCurve, SecretsAndCoefficients) {
    orvalis::test::checkSecretsAndCoefficients<LaEp>(curve, rng);
}

// Without this the TEST_P bodies above would not run; six tests over nine curves give 54 cases.
INSTANTIATE_TEST_SUITE_P(Standard, LaEpCurve, ::testing::ValuesIn(CURVES),
                         orvalis::test::curveLabel);

// A copy and an assigned curve compute on moduli of their own.
TEST(LaEp, CopiesAreIndependent) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    CurveUnderTest p256(NID_X9_62_prime256v1, makeEp);
    CurveUnderTest k256(NID_secp256k1, makeEp);
    auto copy = std::make_unique<LaEp>(static_cast<const LaEp &>(*p256.group));
    LaEp assigned;
    assigned = static_cast<const LaEp &>(*k256.group);
    // Both sources are destroyed before anything is computed, so a modulus shared with the copy or
    // the assigned curve would be left dangling.
    p256.group.reset();
    k256.group.reset();
    LaEp empty, emptyCopy(empty);
    // The assigned curve goes from secp256k1 to empty to P-256, which exercises both releasing
    // existing parameters and filling an object that has none.
    assigned = emptyCopy;
    assigned = *copy;
    copy.reset();
    p256.group = std::make_unique<LaEp>(assigned);
    const Bn k = Bn::randomBelow(rng, p256.oracle.order());
    const Bytes g = p256.oracle.generator();
    EXPECT_EQ(p256.encode(Elem(assigned.createExp(toLaN(k), p256.decode(g).get()))), p256.oracle.mulGenerator(k));
    EXPECT_EQ(p256.encode(Elem(p256.group->createExp(toLaN(k), p256.decode(g).get()))), p256.oracle.mulGenerator(k));
}

// A curve with a = p - 3 that is not a named one still takes the short doubling.
TEST(LaEp, SmallCurveAgainstBruteForce) {
    // y^2 = x^3 - 3x + 5 over GF(1009): add and double against the affine formulas.
    const LaOctet a[] = {0x03, 0xEE}, b[] = {0x05}, p[] = {0x03, 0xF1};
    // a = 0x03EE = 1006 = 1009 - 3 and p = 0x03F1 = 1009; b is passed with one octet, shorter than
    // the modulus.
    const LaEp ep(a, 2, b, 1, p, 2);
    const int P = 1009;
    // The % operator keeps the sign of the dividend, so P is added before the second reduction: -3
    // becomes 1006.
    auto mod = [P](long v) { return static_cast<int>(((v % P) + P) % P); };
    // Fermat's inverse, v^(P-2) by square and multiply, valid because 1009 is prime. It returns 0
    // for v = 0, so callers must pass a non-zero value.
    auto inverse = [&](int v) {
        int r = 1;
        for (int e = P - 2, base = v; e > 0; e >>= 1, base = mod(static_cast<long>(base) * base))
            if (e & 1) r = mod(static_cast<long>(r) * base);
        return r;
    };
    std::vector<std::pair<int, int>> points;
    for (int x = 0; x < P && points.size() < 40; ++x)
        for (int y = 1; y < P; ++y)
            if (mod(static_cast<long>(y) * y) == mod(static_cast<long>(x) * x * x - 3 * x + 5)) {
                // One point is kept for each x, the one with the smaller root. Distinct x keep x2
                // - x1 invertible in the chord slope, and y starting at 1 does the same for 2y in
                // the tangent slope.
                points.push_back({x, y});
                break;
            }
    // Uncompressed form, 0x04 and then two big-endian octets per coordinate: x = 300 is sent as
    // 0x01, 0x2C.
    auto decode = [&](int x, int y) {
        const LaOctet oct[] = {0x04, static_cast<LaOctet>(x >> 8), static_cast<LaOctet>(x),
                               static_cast<LaOctet>(y >> 8), static_cast<LaOctet>(y)};
        return Elem(ep.createNew(oct, 5));
    };
    auto encoded = [&](const Elem &e) {
        LaOctet out[5] = {};
        const unsigned int len = ep.asOctetString(e.get(), out, 5);
        // A single octet is the neutral point. It maps to (-1, -1), which no real point can equal
        // since coordinates lie in 0 to 1008.
        return len == 1 ? std::pair<int, int>{-1, -1} : std::pair<int, int>{out[1] << 8 | out[2], out[3] << 8 | out[4]};
    };
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto [x1, y1] = points[i];
        const auto [x2, y2] = points[i + 1];
        Elem s = decode(x1, y1);
        // The group interface is multiplicative, so mul is point addition and sqr is doubling,
        // both leaving the result in their first argument.
        ep.mul(s.get(), decode(x2, y2).get());
        const int l = mod(static_cast<long>(y2 - y1) * inverse(mod(x2 - x1)));
        const int x3 = mod(static_cast<long>(l) * l - x1 - x2);
        EXPECT_EQ(encoded(s), (std::pair<int, int>{x3, mod(static_cast<long>(l) * (x1 - x3) - y1)}));
        Elem d = decode(x1, y1);
        ep.sqr(d.get());
        // Tangent slope (3x^2 + a) / 2y with a = -3.
        const int m = mod(static_cast<long>(3 * x1 * x1 - 3) * inverse(mod(2 * y1)));
        const int x4 = mod(static_cast<long>(m) * m - 2 * x1);
        EXPECT_EQ(encoded(d), (std::pair<int, int>{x4, mod(static_cast<long>(m) * (x1 - x4) - y1)}));
    }
    // A point with y = 0 doubles to the neutral point.
    for (int x = 0; x < P; ++x)
        if (mod(static_cast<long>(x) * x * x - 3 * x + 5) == 0) {
            Elem t = decode(x, 0);
            ep.sqr(t.get());
            EXPECT_EQ(encoded(t).first, -1);
        }
}

// A curve from outside data over a composite "prime": decoding a compressed
// point must end with an error (the square root finds no non-residue) and
// leave the target as it was.
TEST(LaEp, CompressedPointOverACompositeFieldFails) {
    // Modulo a square, the Jacobi symbol of a number coprime to q is 1, so a search for a value
    // with symbol -1 cannot succeed.
    const Bn q = Bn::fromDecimal("1000000000000000000000000000057");  // p = q^2 = 1 mod 4
    const Bytes p = (q * q).bytes(), one = {0x01};
    const LaEp ep(one.data(), 1, one.data(), 1, p.data(), static_cast<unsigned int>(p.size()));
    Bytes compressed(p.size() + 1, 0x00);
    compressed[0] = 0x02;
    compressed.back() = 0x05;
    EXPECT_THROW(ep.createNew(compressed.data(), static_cast<unsigned int>(compressed.size())), LaArgumentRangeException);
    Bytes uncompressed(2 * p.size() + 1, 0x00);
    uncompressed[0] = 0x04;
    uncompressed.back() = 0x03;
    // With x in octets 1 to p.size(), this index is the last octet of x, so the target holds x = 2
    // and y = 3.
    uncompressed[p.size()] = 0x02;
    Elem g(ep.createNew(uncompressed.data(), static_cast<unsigned int>(uncompressed.size())));
    // The same failure through set, on an element that already has a value; encoding it afterwards
    // must give back the original octets.
    EXPECT_THROW(ep.set(g.get(), compressed.data(), static_cast<unsigned int>(compressed.size())), LaArgumentRangeException);
    Bytes out(uncompressed.size());
    EXPECT_EQ(ep.asOctetString(g.get(), out.data(), static_cast<unsigned int>(out.size())), out.size());
    EXPECT_EQ(out, uncompressed);
}

// Every failure a caller can meet: class, exact text, and the target unchanged.
class LaEpFailures : public orvalis::test::CurveFailures<LaEp> {
protected:
    // The path names the source file expected in the error text, so moving the throwing code to
    // another file means changing it here.
    LaEpFailures()
        : CurveFailures(NID_X9_62_prime256v1, makeEp, "LaEp", "libalispp/laalgebra/laep/ep_group.cpp") {}
};

// The messages are matched as they stand, spelling included, so a wording change in the library
// has to be made here too.
TEST_F(LaEpFailures, Decoding) {
    checkDecodingFailures<LaArgumentRangeException>(
        {"Number of octets (const LaOctet *oct) must be more than 0", "Wrong number of (const LaOctet *oct) octets.",
         0x03, "LaArgumentRangeException", "Wrong number of (const LaOctet *oct) octets.",
         "Wrong encoging of Elliptic Curve point."},
        {Bytes{0x01, 0x02, 0x03}});
}

TEST_F(LaEpFailures, EncodingsAndSecrets) {
    checkEncodingAndSecretFailures("Uninitialised element (const LaGroupElem *g).", "Neutral point as DH secret is not allowed.",
                                   "Converted elementi is point at infinity.");
}

TEST_F(LaEpFailures, CoefficientBuffers) {
    checkCoefficientBufferFailures("libalispp/laalgebra/laep/ep_access.cpp");
}

// A default-constructed point has no curve. Comparing it with a real point must throw from either
// side, while comparing it with itself is expected to give true without an exception.
TEST_F(LaEpFailures, ComparisonWithoutCurve) {
    const LaEpPoint loose;
    Elem G = curve.decode(curve.oracle.generator());
    const char *reason = "Elliptic Curve not initialised.";
    const char *function = "bool LaEpPoint::operator ==(const LaEpPoint &P) const";
    // The error comes from the point's own operator ==, so the expected file differs from the one
    // given to the fixture.
    const char *file = "libalispp/laalgebra/laep/eppoint_eq.cpp";
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { ep.isEqual(G.get(), &loose); }).c_str(),
                           "LaNotInitException", reason, function, file));
    EXPECT_TRUE(isSiteText(thrownText<LaNotInitException>([&] { ep.isEqual(&loose, G.get()); }).c_str(),
                           "LaNotInitException", reason, function, file));
    EXPECT_TRUE(ep.isEqual(&loose, &loose));
}

}  // namespace
