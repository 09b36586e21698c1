// Binary curves: point arithmetic, scalar and simultaneous multiplication,
// encodings and every failure of the group against OpenSSL's EC on the
// published sect K and B curves.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/obj_mac.h>

#include "gf2n_testing.h"
#include "labasic/laexception.h"
#include "laalgebra/lae2n/lae2n.h"
#include "testsupport/ec_oracle.h"
#include "testsupport/exception_text.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::Bytes;
using orvalis::test::EcCurve;
using orvalis::test::isSiteText;
using orvalis::test::PointForm;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

using Elem = std::unique_ptr<LaGroupElem>;

// The tests hand these strings to isSiteText as the place an exception is expected to name. A
// changed signature or a moved throw site has to be followed here.
constexpr const char *kGroupFile = "libalispp/laalgebra/lae2n/e2n_group.cpp";
constexpr const char *kCreateNew = "LaGroupElem* LaE2n::createNew(const LaOctet *oct, unsigned int len) const";
constexpr const char *kAsOctetString =
    "unsigned int LaE2n::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const";
constexpr const char *kDhSecret = "LaConvOS LaEp::asDhSecret(const LaGroupElem *g) const";

// Builds the library's curve from the oracle's own parameters, so both sides compute on the same
// a, b and field polynomial. The octet strings are locals because the constructor takes bare
// pointers, which must stay valid until it returns.
LaE2n curveOf(const EcCurve &c) {
    const Bytes a = c.a(), b = c.b(), f = c.p();
    return LaE2n(a.data(), static_cast<unsigned int>(a.size()), b.data(), static_cast<unsigned int>(b.size()),
                 f.data(), static_cast<unsigned int>(f.size()));
}

// The returned pointer owns the new element. An exception from createNew passes through unchanged,
// which the refusal tests depend on.
Elem decode(const LaE2n &c, const Bytes &oct) {
    return Elem(c.createNew(oct.data(), static_cast<unsigned int>(oct.size())));
}

// The buffer has exactly the announced length, so each call also checks that
// getOctetStringEncodingLen and asOctetString agree, be it 1 octet for the neutral point or 2n + 1
// for another.
Bytes encode(const LaE2n &c, const LaGroupElem *g) {
    Bytes out(c.getOctetStringEncodingLen(g));
    EXPECT_EQ(c.asOctetString(g, out.data(), static_cast<unsigned int>(out.size())), out.size());
    return out;
}

// Goes through the octet string of k, so a scalar longer than a machine word arrives whole.
LaN toLaN(const Bn &k) {
    const Bytes be = k.bytes();
    return LaN(be.data(), static_cast<unsigned int>(be.size()), 0);
}

// Copies the contents, so the result may outlive a temporary LaConvOS such as the one asDhSecret
// returns.
Bytes bytesOf(const LaConvOS &os) { return Bytes(os.getData(), os.getData() + os.getLength()); }

// ---- every published curve ----

struct NamedCurve {
    int nid;
    const char *name;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NamedCurve. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const NamedCurve &c, std::ostream *os) { *os << c.name; }

// Five field degrees, each with a Koblitz curve (k1) and a pseudo-random one (r1 or r2). The names
// become test name suffixes, so they must be unique and hold only letters, digits and underscores.
const NamedCurve kCurves[] = {
    {NID_sect163k1, "sect163k1"}, {NID_sect163r2, "sect163r2"}, {NID_sect233k1, "sect233k1"},
    {NID_sect233r1, "sect233r1"}, {NID_sect283k1, "sect283k1"}, {NID_sect283r1, "sect283r1"},
    {NID_sect409k1, "sect409k1"}, {NID_sect409r1, "sect409r1"}, {NID_sect571k1, "sect571k1"},
    {NID_sect571r1, "sect571r1"},
};

// GoogleTest constructs the fixture anew for each test, so no test sees points or random state
// left by another. Results are compared as octet strings, since the oracle and the library share
// no point type.
class BinaryCurve : public ::testing::TestWithParam<NamedCurve> {
protected:
    // Members are initialised in the order of their declaration, and curveOf reads oracle.
    // Declaring curve before oracle would pass it an object not yet constructed.
    BinaryCurve() : oracle(GetParam().nid), curve(curveOf(oracle)) {}

    Bytes ours(const LaGroupElem *g) const { return encode(curve, g); }
    Elem point(const Bytes &oct) const { return decode(curve, oct); }

    TestRandom rng;
    EcCurve oracle;
    LaE2n curve;
};

// All three forms of a point must decode to the same element, while the encoder has only the
// uncompressed form (04 x y) to give back.
TEST_P(BinaryCurve, DecodesEveryFormAndEncodesUncompressed) {
    SCOPED_TRACE(rng.seedText());
    const std::size_t n = oracle.fieldOctets();
    const Elem g = point(oracle.generator());
    EXPECT_TRUE(curve.isElement(g.get()));
    EXPECT_EQ(ours(g.get()), oracle.generator());
    // For a field of degree 163, n is 21 octets, so the encoding takes 2 * 21 + 1 = 43.
    EXPECT_EQ(curve.getOctetStringEncodingLen(g.get()), 2 * n + 1);
    for (int i = 0; i < 3; ++i) {
        const Bytes p = oracle.randomPoint(rng);
        // The compressed form carries x and one bit, so y has to come from a quadratic equation
        // with two roots. The hybrid form carries y as well as that bit.
        for (PointForm form : {PointForm::Uncompressed, PointForm::Compressed, PointForm::Hybrid}) {
            const Elem q = point(oracle.encode(p, form));
            EXPECT_TRUE(curve.isElement(q.get()));
            EXPECT_EQ(ours(q.get()), p) << toHex(oracle.encode(p, form));
        }
    }
    const Elem infinity = point({0x00});
    EXPECT_TRUE(curve.isElement(infinity.get()));
    EXPECT_EQ(ours(infinity.get()), Bytes{0x00});
    EXPECT_EQ(curve.getOctetStringEncodingLen(infinity.get()), 1u);
}

TEST_P(BinaryCurve, AdditionDoublingAndNegationAgreeWithOracle) {
    SCOPED_TRACE(rng.seedText());
    for (int i = 0; i < 3; ++i) {
        const Bytes p = oracle.randomPoint(rng), q = oracle.randomPoint(rng);
        const Elem P = point(p), Q = point(q);
        // A copy of P serves as the target, because the two-operand calls overwrite their first
        // argument and P is needed again below.
        Elem r(curve.createNew(P.get()));
        curve.mul(r.get(), Q.get());
        EXPECT_EQ(ours(r.get()), oracle.add(p, q));
        // r still holds p + q from the call before; the result must come from the two sources and
        // not from that old value.
        curve.mul(r.get(), P.get(), Q.get());  // the generic three-operand form
        EXPECT_EQ(ours(r.get()), oracle.add(p, q));
        // Doubling: the same object, and an equal copy.
        curve.set(r.get(), P.get());
        curve.sqr(r.get());
        EXPECT_EQ(ours(r.get()), oracle.dbl(p));
        curve.set(r.get(), P.get());
        // P and r are equal but distinct objects. The formula for adding different points divides
        // by x1 + x2, which is 0 here, so mul has to recognise equal coordinates and double, not
        // merely compare addresses.
        curve.mul(r.get(), P.get());
        EXPECT_EQ(ours(r.get()), oracle.dbl(p));
        // Negation, subtraction, and P + (-P).
        curve.set(r.get(), P.get());
        curve.inv(r.get());
        EXPECT_EQ(ours(r.get()), oracle.negate(p));
        curve.set(r.get(), P.get());
        curve.div(r.get(), Q.get());
        EXPECT_EQ(ours(r.get()), oracle.add(p, oracle.negate(q)));
        // On a binary curve -P is (x, x + y). P and -P share their abscissa, so x1 + x2 is 0
        // again, but this time the answer is the neutral point and not a doubling.
        const Elem minusP = point(oracle.negate(p));
        curve.set(r.get(), P.get());
        curve.mul(r.get(), minusP.get());
        EXPECT_EQ(ours(r.get()), Bytes{0x00});
        curve.set(r.get(), P.get());
        // Here div meets equal operands, so the negated P it adds has to end in the same neutral
        // case.
        curve.div(r.get(), P.get());
        EXPECT_EQ(ours(r.get()), Bytes{0x00});
        // The sources are unchanged.
        EXPECT_EQ(ours(P.get()), p);
        EXPECT_EQ(ours(Q.get()), q);
    }
}

TEST_P(BinaryCurve, ScalarMultiplicationAgreesWithOracle) {
    SCOPED_TRACE(rng.seedText());
    const Bn order = oracle.order();
    const Bytes p = oracle.randomPoint(rng);
    const Elem P = point(p);
    // The ends of the range matter most: 0 and order give the neutral point and order - 1 gives
    // -p. The small values pass through the first doublings and additions.
    for (const Bn &k : {Bn(0), Bn(1), Bn(2), Bn(3), Bn(4), Bn::randomBelow(rng, order), order - Bn(1), order}) {
        SCOPED_TRACE("k = " + k.hex());
        const Elem r(curve.createExp(toLaN(k), P.get()));
        EXPECT_EQ(ours(r.get()), oracle.mul(k, p));
    }
    // The argument type selects the overload for a machine-word scalar, which the LaN calls above
    // don't reach.
    const unsigned int e = static_cast<unsigned int>(rng.uniform(1, 0xFFFFFFFFu));
    const Elem r(curve.createExp(e, P.get()));
    EXPECT_EQ(ours(r.get()), oracle.mul(Bn(e), p));
    // The target may be the base.
    const Bn k = Bn::randomBelow(rng, order);
    Elem s(curve.createNew(P.get()));
    // Target and base are one object, so exp must not overwrite the base while it still needs it.
    curve.exp(s.get(), toLaN(k), s.get());
    EXPECT_EQ(ours(s.get()), oracle.mul(k, p));
}

TEST_P(BinaryCurve, SimultaneousMultiplicationAgreesWithOracle) {
    SCOPED_TRACE(rng.seedText());
    const Bn order = oracle.order();
    const Bytes g = oracle.generator(), q = oracle.randomPoint(rng);
    const Elem G = point(g), Q = point(q);
    const Bn k1 = Bn::randomBelow(rng, order), k2 = Bn::randomBelow(rng, order);
    // Equal scalars have the same digits at every position, so both bases are wanted together
    // throughout. A zero scalar must leave just the multiple of the other base.
    for (const auto &[a, b] : {std::pair{k1, k2}, std::pair{k1, k1}, std::pair{Bn(0), k2}, std::pair{k1, Bn(0)}}) {
        SCOPED_TRACE("k1 = " + a.hex() + ", k2 = " + b.hex());
        const Elem r(curve.createMultiExp(toLaN(a), G.get(), toLaN(b), Q.get()));
        EXPECT_EQ(ours(r.get()), oracle.multiMul(a, g, b, q));
    }
    // The same base twice, and the target as the first base.
    const Elem twice(curve.createMultiExp(toLaN(k1), Q.get(), toLaN(k2), Q.get()));
    // The sum may be reduced because q has the group order, as the next test checks. With order 7,
    // k1 = 5 and k2 = 4, for instance, 9 * q equals 2 * q.
    EXPECT_EQ(ours(twice.get()), oracle.mul((k1 + k2) % order, q));
    Elem r(curve.createNew(G.get()));
    curve.multiExp(r.get(), toLaN(k1), r.get(), toLaN(k2), Q.get());
    EXPECT_EQ(ours(r.get()), oracle.multiMul(k1, g, k2, q));
}

// Public-key validation computes order * Q and compares it with the neutral point.
TEST_P(BinaryCurve, OrderTimesAValidPointIsNeutral) {
    SCOPED_TRACE(rng.seedText());
    const Elem Q = point(oracle.randomPoint(rng));
    const Elem r(curve.createExp(toLaN(oracle.order()), Q.get()));
    // The cast picks the overload that takes an element; a null element stands for the neutral
    // point.
    const Elem neutral(curve.createNew(static_cast<const LaGroupElem *>(nullptr)));
    EXPECT_TRUE(curve.isEqual(r.get(), neutral.get()));
}

TEST_P(BinaryCurve, CompressedAbscissaWithoutPointIsRefused) {
    SCOPED_TRACE(rng.seedText());
    const std::size_t n = oracle.fieldOctets();
    // The first exponent of the field polynomial is its degree m, so the random abscissas below
    // are reduced field elements, for example of at most 163 bits on sect163k1.
    const int m = static_cast<int>(orvalis::test::gf2mExponents(Bn(oracle.p()))[0]);
    int refused = 0;
    // About half of all abscissas have a point. The chance of fewer than two refusals in 40 tries
    // is therefore about 41 / 2^40, and the loop stops as soon as it has seen two.
    for (int i = 0; i < 40 && refused < 2; ++i) {
        Bytes oct = orvalis::test::gf2mRandomElement(rng, m).bytes(n);
        // The first octet alternates between 02 and 03, so both values of the compression bit are
        // tried.
        oct.insert(oct.begin(), static_cast<std::uint8_t>(0x02 + (i & 1)));
        // The oracle decides which outcome is due. An abscissa that does have a point must decode
        // to the same point on both sides.
        if (oracle.decode(oct).has_value()) {
            EXPECT_EQ(ours(point(oct).get()), *oracle.decode(oct));
            continue;
        }
        ++refused;
        const std::string text = thrownText<LaLibNotImplementedException>([&] { point(oct); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Point is not on the Elliptic Curve.",
                               kCreateNew, kGroupFile));
    }
    // Without this check a run that met no refusal would pass without having tested the exception.
    EXPECT_EQ(refused, 2);
}

INSTANTIATE_TEST_SUITE_P(PublishedCurves, BinaryCurve, ::testing::ValuesIn(kCurves),
                         [](const ::testing::TestParamInfo<NamedCurve> &info) { return std::string(info.param.name); });

// ---- one curve in detail ----

class Sect163 : public ::testing::Test {
protected:
    // n is read from oracle, so it too relies on oracle being declared first.
    Sect163() : oracle(NID_sect163r2), curve(curveOf(oracle)), n(oracle.fieldOctets()) {}

    Bytes ours(const LaGroupElem *g) const { return encode(curve, g); }
    Elem point(const Bytes &oct) const { return decode(curve, oct); }
    Elem neutral() const { return Elem(curve.createNew(static_cast<const LaGroupElem *>(nullptr))); }
    // 04 x y.
    Bytes uncompressed(const Bytes &x, const Bytes &y) const {
        Bytes out{0x04};
        out.insert(out.end(), x.begin(), x.end());
        out.insert(out.end(), y.begin(), y.end());
        return out;
    }

    TestRandom rng;
    EcCurve oracle;
    LaE2n curve;
    const std::size_t n;
};

// With x = 0 the equation y^2 + xy = x^3 + ax^2 + b shrinks to y^2 = b, so y is the square root of
// b. This point is its own negative, since x + y = y, and its double is neutral. The usual
// doubling divides by x and can't be used for it.
TEST_F(Sect163, PointWithZeroAbscissaHasOrderTwo) {
    const Bn f(oracle.p());
    const Bytes y = orvalis::test::gf2mSqrt(Bn(oracle.b()), f).bytes(n);
    const Elem P = point(uncompressed(Bytes(n, 0), y));
    EXPECT_TRUE(curve.isElement(P.get()));
    Elem r(curve.createNew(P.get()));
    curve.sqr(r.get());
    EXPECT_EQ(ours(r.get()), Bytes{0x00});
    // Its compressed forms are refused, as is x = 0 in general.
    for (std::uint8_t first : {0x02, 0x03}) {
        Bytes oct(n + 1, 0);
        oct[0] = first;
        const std::string text = thrownText<LaLibNotImplementedException>([&] { point(oct); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaLibNotImplementedException", "Point is not on the Elliptic Curve.",
                               kCreateNew, kGroupFile));
    }
}

// r is carried from step to step: it stays neutral through sqr and inv, becomes G by the first
// addition and must survive adding O. Each expectation thus depends on the calls before it.
TEST_F(Sect163, NeutralPointBehaviour) {
    const Elem O = neutral();
    const Elem G = point(oracle.generator());
    Elem r = neutral();
    curve.sqr(r.get());
    EXPECT_EQ(ours(r.get()), Bytes{0x00});
    curve.inv(r.get());
    EXPECT_EQ(ours(r.get()), Bytes{0x00});
    curve.mul(r.get(), G.get());  // O + G = G
    EXPECT_EQ(ours(r.get()), oracle.generator());
    curve.mul(r.get(), O.get());  // G + O = G
    EXPECT_EQ(ours(r.get()), oracle.generator());
    EXPECT_TRUE(curve.isEqual(O.get(), point({0x00}).get()));
    // Both orders are compared, because either side alone may be the neutral one.
    EXPECT_FALSE(curve.isEqual(O.get(), G.get()));
    EXPECT_FALSE(curve.isEqual(G.get(), O.get()));
    EXPECT_TRUE(curve.isEqual(G.get(), G.get()));
    const Elem G2 = point(oracle.generator());
    // G2 is a separate object with the same coordinates, so equality can't rest on the address, as
    // it could in the comparison of G with itself.
    EXPECT_TRUE(curve.isEqual(G.get(), G2.get()));
    EXPECT_TRUE(curve.isElement(O.get()));
    curve.set(r.get(), nullptr);
    EXPECT_TRUE(curve.isEqual(r.get(), O.get()));
}

// Decoding the uncompressed form checks its length and first octet but not the curve equation;
// isElement does that. A caller who needs a point of the curve has to ask for it. Flipping the
// lowest bit of y keeps the length and leaves the curve.
TEST_F(Sect163, OffCurveUncompressedPointDecodesButIsNoElement) {
    Bytes oct = oracle.generator();
    oct.back() ^= 0x01;
    const Elem P = point(oct);
    EXPECT_FALSE(curve.isElement(P.get()));
    EXPECT_EQ(ours(P.get()), oct);
}

TEST_F(Sect163, DecodingFailures) {
    const Bytes g = oracle.generator();
    const Bytes gc = oracle.encode(g, PointForm::Compressed);
    const std::string argumentRange = "LaArgumentRangeException";
    struct Case {
        Bytes oct;
        std::string exception;
        std::string reason;
    };
    // The first octet fixes the length that is due: 43 octets after 04 and 22 after 02 or 03 on
    // this curve. One octet less and one more are tried for each form.
    const Bytes tooShort(g.begin(), g.end() - 1);
    Bytes tooLong = g;
    tooLong.push_back(0);
    const Bytes compressedShort(gc.begin(), gc.end() - 1);
    Bytes compressedLong = gc;
    compressedLong.push_back(0);
    const std::vector<Case> cases = {
        {tooShort, argumentRange, "Wrong size of input buffer (const LaOctet *oct)."},
        {tooLong, argumentRange, "Wrong size of input buffer (const LaOctet *oct)."},
        {compressedShort, argumentRange, "Wrong size of input buffer (const LaOctet *oct)."},
        {compressedLong, argumentRange, "Wrong size of input buffer (const LaOctet *oct)."},
        {{0x00, 0x00}, "LaWrongSyntaxException", "Wrong syntax of Elliptic Curve point."},
        {{0x01}, "LaWrongSyntaxException", "Wrong syntax of Elliptic Curve point."},
        {Bytes(1 + 2 * n, 0x08), "LaWrongSyntaxException", "Wrong syntax of Elliptic Curve point."},
    };
    const Elem G = point(g);
    for (const Case &c : cases) {
        SCOPED_TRACE(toHex(c.oct));
        std::string text;
        // The cases throw different types, so the common base is caught here and the exact type is
        // checked through the name in the text.
        try {
            // The call is set, yet the expected site is createNew: the octets are decoded there
            // before the target is assigned.
            curve.set(G.get(), c.oct.data(), static_cast<unsigned int>(c.oct.size()));
            ADD_FAILURE() << "nothing thrown";
        } catch (const LaException &e) {
            text = e.what();
        }
        EXPECT_TRUE(isSiteText(text.c_str(), c.exception, c.reason, kCreateNew, kGroupFile));
        // G is the target in every case, so damage done by one failed decoding would show at once.
        EXPECT_EQ(ours(G.get()), g);  // the target is unchanged
    }
    // A zero-length array still has a non-null address, so it is the length that must be refused
    // here and not a null pointer.
    const auto nothing = std::make_unique<LaOctet[]>(0);  // any read is a sanitizer error
    const std::string text = thrownText<LaArgumentRangeException>([&] { curve.createNew(nothing.get(), 0); });
    EXPECT_TRUE(isSiteText(text.c_str(), argumentRange,
                           "Length of input buffer (const LaOctet *oct) must be more than 0.", kCreateNew, kGroupFile));
}

TEST_F(Sect163, EncodingFailuresAndConversions) {
    const Bytes g = oracle.generator();
    const Elem G = point(g);
    const Elem O = neutral();
    std::string text = thrownText<LaNotInitException>([&] { curve.getOctetStringEncodingLen(nullptr); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Not initialised element (const LaGroupElem *g).",
                           "unsigned int LaE2n::getOctetStringEncodingLen(const LaGroupElem *g) const", kGroupFile));
    // The buffer is one octet short of the 2n + 1 that G needs. Its fill pattern shows whether a
    // refused call wrote anything before it threw, which is compared after the last failure.
    Bytes out(2 * n, 0x5a);
    text = thrownText<LaNotInitException>([&] { curve.asOctetString(nullptr, out.data(), 2 * n); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Not initialised element (const LaGroupElem *g).",
                           kAsOctetString, kGroupFile));
    // Even the neutral point needs one octet, so length 0 is too small for it.
    text = thrownText<LaArgumentRangeException>([&] { curve.asOctetString(O.get(), out.data(), 0); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Too small output buffer (LaOctet *oct).",
                           kAsOctetString, kGroupFile));
    text = thrownText<LaArgumentRangeException>([&] { curve.asOctetString(G.get(), out.data(), 2 * n); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Too small output buffer (LaOctet *oct).",
                           kAsOctetString, kGroupFile));
    EXPECT_EQ(out, Bytes(2 * n, 0x5a));
    // Both members have the same signature, so one loop can call them through a member pointer.
    // The neutral point has no abscissa to give as a secret.
    for (auto slot : {&LaE2n::asDhSecret, &LaE2n::asDhSecretFull}) {
        text = thrownText<LaArgumentRangeException>([&] { (curve.*slot)(O.get()); });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Neutral point as DH secret is not allowed.",
                               kDhSecret, kGroupFile));
    }
    text = thrownText<LaDivByZeroException>([&] { curve.asLaN(O.get()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaDivByZeroException", "Converted element is point at infinity.",
                           "LaN LaE2n::asLaN(const LaGroupElem *g) const", kGroupFile));

    // The abscissa is the n octets after the leading 04. It is the whole result of asDhSecret,
    // while asDhSecretFull returns the complete uncompressed encoding.
    const Bytes x(g.begin() + 1, g.begin() + 1 + static_cast<std::ptrdiff_t>(n));
    EXPECT_EQ(bytesOf(curve.asDhSecret(G.get())), x);
    EXPECT_EQ(bytesOf(curve.asDhSecretFull(G.get())), g);
    EXPECT_TRUE(curve.asLaN(G.get()) == LaN(x.data(), static_cast<unsigned int>(x.size()), 0));
    // With 5 octets to spare the return value has to be the length used, not the size of the
    // buffer, and the last octet must keep its pattern.
    Bytes wide(2 * n + 5, 0x5a);
    EXPECT_EQ(curve.asOctetString(G.get(), wide.data(), static_cast<unsigned int>(wide.size())), 2 * n + 1);
    EXPECT_EQ(Bytes(wide.begin(), wide.begin() + static_cast<std::ptrdiff_t>(2 * n + 1)), g);
    EXPECT_EQ(wide.back(), 0x5a);
}

// An unreduced abscissa x2 = x1 + f makes x1 + x2 = f, which has no inverse:
// the addition fails before it writes the target.
TEST_F(Sect163, AdditionWithoutInverseLeavesTheTarget) {
    const Bytes g = oracle.generator();
    // f has degree 163, so it needs 164 bits and fits the 168 bits of 21 octets. Adding it to x
    // therefore leaves the length of the encoding valid.
    const Bytes f = Bn(oracle.p()).bytes(n);
    Bytes other = g;
    // Addition of binary polynomials is XOR, octet by octet; index 0 is the leading 04 and is
    // skipped. The test relies on the decoder keeping this abscissa unreduced.
    for (std::size_t i = 0; i < n; ++i) other[1 + i] ^= f[i];
    const Elem G = point(g), H = point(other);
    Elem r(curve.createNew(G.get()));
    // The exception starts in the field division and passes through mul, so the expected site is
    // the operator and not a function of the curve.
    const std::string text = thrownText<LaInvException>([&] { curve.mul(r.get(), H.get()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaInvException",
                           "There is no inversion of element gf2n modulo the field polynomial.",
                           "LaGF2n& LaGF2n::operator /=(const LaGF2n &gf2n)",
                           "libalispp/laalgebra/lagf2n/gf2n_div.cpp"));
    EXPECT_EQ(ours(r.get()), g);
}

// A curve over GF(2)[x]/(g * h), g and h irreducible of degree 61: compressed
// points reach the quadratic solver, whose trials all fail; the decoding ends
// with the solver's exception instead of searching on.
TEST(BinaryCurveOverAReducibleField, CompressedPointIsRefusedInBoundedTime) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn g = orvalis::test::gf2mRandomIrreducible(rng, 61);
    // The factors must differ; a repeated one would make the modulus a square and the ring a
    // different case from the product of two fields wanted here.
    Bn h = orvalis::test::gf2mRandomIrreducible(rng, 61);
    while (h == g) h = orvalis::test::gf2mRandomIrreducible(rng, 61);
    // The product has degree 61 + 61 = 122, so it takes 123 bits or 16 octets. That is why the
    // abscissa below is written with 16.
    const Bytes f = orvalis::test::gf2mProduct(g, h).bytes();
    const LaOctet unit = 1;
    const LaE2n curve(&unit, 1, &unit, 1, f.data(), static_cast<unsigned int>(f.size()));
    Bytes oct = orvalis::test::gf2mRandomElement(rng, 122).bytes(16);
    oct.insert(oct.begin(), 0x02);
    // The type differs from that of an abscissa without a point: here the solver itself gives up,
    // and its exception reaches the caller of createNew.
    const std::string text = thrownText<LaCriticalException>([&] { decode(curve, oct); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaCriticalException",
                           "Library is unable to find roots of (solvable) quadratic equation.",
                           "unsigned int solve(const LaGF2n &a, const LaGF2n &b, LaGF2n &x1, LaGF2n &x2)",
                           "libalispp/laalgebra/lagf2n/gf2n_algo.cpp"));
}

// The attribute is a bare pointer that createNew copies along with the point, while set replaces
// the coordinates only. G is destroyed after tag, so the test also needs elements that neither
// free nor read the attribute in their destructor.
TEST_F(Sect163, CopiesCarryTheAttributeAssignmentsKeepTheirOwn) {
    const Elem G = point(oracle.generator());
    int tag = 0, own = 0;
    G->setData(&tag);
    const Elem copy(curve.createNew(G.get()));
    EXPECT_EQ(copy->getData(), &tag);
    EXPECT_EQ(ours(copy.get()), oracle.generator());
    Elem r = neutral();
    r->setData(&own);
    curve.set(r.get(), G.get());
    EXPECT_EQ(r->getData(), &own);
    EXPECT_EQ(ours(r.get()), oracle.generator());
    // A point decoded from octets has no source to take an attribute from and starts with null.
    EXPECT_EQ(point(oracle.generator())->getData(), nullptr);
}

TEST_F(Sect163, CurveCopiesComputeOnTheirOwnField) {
    const Bn k = Bn::randomBelow(rng, oracle.order());
    const Bytes expected = oracle.mulGenerator(k);
    auto original = std::make_unique<LaE2n>(curveOf(oracle));
    const LaE2n copied(*original);
    // Assignment starts from a default-constructed curve, so it has to bring over the field as
    // well as the coefficients.
    LaE2n assigned;
    assigned = *original;
    original.reset();  // the copies must not refer to the original's field
    // The cast gives both entries the type const LaE2n *, without which the list has no single
    // element type to deduce.
    for (const LaE2n *c : {&copied, static_cast<const LaE2n *>(&assigned)}) {
        const Elem G = decode(*c, oracle.generator());
        EXPECT_TRUE(c->isElement(G.get()));
        const Elem r(c->createExp(toLaN(k), G.get()));
        EXPECT_EQ(encode(*c, r.get()), expected);
    }
}

}  // namespace
