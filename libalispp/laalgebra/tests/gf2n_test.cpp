// Binary fields and their elements: field polynomials, conversions,
// arithmetic, trace and the quadratic solver against OpenSSL's BN_GF2m
// functions on the published field polynomials, irreducible polynomials of
// other lengths and random dense fields.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gf2n_testing.h"
#include "labasic/laexception.h"
#include "laalgebra/lagf2n/lagf2n.h"
#include "testsupport/exception_text.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOf;
using orvalis::test::Bytes;
using orvalis::test::describe;
using orvalis::test::elementOf;
using orvalis::test::fieldOf;
using orvalis::test::fromHex;
using orvalis::test::gf2mAdd;
using orvalis::test::gf2mDiv;
using orvalis::test::gf2mMul;
using orvalis::test::gf2mPoly;
using orvalis::test::gf2mProduct;
using orvalis::test::gf2mRandomElement;
using orvalis::test::gf2mSqr;
using orvalis::test::isSiteText;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toHex;

// These paths and signatures are compared with the exception texts, so moving a source file or
// changing the signature of a throwing function means changing them here too.
constexpr const char *kFieldFile = "libalispp/laalgebra/lagf2n/lagf2nfield.cpp";
constexpr const char *kConvFile = "libalispp/laalgebra/lagf2n/gf2n_conv.cpp";
constexpr const char *kDivFile = "libalispp/laalgebra/lagf2n/gf2n_div.cpp";
constexpr const char *kAlgoFile = "libalispp/laalgebra/lagf2n/gf2n_algo.cpp";
constexpr const char *kDivFunction = "LaGF2n& LaGF2n::operator /=(const LaGF2n &gf2n)";

// Field polynomials of every kind the tests use, with the random dense
// irreducible ones (both parities of m, one to three words) drawn once.
std::vector<Bn> allFieldPolynomials(TestRandom &rng) {
    std::vector<Bn> polys;
    for (const auto &list : {orvalis::test::standardFields(), orvalis::test::otherIrreducibleFields()})
        for (const auto &field : list) polys.push_back(field.poly());
    // Both parities matter because the trace of 1 is m % 2. The degrees lie around word borders:
    // by m / 64 + 1 an element takes one word up to 63, two for 64 to 127, three for 128 and 129,
    // and four for 200.
    for (int m : {2, 3, 8, 63, 64, 65, 127, 128, 129, 200})
        polys.push_back(orvalis::test::gf2mRandomIrreducible(rng, m));
    return polys;
}

const std::vector<Bn> &fieldPolynomials() {
    // The fixed seed gives the same polynomials in each run, and the statics are built once, on
    // the first call. The generator must be declared before the list, whose initialiser draws from
    // it.
    static TestRandom rng(0x6f72766c);
    static const std::vector<Bn> polys = allFieldPolynomials(rng);
    return polys;
}

// Runs check(f, field, m, rng) for every field polynomial f of degree m, with
// one random source whose seed is traced.
template <class Check>
void forEveryField(Check check) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Bn &f : fieldPolynomials()) {
        SCOPED_TRACE(describe(f));
        // Lives for one pass of the loop. Elements are built with its address, so a check must not
        // keep them after it returns.
        const LaGF2nField field = fieldOf(f);
        check(f, field, f.bitLength() - 1, rng);
    }
}

Bytes octetsOf(const LaGF2n &g) {
    // An element has bits 0 to m - 1, hence m bits rounded up to octets: 1 octet for m = 8 and 21
    // for m = 163.
    Bytes out((g.getDegree() + 7) / 8);
    EXPECT_EQ(g.asOctetString(out.data(), static_cast<unsigned int>(out.size())), out.size());
    return out;
}

Bytes fieldOctets(const LaGF2nField &field) {
    // The polynomial also has bit m, so it can need one octet more than an element: 2 octets for m
    // = 8, but 21 for m = 163 as well.
    Bytes out(field.getDegree() / 8 + 1);
    EXPECT_EQ(field.asOctetString(out.data(), static_cast<unsigned int>(out.size())), out.size());
    return out;
}

LaGF2n one(const LaGF2nField &field) { return elementOf(field, Bn(1)); }

// ---- the field ----

TEST(GF2nField, ReadsThePublishedPentanomialOf163Bits) {
    // The first of the 21 octets is 0x08, bit 3 above 20 * 8 lower bits, so the degree is 163. The
    // last, 0xc9, has bits 7, 6, 3 and 0 set.
    const Bytes f = fromHex("0800000000000000000000000000000000000000c9");
    ASSERT_EQ(f.size(), 21u);
    const LaGF2nField field(f.data(), 21);
    EXPECT_EQ(field.getDegree(), 163u);
    EXPECT_EQ(field.getWordLen(), 3u);
    EXPECT_EQ(field.getTermCount(), 5u);
    // The terms are numbered from the lowest degree upwards. The sixth entry lies past the last
    // term, where the field answers m + 1 = 164, a degree that no term can have.
    const unsigned int degrees[] = {0, 3, 6, 7, 163, 164};
    for (unsigned int k = 0; k < 6; ++k) EXPECT_EQ(field.getTermDegree(k), degrees[k]) << k;
    // An index far past the end gives the same end value.
    EXPECT_EQ(field.getTermDegree(1000), 164u);
    EXPECT_EQ(fieldOctets(field), f);
    LaGF2n g(&field);
    EXPECT_EQ(octetsOf(g).size(), 21u);
}

TEST(GF2nField, DescribesEveryFieldPolynomial) {
    for (const Bn &f : fieldPolynomials()) {
        SCOPED_TRACE(describe(f));
        const LaGF2nField field = fieldOf(f);
        const unsigned int m = static_cast<unsigned int>(f.bitLength() - 1);
        EXPECT_EQ(field.getDegree(), m);
        EXPECT_EQ(field.getWordLen(), m / 64 + 1);
        std::vector<int> exponents = orvalis::test::gf2mExponents(f);
        EXPECT_EQ(field.getTermCount(), exponents.size());
        for (std::size_t k = 0; k < exponents.size(); ++k)
            EXPECT_EQ(field.getTermDegree(static_cast<unsigned int>(k)),
                      static_cast<unsigned int>(exponents[exponents.size() - 1 - k]));
        // The first index past the terms must give the end mark m + 1.
        EXPECT_EQ(field.getTermDegree(static_cast<unsigned int>(exponents.size())), m + 1);
        EXPECT_EQ(Bn(fieldOctets(field)), f);
    }
}

TEST(GF2nField, LeadingZeroOctetsGiveTheSameField) {
    forEveryField([](const Bn &f, const LaGF2nField &a, int m, TestRandom &rng) {
        Bytes padded(3, 0);
        const Bytes plain = f.bytes();
        // Three zero octets stand before the polynomial, so the constructor has to find the degree
        // from the first set bit and not from the length.
        padded.insert(padded.end(), plain.begin(), plain.end());
        const LaGF2nField b(padded.data(), static_cast<unsigned int>(padded.size()));
        EXPECT_EQ(b.getDegree(), a.getDegree());
        EXPECT_EQ(b.getWordLen(), a.getWordLen());
        EXPECT_EQ(fieldOctets(b), fieldOctets(a));
        const Bn x = gf2mRandomElement(rng, m), y = gf2mRandomElement(rng, m);
        // Each product is formed inside its own field and only the values are compared, which
        // shows that reduction also works alike in both.
        EXPECT_EQ(bnOf(elementOf(b, x) * elementOf(b, y)), bnOf(elementOf(a, x) * elementOf(a, y)));
    });
}

TEST(GF2nField, DegenerateAndEmptyPolynomials) {
    const LaOctet zero = 0, unit = 1;
    // The polynomials 0 and 1 both give degree 0 and still occupy one word, unlike the
    // default-constructed field below, which has no words.
    for (const LaOctet *oct : {&zero, &unit}) {
        const LaGF2nField field(oct, 1);
        EXPECT_EQ(field.getDegree(), 0u);
        EXPECT_EQ(field.getWordLen(), 1u);
    }
    const LaGF2nField empty;
    EXPECT_EQ(empty.getDegree(), 0u);
    EXPECT_EQ(empty.getWordLen(), 0u);
    EXPECT_EQ(empty.getTermCount(), 0u);
    // With no terms at all, index 0 is already past the end and gives degree + 1 = 1.
    EXPECT_EQ(empty.getTermDegree(0), 1u);
}

TEST(GF2nField, RefusesAnEmptyPolynomialWithoutReadingIt) {
    const auto nothing = std::make_unique<LaOctet[]>(0);  // any read is a sanitizer error
    const std::string text = thrownText<LaArgumentRangeException>([&] { LaGF2nField field(nothing.get(), 0); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException",
                           "Length of input buffer (const LaOctet *oct) must be more than 0.",
                           "LaGF2nField::LaGF2nField(const LaOctet *oct, unsigned int len)", kFieldFile));
}

TEST(GF2nField, TooSmallOctetBufferThrowsAndWritesNothing) {
    const LaGF2nField field = fieldOf(orvalis::test::standardFields()[2].poly());
    // The polynomial of degree 163 needs 163 / 8 + 1 = 21 octets, so this buffer is one short. The
    // fill pattern shows whether anything was written before the exception.
    Bytes out(20, 0x5a);
    const std::string text = thrownText<LaArgumentRangeException>([&] { field.asOctetString(out.data(), 20); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Too small output buffer (LaOctet *fOct).",
                           "unsigned int LaGF2nField::asOctetString(LaOctet *fOct, unsigned int fLen) const",
                           kFieldFile));
    EXPECT_EQ(out, Bytes(20, 0x5a));
}

TEST(GF2nField, CopiesDescribeTheSameField) {
    const LaGF2nField original = fieldOf(orvalis::test::standardFields()[3].poly());
    // Starts without words or terms, so the assignment has to bring over the whole description and
    // not only the degree.
    LaGF2nField assigned;
    assigned = original;
    const LaGF2nField copied(original);
    // The cast gives both pointers the same type, which the braced list needs: assigned is not
    // const, copied is.
    for (const LaGF2nField *field : {static_cast<const LaGF2nField *>(&assigned), &copied}) {
        EXPECT_EQ(field->getDegree(), 233u);
        EXPECT_EQ(fieldOctets(*field), fieldOctets(original));
        const LaGF2n x = elementOf(*field, Bn(2));
        LaGF2n inverse = one(*field);
        inverse /= x;
        // The division and the product both reduce modulo the copied polynomial, so a copy with
        // wrong terms or degree would show here.
        EXPECT_TRUE(inverse * x == 1);
    }
}

// ---- conversions ----

TEST(GF2n, OctetsWordsAndHexRoundTrip) {
    forEveryField([](const Bn &, const LaGF2nField &field, int m, TestRandom &rng) {
        const std::size_t octets = (static_cast<std::size_t>(m) + 7) / 8;
        for (int i = 0; i < 3; ++i) {
            const Bn a = gf2mRandomElement(rng, m);
            // Padded with leading zeros to the full element length, so it can be compared directly
            // with the octets the element writes.
            const Bytes be = a.bytes(octets);
            const LaGF2n fromOctets(be.data(), static_cast<unsigned int>(be.size()), &field);
            EXPECT_EQ(bnOf(fromOctets), a);
            EXPECT_EQ(octetsOf(fromOctets), be);
            const LaGF2n fromText(toHex(be).c_str(), &field);
            EXPECT_TRUE(fromText == fromOctets);
            const LaGF2n fromWords = elementOf(field, a);
            EXPECT_TRUE(fromWords == fromOctets);
        }
    });
}

TEST(GF2n, SetKeepsTheElementLengthAndCutsAboveBitM) {
    const Bn f = orvalis::test::standardFields()[2].poly();  // m = 163, 3 words
    const LaGF2nField field = fieldOf(f);
    LaGF2n g(&field);
    // More than w words: only three are taken; bits above x^163 are cleared, x^163 stays.
    const LaWord longer[5] = {1, 2, ~LaWord{0}, 7, 9};
    g.set(longer, 5);
    // Bit 163 is bit 163 - 128 = 35 of the third word, so 36 ones remain there, above the words 2
    // and 1. The words 7 and 9 are dropped.
    EXPECT_EQ(bnOf(g), ((Bn::powerOfTwo(36) - Bn(1)) << 128) + (Bn(2) << 64) + Bn(1));
    EXPECT_EQ(g.getWords()[2], (LaWord{1} << 36) - 1);
    // Fewer words: zero-extended.
    const LaWord shorter[2] = {5, 6};
    // The third word still holds ones from the call before, so this also shows that set clears
    // what the shorter input does not reach. The value is 6 * 2^64 + 5.
    g.set(shorter, 2);
    EXPECT_EQ(bnOf(g), Bn::fromHex("60000000000000005"));
    // Octets beyond the element: the low-order ones are taken, then cut.
    Bytes wide(40, 0xff);
    // Of 320 bits the element can hold 192, and cutting above bit 163 leaves 164 ones.
    g.set(wide.data(), 40);
    EXPECT_EQ(bnOf(g), Bn::powerOfTwo(164) - Bn(1));
    // A word-aligned degree keeps the whole top word's bit m and nothing above.
    const LaGF2nField field127 = fieldOf(gf2mPoly({127, 1, 0}));
    LaGF2n h(&field127);
    const LaWord full[2] = {~LaWord{0}, ~LaWord{0}};
    h.set(full, 2);
    EXPECT_EQ(bnOf(h), Bn::powerOfTwo(128) - Bn(1));
}

TEST(GF2n, BadHexTextThrowsWrongSyntax) {
    const LaGF2nField field = fieldOf(orvalis::test::standardFields()[2].poly());
    // The first text has an odd number of digits, the second a character that is no hex digit.
    thrownText<LaWrongSyntaxException>([&] { LaGF2n g("abc", &field); });
    thrownText<LaWrongSyntaxException>([&] { LaGF2n g("0g", &field); });
}

TEST(GF2n, TooSmallOctetBufferThrowsAndWritesNothing) {
    const LaGF2nField field = fieldOf(orvalis::test::standardFields()[2].poly());
    const LaGF2n g = elementOf(field, Bn(12345));
    // An element of this field needs (163 + 7) / 8 = 21 octets, one more than given.
    Bytes out(20, 0x5a);
    const std::string text = thrownText<LaArgumentRangeException>([&] { g.asOctetString(out.data(), 20); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException", "Too small output buffer (LaOctet *oct).",
                           "unsigned int LaGF2n::asOctetString(LaOctet *oct, unsigned int octLen) const", kConvFile));
    EXPECT_EQ(out, Bytes(20, 0x5a));
}

TEST(GF2n, ComparesElementsAndWords) {
    const LaGF2nField field = fieldOf(orvalis::test::standardFields()[4].poly());
    const LaGF2n a = elementOf(field, Bn(7));
    // Has the same lowest word as a and differs only in bit 200, so a comparison with a plain word
    // that skipped the higher words would wrongly find it equal to 7.
    const LaGF2n b = elementOf(field, Bn(7) + Bn::powerOfTwo(200));
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a == 7);
    EXPECT_FALSE(a != 7);
    EXPECT_FALSE(b == 7);
    EXPECT_TRUE(b != 7);
    EXPECT_TRUE(LaGF2n(&field) == 0);
    // Elements without a field compare as equal instead of failing.
    EXPECT_TRUE(LaGF2n() == LaGF2n());
    EXPECT_FALSE(LaGF2n() != LaGF2n());
}

// ---- arithmetic ----

TEST(GF2n, ArithmeticAgreesWithOracle) {
    forEveryField([](const Bn &f, const LaGF2nField &field, int m, TestRandom &rng) {
        for (int i = 0; i < 6; ++i) {
            const Bn x = gf2mRandomElement(rng, m);
            Bn y = gf2mRandomElement(rng, m);
            // The divisor must not be zero. As the polynomials are irreducible, this is enough for
            // the oracle's quotient to exist.
            if (y.isZero()) y = Bn(1);
            const LaGF2n a = elementOf(field, x), b = elementOf(field, y);
            SCOPED_TRACE("a = " + x.hex() + ", b = " + y.hex());
            EXPECT_EQ(bnOf(a + b), gf2mAdd(x, y));
            EXPECT_EQ(bnOf(a * b), gf2mMul(x, y, f));
            EXPECT_EQ(bnOf(a / b), *gf2mDiv(x, y, f));
            LaGF2n s(a);
            // Here and in the next two steps the right side is the target itself, so an operator
            // that overwrote its target before it had finished reading the operand would fail.
            s *= s;
            EXPECT_EQ(bnOf(s), gf2mSqr(x, f));
            LaGF2n t(a);
            t += t;
            // In characteristic 2 each element is its own negative, so doubling gives zero.
            EXPECT_TRUE(t == 0);
            LaGF2n q(b);
            q /= q;
            EXPECT_TRUE(q == 1);
            // a * (b / a) = b.
            if (!x.isZero()) {
                EXPECT_TRUE(a * (b / a) == b);
            }
            // The operands are left as they were.
            EXPECT_EQ(bnOf(a), x);
            EXPECT_EQ(bnOf(b), y);
        }
    });
}

TEST(GF2n, CopiesComputeIndependently) {
    const Bn f = orvalis::test::standardFields()[6].poly();
    const LaGF2nField field = fieldOf(f);
    LaGF2n a = elementOf(field, Bn(0x1234567));
    LaGF2n copy(a);
    // Has no field of its own; the assignment must provide it, since the product below is reduced
    // modulo f.
    LaGF2n assigned;
    assigned = a;
    // The original changes first and the copies afterwards. Each of the three is then checked
    // against its own result from 0x1234567, so shared word storage would spoil at least one.
    a *= a;
    EXPECT_EQ(bnOf(copy), Bn(0x1234567));
    copy /= elementOf(field, Bn(3));
    assigned *= elementOf(field, Bn(5));
    EXPECT_EQ(bnOf(copy), *gf2mDiv(Bn(0x1234567), Bn(3), f));
    EXPECT_EQ(bnOf(assigned), gf2mMul(Bn(0x1234567), Bn(5), f));
    EXPECT_EQ(bnOf(a), gf2mSqr(Bn(0x1234567), f));
}

TEST(GF2n, DivisionByZeroThrowsAndLeavesTheTarget) {
    const LaGF2nField field = fieldOf(orvalis::test::standardFields()[2].poly());
    LaGF2n a = elementOf(field, Bn(99));
    const LaGF2n zero(&field);
    const std::string text = thrownText<LaDivByZeroException>([&] { a /= zero; });
    // Zero has an exception of its own, distinct from the LaInvException for a non-zero divisor
    // without inverse.
    EXPECT_TRUE(isSiteText(text.c_str(), "LaDivByZeroException", "Division by zero.", kDivFunction, kDivFile));
    EXPECT_EQ(bnOf(a), Bn(99));
    // The binary operator must refuse as well; here only the exception type matters.
    thrownText<LaDivByZeroException>([&] { (void)(a / zero); });
}

// Divisors without an inverse: an unreduced element equal to f, a factor of
// a reducible f, anything modulo an f without constant term.
TEST(GF2n, DivisionWithoutInverseThrowsAndLeavesTheTarget) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn f163 = orvalis::test::standardFields()[2].poly();
    // The degrees add up to 40 + 123 = 163, so the reducible polynomial has the same degree as
    // f163 and one size of random element suits all the cases.
    const Bn g = gf2mPoly({40, 3, 0}), h = gf2mPoly({123, 5, 1, 0});
    const Bn reducible = gf2mProduct(g, h);
    struct Case {
        Bn f;
        Bn divisor;
    };
    // In the third case the second factor has degree 24, so the product has degree 64, stays
    // reduced, and still shares g with f. Adding 1 to f163 removes its constant term, and then
    // even the divisor 1 is refused.
    const Case cases[] = {
        {f163, f163},
        {reducible, g},
        {reducible, gf2mProduct(g, Bn(0x1234567))},
        {gf2mAdd(f163, Bn(1)), Bn(1)},
        {gf2mAdd(f163, Bn(1)), Bn(3)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(describe(c.f) + ", divisor " + c.divisor.hex());
        const LaGF2nField field = fieldOf(c.f);
        LaGF2n divisor(&field);
        const Bytes be = c.divisor.bytes();
        // Set from octets because f itself has bit 163, which set keeps. Modulo f this divisor is
        // zero, but its words are not, so it reaches the inversion and ends in LaInvException.
        divisor.set(be.data(), static_cast<unsigned int>(be.size()));
        // Makes sure the divisor was stored unchanged, since a silently reduced one would test
        // another path.
        ASSERT_EQ(bnOf(divisor), c.divisor);
        const Bn x = gf2mRandomElement(rng, 163);
        LaGF2n a = elementOf(field, x);
        const std::string text = thrownText<LaInvException>([&] { a /= divisor; });
        EXPECT_TRUE(isSiteText(text.c_str(), "LaInvException",
                               "There is no inversion of element gf2n modulo the field polynomial.", kDivFunction,
                               kDivFile));
        EXPECT_EQ(bnOf(a), x);
    }
}

// ---- trace and the quadratic solver ----

TEST(GF2n, TraceAgreesWithOracle) {
    forEveryField([](const Bn &f, const LaGF2nField &field, int m, TestRandom &rng) {
        EXPECT_EQ(LaGF2n(&field).trace(), 0u);
        // The trace adds the m conjugates of an element. Those of 1 are all 1, so the sum is m
        // modulo 2.
        EXPECT_EQ(one(field).trace(), static_cast<unsigned int>(m % 2));
        // Fields above degree 600 get one sample instead of four.
        for (int i = 0; i < (m > 600 ? 1 : 4); ++i) {
            const Bn x = gf2mRandomElement(rng, m);
            EXPECT_EQ(elementOf(field, x).trace(), static_cast<unsigned int>(orvalis::test::gf2mTrace(x, f)))
                << x.hex();
        }
    });
}

// x^2 + a*x + b for the roots the solver gives.
void expectRoot(const LaGF2n &a, const LaGF2n &b, const LaGF2n &x) {
    // Addition is also subtraction here, so the sum is zero exactly when x is a root. EXPECT lets
    // the caller go on and check the other root.
    EXPECT_TRUE(x * x + a * x + b == 0) << "x = " << bnOf(x).hex();
}

TEST(GF2n, SolveAgreesWithOracle) {
    forEveryField([](const Bn &f, const LaGF2nField &field, int m, TestRandom &rng) {
        // Above this degree the oracle's solver is not asked, and the trace decides instead
        // whether a missing root is right.
        const bool opensslSolves = m <= orvalis::test::kOpensslMaxFieldDegree;
        for (int i = 0; i < (m > 600 ? 2 : 6); ++i) {
            Bn x = gf2mRandomElement(rng, m);
            // A zero linear term leads to a single root, which has its own test below.
            if (x.isZero()) x = Bn(1);
            // b = a^2 * delta with delta random: about half the equations have roots.
            const Bn delta = gf2mRandomElement(rng, m);
            // Putting x = a * z into x^2 + a * x + b and dividing by a^2 leaves z^2 + z + delta,
            // so the equation has roots exactly when delta has trace 0.
            const Bn y = gf2mMul(gf2mSqr(x, f), delta, f);
            const LaGF2n a = elementOf(field, x), b = elementOf(field, y);
            SCOPED_TRACE("a = " + x.hex() + ", b = " + y.hex());
            // Known contents for the outputs, to tell whether a call without roots has touched
            // them.
            const LaGF2n marker = elementOf(field, Bn(0xabcdef));
            LaGF2n x1(marker), x2(marker);
            const unsigned int roots = solve(a, b, x1, x2);
            if (opensslSolves) {
                // Only the existence of roots is compared, since the solver may return either of
                // the two first; the roots themselves are checked by substitution.
                EXPECT_EQ(roots != 0, orvalis::test::gf2mSolveQuad(delta, f).has_value());
            }
            if (roots == 0) {
                EXPECT_TRUE(x1 == marker && x2 == marker);
                if (!opensslSolves) {
                    EXPECT_EQ(orvalis::test::gf2mTrace(delta, f), 1);
                }
                continue;
            }
            ASSERT_EQ(roots, 2u);
            expectRoot(a, b, x1);
            expectRoot(a, b, x2);
            // If x1 is a root, so is x1 + a, and their sum is a. As a is not zero, the two must
            // differ.
            EXPECT_TRUE(x1 + x2 == a);
            EXPECT_TRUE(x1 != x2);
        }
    });
}

TEST(GF2n, SolveWithZeroLinearTermGivesTheSquareRootTwice) {
    forEveryField([](const Bn &f, const LaGF2nField &field, int m, TestRandom &rng) {
        if (m > orvalis::test::kOpensslMaxFieldDegree) return;
        const Bn y = gf2mRandomElement(rng, m);
        // The outputs have no field yet, so the solver must give them both the field and the
        // value.
        LaGF2n x1, x2;
        // With a = 0 the equation is x^2 = b. Squaring is one-to-one in a binary field, so there
        // is one root; the return value is 1 and both outputs receive it.
        EXPECT_EQ(solve(LaGF2n(&field), elementOf(field, y), x1, x2), 1u);
        const Bn root = orvalis::test::gf2mSqrt(y, f);
        EXPECT_EQ(bnOf(x1), root);
        EXPECT_EQ(bnOf(x2), root);
    });
}

TEST(GF2n, SolveAcceptsAliasedArguments) {
    const Bn f = orvalis::test::standardFields()[2].poly();
    const LaGF2nField field = fieldOf(f);
    const LaGF2n a = elementOf(field, Bn(5));
    // The roots are a * 2 and a * 3, that is 10 and 15 without carries, and their sum is 5 = a.
    LaGF2n b = a * a * elementOf(field, Bn(6));  // delta = 6 = x^2 + x has trace 0 for odd m
    // The call writes a root over b, so the coefficient is kept here for the check.
    const LaGF2n bCopy(b);
    LaGF2n other(&field);
    // b is both an input and the first output, so the solver must have finished reading it before
    // it stores a root.
    ASSERT_EQ(solve(a, b, b, other), 2u);
    expectRoot(a, bCopy, b);
    expectRoot(a, bCopy, other);
}

void expectSolverGivesUp(const LaGF2n &a, const LaGF2n &b) {
    // Adding 1 makes the marker differ from a, and both outputs start from it, so a partial result
    // left behind before the exception would be noticed.
    const LaGF2n marker = a + one(*a.getField());
    LaGF2n x1(marker), x2(marker);
    const std::string text = thrownText<LaCriticalException>([&] { solve(a, b, x1, x2); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaCriticalException",
                           "Library is unable to find roots of (solvable) quadratic equation.",
                           "unsigned int solve(const LaGF2n &a, const LaGF2n &b, LaGF2n &x1, LaGF2n &x2)", kAlgoFile));
    EXPECT_TRUE(x1 == marker && x2 == marker);
}

// With f = 1 (m = 0) no trial value can be drawn: the solver gives up at once.
TEST(GF2n, SolveReportsWhenNoTrialCanBeDrawn) {
    const LaOctet unit = 1;
    const LaGF2nField field(&unit, 1);
    // The cut keeps bit m, which is bit 0 for degree 0, so the value 1 survives although it equals
    // f.
    const LaGF2n a = one(field);  // unreduced: degree m
    ASSERT_TRUE(a == 1);
    expectSolverGivesUp(a, LaGF2n(&field));
}

// Modulo f = g * h with g, h irreducible of degree m/2 the trace map and the
// trials' sums vanish on every element: each trial fails, and the bounded
// search ends with the solver's exception.
TEST(GF2n, SolveGivesUpModuloAProductOfTwoHalfDegreeFactors) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn g = orvalis::test::gf2mRandomIrreducible(rng, 61);
    // The factors must differ: with h = g the modulus would be a square and not a product of two
    // distinct irreducible polynomials.
    Bn h = orvalis::test::gf2mRandomIrreducible(rng, 61);
    while (h == g) h = orvalis::test::gf2mRandomIrreducible(rng, 61);
    const LaGF2nField field = fieldOf(gf2mProduct(g, h));
    ASSERT_EQ(field.getDegree(), 122u);
    for (int i = 0; i < 3; ++i) {
        const LaGF2n b = elementOf(field, gf2mRandomElement(rng, 122));
        // Modulo a factor of degree 61 the conjugates repeat after 61 squarings, so the 122 terms
        // of the trace pair off and cancel. The trace thus calls each equation solvable, and the
        // solver goes on to its trials.
        EXPECT_EQ(b.trace(), 0u);
        expectSolverGivesUp(one(field), b);
    }
}

}  // namespace
