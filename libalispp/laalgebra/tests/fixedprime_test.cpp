// Field kernels of the six fixed primes against OpenSSL's BIGNUM: the
// reductions (with the words they clear, keep and never read), the special
// multiplication and squaring, the nine operations of each prime's table, and
// the P-256 products in Montgomery form, and the P-521 product routines and
// radix-2^58 operations.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "laalgebra/lanumbers/fixedprime_field.h"
#include "laalgebra/lanumbers/fixedprime_p256.h"
#include "laalgebra/lanumbers/fixedprime_p256_additive.h"
#include "laalgebra/lanumbers/fixedprime_p256_mont.h"
#include "laalgebra/lanumbers/fixedprime_p521.h"
#include "laalgebra/lanumbers/fixedprime_p521_radix.h"
#include "laalgebra/lanumbers/lafixedprime.h"
#include "laalgebra/lanumbers/wordsmul.h"
#include "lan_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::operand;
using orvalis::test::TestRandom;
using orvalis::test::wordsOf;

using Words = std::vector<LaWord>;

constexpr LaWord GUARD = 0xA5A5A5A5A5A5A5A5;
constexpr std::size_t NONE = ~std::size_t{0};

Bn two(int e) { return Bn::powerOfTwo(e); }

struct PrimeCase {
    const char *name;
    LaFixedPrime id;
    Bn p;
    std::size_t n;
    void (*reduce)(LaWord *);
    std::size_t clearedEnd;   // words n..clearedEnd-1 are cleared, the words above kept
    std::size_t notRead;      // the word a value below p^2 leaves zero, or NONE
    int addTopStatus;         // fpAdd(p-1, p-1): 1 when 2p - 2 carries out of n words
    void (*specialMul)(LaWord *, const LaWord *, const LaWord *);
    void (*specialSqr)(LaWord *, const LaWord *);
    LaFpKernels named;        // the table as its members are named
};

const std::vector<PrimeCase> &primes() {
    static const std::vector<PrimeCase> cases = {
        {"secp160r1", LaFixedPrime::SECP160R1, two(160) - two(31) - Bn(1), 3, reduceSecp160r1, 5, 5, 0,
         specialMulSecp160r1, specialSqrSecp160r1,
         {copyWords3, equalWords3, isZeroWords3, isOneWords3, negModSecp160r1, addModSecp160r1, subModSecp160r1,
          mulModSecp160r1, sqrModSecp160r1}},
        {"P-192", LaFixedPrime::P192, two(192) - two(64) - Bn(1), 3, reduceP192, 6, NONE, 1,
         specialMulP192, specialSqrP192,
         {copyWords3, equalWords3, isZeroWords3, isOneWords3, negModP192, addModP192, subModP192, mulModP192,
          sqrModP192}},
        {"P-224", LaFixedPrime::P224, two(224) - two(96) + Bn(1), 4, reduceP224, 7, 7, 0, specialMulP224,
         specialSqrP224,
         {copyWords4, equalWords4, isZeroWords4, isOneWords4, negModP224, addModP224, subModP224, mulModP224,
          sqrModP224}},
        {"P-256", LaFixedPrime::P256, two(256) - two(224) + two(192) + two(96) - Bn(1), 4, reduceP256, 8,
         NONE, 1, specialMulP256, specialSqrP256,
         {copyWords4, equalWords4, isZeroWords4, isOneWords4, negModP256, addModP256, subModP256, mulModP256,
          sqrModP256}},
        {"P-384", LaFixedPrime::P384, two(384) - two(128) - two(96) + two(32) - Bn(1), 6, reduceP384, 12,
         NONE, 1, specialMulP384, specialSqrP384,
         {copyWords6, equalWords6, isZeroWords6, isOneWords6, negModP384, addModP384, subModP384, mulModP384,
          sqrModP384}},
        {"P-521", LaFixedPrime::P521, two(521) - Bn(1), 9, reduceP521, 9, 17, 0, specialMulP521, specialSqrP521,
         {copyWords9, equalWords9, isZeroWords9, isOneWords9, negModP521, addModP521, subModP521, mulModP521,
          sqrModP521}},
    };
    return cases;
}

Words wordsOfWidth(const Bn &b, std::size_t n) {
    Words w = wordsOf(b, n);
    EXPECT_EQ(w.size(), n) << "value does not fit";
    w.resize(n);
    return w;
}

Bn bnOf(const LaWord *w, std::size_t n) { return bnOfWords(w, n); }

// Elements that stress the edges: 0, 1, 2, p-1, p-2, (p-1)/2, (p+1)/2,
// powers of two at word boundaries, all ones below the top word, and
// operands of the carry-heavy shapes, plus random values below p.
std::vector<Bn> elements(TestRandom &rng, const PrimeCase &c, int randomCount) {
    const Bn &p = c.p;
    std::vector<Bn> xs = {Bn(), Bn(1), Bn(2), p - Bn(1), p - Bn(2), (p - Bn(1)) / Bn(2), (p + Bn(1)) / Bn(2)};
    for (std::size_t k = 1; k < c.n; ++k) {
        xs.push_back(two(64 * static_cast<int>(k)));
        xs.push_back(two(64 * static_cast<int>(k)) - Bn(1));
    }
    const int bits = p.bitLength();
    for (int i = 0; i < randomCount; ++i) {
        const Bn x = i % 3 == 0 ? operand(rng, static_cast<int>(rng.uniform(1, bits))) : Bn::randomBelow(rng, p);
        xs.push_back(x % p);
    }
    return xs;
}

// The 32-bit words of T with a negative weight in the sums of the
// decompositions (P-224, P-384).
std::vector<std::size_t> negativeHalves(LaFixedPrime id) {
    if (id == LaFixedPrime::P224) return {11, 12, 13};
    if (id == LaFixedPrime::P384) return {21, 22};
    return {};
}

// Inputs of a reduction: below p^2, with the edges the products meet, and
// over the whole range of the words it reads (the top word, where it is not
// read, left zero): the largest value, the least and the greatest sum of a
// decomposition (the words of negative weight all ones and the others zero,
// and the reverse), multiples of p and their neighbours up to the largest
// value (the edges of the final subtraction), words of 32-bit halves at their
// corners, and random values.
std::vector<Bn> reductionInputs(TestRandom &rng, const PrimeCase &c, int randomCount) {
    const Bn &p = c.p;
    const Bn p2 = sqr(p);
    const std::size_t read = c.notRead == NONE ? 2 * c.n : c.notRead;
    const Bn end = two(64 * static_cast<int>(read));
    std::vector<Bn> ts = {Bn(), Bn(1), sqr(p - Bn(1)), p2 - Bn(1), p2 - p, end - Bn(1)};
    Bn negative;
    for (std::size_t i : negativeHalves(c.id)) negative = negative + ((two(32) - Bn(1)) << (32 * static_cast<int>(i)));
    ts.push_back(negative);
    ts.push_back(end - Bn(1) - negative);
    std::vector<Bn> multiples = {Bn(1), Bn(2), Bn(3), Bn(4), Bn(5), p - Bn(1), p, p + Bn(1), (end - Bn(1)) / p};
    for (std::size_t j = c.n; j <= read; ++j) multiples.push_back(two(64 * static_cast<int>(j)) / p);
    for (int i = 0; i < 8; ++i) multiples.push_back(Bn::randomBelow(rng, end / p));
    for (const Bn &m : multiples) {
        const Bn mp = m * p;
        for (const Bn &t : {mp - Bn(1), mp, mp + Bn(1)})
            if (t < end) ts.push_back(t);
    }
    const LaWord halves[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (int i = 0; i < randomCount; ++i) {
        Words w(read);
        for (LaWord &x : w) {
            for (int h = 0; h < 2; ++h) {
                const std::size_t pick = rng.uniform(0, std::size(halves));
                const LaWord half = pick < std::size(halves) ? halves[pick] : rng.uniform(0, 0xFFFFFFFF);
                x |= half << (32 * h);
            }
        }
        ts.push_back(bnOf(w.data(), read));
    }
    const int bits = 2 * p.bitLength();
    for (int i = 0; i < randomCount; ++i) {
        switch (i % 4) {
            case 0:
                ts.push_back(operand(rng, static_cast<int>(rng.uniform(1, bits))) % p2);
                break;
            case 1:
                ts.push_back(Bn::randomBelow(rng, p2));
                break;
            case 2:
                ts.push_back(Bn::randomBelow(rng, p) * Bn::randomBelow(rng, p));
                break;
            default:
                ts.push_back(Bn::randomBelow(rng, end));
        }
    }
    return ts;
}

class FixedPrime : public ::testing::TestWithParam<std::size_t> {
protected:
    const PrimeCase &prime() const { return primes()[GetParam()]; }
};

TEST_P(FixedPrime, WordsAndTableAreThePrimes) {
    const PrimeCase &c = prime();
    ASSERT_EQ(laFixedPrimeWordLen(c.id), c.n);
    EXPECT_EQ(bnOf(laFixedPrimeWords(c.id), c.n), c.p);
    const LaFpKernels &t = laFpKernels(c.id);
    EXPECT_EQ(t.fpCopy, c.named.fpCopy);
    EXPECT_EQ(t.fpIsEqual, c.named.fpIsEqual);
    EXPECT_EQ(t.fpIsZero, c.named.fpIsZero);
    EXPECT_EQ(t.fpIsOne, c.named.fpIsOne);
    EXPECT_EQ(t.fpNeg, c.named.fpNeg);
    EXPECT_EQ(t.fpAdd, c.named.fpAdd);
    EXPECT_EQ(t.fpSub, c.named.fpSub);
    EXPECT_EQ(t.fpMul, c.named.fpMul);
    EXPECT_EQ(t.fpSqr, c.named.fpSqr);
}

TEST_P(FixedPrime, ReductionAgreesWithOracleAndClearsItsWords) {
    const PrimeCase &c = prime();
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Bn &t : reductionInputs(rng, c, 300)) {
        Words w = wordsOfWidth(t, 2 * c.n);
        const Words before = w;
        c.reduce(w.data());
        EXPECT_EQ(bnOf(w.data(), c.n), t % c.p) << "T = " << t.hex();
        for (std::size_t k = c.n; k < 2 * c.n; ++k) {
            if (k < c.clearedEnd)
                EXPECT_EQ(w[k], 0u) << "word " << k << ", T = " << t.hex();
            else
                EXPECT_EQ(w[k], before[k]) << "word " << k << ", T = " << t.hex();
        }
    }
}

TEST_P(FixedPrime, ReductionOfTheEdgeValues) {
    const PrimeCase &c = prime();
    const Bn &p = c.p;
    const struct {
        Bn t;
        Bn expected;
    } edges[] = {{sqr(p - Bn(1)), Bn(1)}, {Bn(), Bn()}, {p, Bn()}, {p + p, Bn()}};
    for (const auto &e : edges) {
        Words w = wordsOfWidth(e.t, 2 * c.n);
        c.reduce(w.data());
        EXPECT_EQ(bnOf(w.data(), c.n), e.expected) << "T = " << e.t.hex();
    }
}

// settle alone over the range each prime's fold leaves for it, as the
// reductions derive it: V in (-below, above), held in the words of
// Settling<P> as a signed number. The inputs: the ends, 0, and for parts H
// above the prime's k bits from the least to the greatest, the V whose fold
// lands next to p, 2^k and 2p (the edges of the final subtraction), and
// random values in the range.
template <LaFixedPrime P> void checkSettle(TestRandom &rng, const Bn &below, const Bn &above) {
    using S = lafixedprime::Settling<P>;
    const PrimeCase &c = primes()[static_cast<std::size_t>(P)];
    SCOPED_TRACE(c.name);
    const Bn &p = c.p, top = two(S::bits), d = top - p, span = below + above;
    ASSERT_EQ(bnOf(S::d.data(), S::words), d);
    // V = u - below for u in (0, span).
    std::vector<Bn> us = {Bn(1), below, below + Bn(1), span - Bn(1)};
    const Bn hMax = (above - Bn(1)) >> S::bits;
    std::vector<Bn> hs = {Bn(), Bn(1), Bn(2), Bn(3), hMax - Bn(1), hMax};
    for (int i = 0; i < 4; ++i) hs.push_back(Bn::randomBelow(rng, hMax + Bn(1)));
    for (const Bn &target : {p - Bn(1), p, p + Bn(1), top - Bn(1), top, top + Bn(1), p + p - Bn(1)}) {
        // H = -1: V = target + d - 2^k.
        if (below + target + d > top) us.push_back(below + target + d - top);
        for (const Bn &h : hs) {
            if (h > hMax || target < h * d) continue;
            const Bn u = below + h * top + target - h * d;
            if (u < span) us.push_back(u);
        }
    }
    for (int i = 0; i < 200; ++i) us.push_back(Bn::randomBelow(rng, span - Bn(1)) + Bn(1));
    const Bn wrap = two(64 * static_cast<int>(S::words)), lift = (below / p + Bn(1)) * p;
    for (const Bn &u : us) {
        if (u.isZero() || u >= span) continue;
        const Bn v = u >= below ? u - below : wrap + u - below;
        Words w = wordsOfWidth(v, S::words), out(c.n + 1, GUARD);
        lafixedprime::settle<P>(out.data(), w.data());
        const Words expected = wordsOfWidth((u + lift - below) % p, c.n);
        EXPECT_EQ(Words(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(c.n)), expected)
            << "V = " << (u >= below ? "" : "-") << (u >= below ? u - below : below - u).hex();
        EXPECT_EQ(out[c.n], GUARD);
    }
}

TEST(FixedPrimeReduction, SettlesTheRangeEachFoldLeaves) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    checkSettle<LaFixedPrime::SECP160R1>(rng, Bn(1), Bn(3) * two(160) + two(62));
    checkSettle<LaFixedPrime::P192>(rng, Bn(1), Bn(4) * two(192));
    checkSettle<LaFixedPrime::P224>(rng, two(224) - two(192), Bn(2) * two(224));
    checkSettle<LaFixedPrime::P384>(rng, two(384) - two(352), Bn(4) * two(384));
    checkSettle<LaFixedPrime::P521>(rng, Bn(1), two(521) + two(567));
}

// secp160r1, P-224 and P-521 never read the top word a value below p^2
// leaves zero: garbage there changes nothing and stays.
TEST(FixedPrimeReduction, DoesNotReadTheWordAValueBelowPSquaredLeavesZero) {
    TestRandom rng;
    for (const PrimeCase &c : primes()) {
        if (c.notRead == NONE) continue;
        SCOPED_TRACE(c.name);
        for (const Bn &t : reductionInputs(rng, c, 20)) {
            Words w = wordsOfWidth(t, 2 * c.n);
            ASSERT_EQ(w[c.notRead], 0u);
            w[c.notRead] = GUARD;
            c.reduce(w.data());
            EXPECT_EQ(bnOf(w.data(), c.n), t % c.p) << "T = " << t.hex();
            EXPECT_EQ(w[c.notRead], GUARD);
        }
    }
}

TEST_P(FixedPrime, SpecialMulAndSqrAgreeWithOracle) {
    const PrimeCase &c = prime();
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::vector<Bn> xs = elements(rng, c, 60);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const Bn &x = xs[i];
        const Bn &y = xs[(i * 7 + 3) % xs.size()];
        const Words a = wordsOfWidth(x, c.n);
        const Words b = wordsOfWidth(y, c.n);
        Words t(2 * c.n + 1, GUARD);
        c.specialMul(t.data(), a.data(), b.data());
        EXPECT_EQ(bnOf(t.data(), c.n), (x * y) % c.p) << x.hex() << " * " << y.hex();
        EXPECT_EQ(t[2 * c.n], GUARD);
        t.assign(2 * c.n + 1, GUARD);
        c.specialSqr(t.data(), a.data());
        EXPECT_EQ(bnOf(t.data(), c.n), sqr(x) % c.p) << x.hex() << "^2";
        EXPECT_EQ(t[2 * c.n], GUARD);
    }
}

// A field element as the kernels keep a target: n value words, 2n scratch
// words, and a guard word behind them that nothing may touch.
struct Element {
    Words w;
    std::size_t n;
    Element(const Bn &x, std::size_t words) : w(wordsOfWidth(x, words)), n(words) { w.resize(3 * n + 1, GUARD); }
    LaWord *data() { return w.data(); }
    Bn value() const { return bnOfWords(w.data(), n); }
    bool guardIntact() const { return w[3 * n] == GUARD; }
};

TEST_P(FixedPrime, OperationsAgreeWithOracle) {
    const PrimeCase &c = prime();
    const LaFpKernels &f = laFpKernels(c.id);
    const Bn &p = c.p;
    const Bn top = two(64 * static_cast<int>(c.n));
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::vector<Bn> xs = elements(rng, c, 25);
    for (const Bn &x : xs) {
        for (const Bn &y : xs) {
            const std::string trace = x.hex() + ", " + y.hex();
            const Words yw = wordsOfWidth(y, c.n);

            Element e(x, c.n);
            const Bn sum = x + y;
            const int addExpected = sum < p ? -1 : (sum >= top ? 1 : 0);
            EXPECT_EQ(f.fpAdd(e.data(), yw.data()), addExpected) << trace;
            EXPECT_EQ(e.value(), sum % p) << trace;

            e = Element(x, c.n);
            EXPECT_EQ(f.fpSub(e.data(), yw.data()), x < y ? 1 : 0) << trace;
            EXPECT_EQ(e.value(), (x + p - y) % p) << trace;

            e = Element(x, c.n);
            f.fpMul(e.data(), yw.data());
            EXPECT_EQ(e.value(), (x * y) % p) << trace;
            EXPECT_TRUE(e.guardIntact());

            Element xc(x, c.n);
            EXPECT_EQ(f.fpIsEqual(xc.data(), yw.data()), x == y) << trace;
        }
        const std::string trace = x.hex();
        Element e(x, c.n);
        f.fpSqr(e.data());
        EXPECT_EQ(e.value(), sqr(x) % p) << trace;
        EXPECT_TRUE(e.guardIntact());

        e = Element(x, c.n);
        f.fpMul(e.data(), e.data());
        EXPECT_EQ(e.value(), sqr(x) % p) << "x*x, " << trace;

        e = Element(x, c.n);
        f.fpNeg(e.data());
        EXPECT_EQ(e.value(), (p - x) % p) << trace;
        EXPECT_TRUE(e.guardIntact());

        e = Element(x, c.n);
        f.fpAdd(e.data(), e.data());
        EXPECT_EQ(e.value(), (x + x) % p) << "x+x, " << trace;
        e = Element(x, c.n);
        EXPECT_EQ(f.fpSub(e.data(), e.data()), 0);
        EXPECT_TRUE(f.fpIsZero(e.data()));

        Element copy(Bn(), c.n);
        const Element src(x, c.n);
        f.fpCopy(copy.data(), src.w.data());
        EXPECT_EQ(copy.value(), x);
        EXPECT_TRUE(copy.guardIntact());
        EXPECT_EQ(f.fpIsZero(src.w.data()), x.isZero()) << trace;
        EXPECT_EQ(f.fpIsOne(src.w.data()), x == Bn(1)) << trace;
        EXPECT_TRUE(f.fpIsEqual(src.w.data(), src.w.data()));
    }
}

TEST_P(FixedPrime, OperationEdgeCases) {
    const PrimeCase &c = prime();
    const LaFpKernels &f = laFpKernels(c.id);
    const Bn &p = c.p;
    const Words pMinus1 = wordsOfWidth(p - Bn(1), c.n);
    const Words zero(c.n, 0);
    const Words one = wordsOfWidth(Bn(1), c.n);

    Element e(p - Bn(1), c.n);
    EXPECT_EQ(f.fpAdd(e.data(), pMinus1.data()), c.addTopStatus);
    EXPECT_EQ(e.value(), p - Bn(2));
    e = Element(Bn(), c.n);
    EXPECT_EQ(f.fpAdd(e.data(), zero.data()), -1);
    EXPECT_TRUE(f.fpIsZero(e.data()));

    e = Element(Bn(), c.n);
    EXPECT_EQ(f.fpSub(e.data(), pMinus1.data()), 1);
    EXPECT_EQ(e.value(), Bn(1));

    // Negating zero writes nothing, not even the scratch words.
    e = Element(Bn(), c.n);
    for (std::size_t k = c.n; k < 3 * c.n; ++k) e.w[k] = GUARD;
    const Words before = e.w;
    f.fpNeg(e.data());
    EXPECT_EQ(e.w, before);
    e = Element(Bn(1), c.n);
    f.fpNeg(e.data());
    EXPECT_EQ(e.value(), p - Bn(1));

    e = Element(p - Bn(1), c.n);
    f.fpSqr(e.data());
    EXPECT_TRUE(f.fpIsOne(e.data()));
    e = Element(p - Bn(2), c.n);
    f.fpMul(e.data(), one.data());
    EXPECT_EQ(e.value(), p - Bn(2));

    // fpIsOne looks at every word, not only word 0.
    Words oneHigh = one;
    oneHigh[c.n - 1] = 1;
    EXPECT_FALSE(f.fpIsOne(oneHigh.data()));
    EXPECT_FALSE(f.fpIsZero(oneHigh.data()));
    Words other = pMinus1;
    other[c.n - 1] ^= 1;
    EXPECT_FALSE(f.fpIsEqual(other.data(), pMinus1.data()));
}

// Halving (used by the point additions of the optimised curves): 2r = a.
template <LaFixedPrime P> void checkHalving(TestRandom &rng) {
    const PrimeCase &c = primes()[static_cast<std::size_t>(P)];
    SCOPED_TRACE(c.name);
    for (const Bn &x : elements(rng, c, 30)) {
        Words r(c.n + 1, GUARD);
        const Words a = wordsOfWidth(x, c.n);
        lafixedprime::halfTo<P>(r.data(), a.data());
        EXPECT_EQ(r[c.n], GUARD);
        const Bn half = bnOf(r.data(), c.n);
        EXPECT_LT(half, c.p);
        EXPECT_EQ((half + half) % c.p, x) << x.hex();
    }
}

TEST(FixedPrimeInline, Halving) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    checkHalving<LaFixedPrime::SECP160R1>(rng);
    checkHalving<LaFixedPrime::P192>(rng);
    checkHalving<LaFixedPrime::P224>(rng);
    checkHalving<LaFixedPrime::P256>(rng);
    checkHalving<LaFixedPrime::P384>(rng);
    checkHalving<LaFixedPrime::P521>(rng);
}

// The P-256 product routines: the portable form and the MULX/ADCX/ADOX form
// (where the processor has it) give the same words as the oracle on every
// kind of operand, and the reduction handles any eight words.
class P256Routines : public ::testing::Test {
protected:
    using Mul = lafixedprime::p256::MulFn;
    using Sqr = lafixedprime::p256::SqrFn;
    struct Form {
        const char *name;
        Mul mul;
        Sqr sqr;
    };

    P256Routines() : p(primes()[3].p) {
        forms.push_back({"portable", lafixedprime::p256::mulPortable, lafixedprime::p256::sqrPortable});
#if defined(__x86_64__)
        if (lafixedprime::p256::adxAvailable())
            forms.push_back({"adx", lafixedprime::p256::mulAdx, lafixedprime::p256::sqrAdx});
#endif
    }

    // Reduced elements with a carry through every word in their sums and
    // products: 0, 1, 2, p-1, p-2, words of all ones, 2^64k - 1, 2^64k,
    // 2^255, values next to (p-1)/2, and random ones.
    std::vector<Bn> operands(TestRandom &rng, int randomCount) const {
        std::vector<Bn> xs = {Bn(), Bn(1), Bn(2), p - Bn(1), p - Bn(2), (p - Bn(1)) / Bn(2), (p + Bn(1)) / Bn(2),
                              two(255), two(256) - two(224) - Bn(1), two(224) - Bn(1), two(96) - Bn(1)};
        for (int k = 1; k < 4; ++k) {
            xs.push_back(two(64 * k));
            xs.push_back(two(64 * k) - Bn(1));
            xs.push_back(p - two(64 * k));
        }
        for (int i = 0; i < randomCount; ++i) xs.push_back(Bn::randomBelow(rng, p));
        return xs;
    }

    Bn p;
    std::vector<Form> forms;
};

TEST_F(P256Routines, ProductsAgreeWithOracleAndWithEachOther) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::vector<Bn> xs = operands(rng, 40);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        for (std::size_t j = i; j < xs.size(); j += 1 + j % 3) {
            const Words a = wordsOfWidth(xs[i], 4), b = wordsOfWidth(xs[j], 4);
            const Words expected = wordsOfWidth((xs[i] * xs[j]) % p, 4);
            for (const Form &f : forms) {
                Words r(5, GUARD);
                f.mul(r.data(), a.data(), b.data());
                EXPECT_EQ(r, (Words{expected[0], expected[1], expected[2], expected[3], GUARD}))
                    << f.name << ": " << xs[i].hex() << " * " << xs[j].hex();
                Words x = a;
                f.mul(x.data(), x.data(), b.data());  // the target may be an operand
                EXPECT_EQ(x, expected) << f.name;
            }
        }
        const Words a = wordsOfWidth(xs[i], 4), expected = wordsOfWidth(sqr(xs[i]) % p, 4);
        for (const Form &f : forms) {
            Words r = a;
            f.sqr(r.data(), r.data());
            EXPECT_EQ(r, expected) << f.name << ": " << xs[i].hex() << "^2";
        }
    }
}

#if defined(__x86_64__)
// a*b/2^256 mod p on the same operands, fully reduced, the target possibly an
// operand, for each form (MULX/ADX where the processor has it, and the
// products by columns); the constants of the form.
TEST_F(P256Routines, MontgomeryProductsAgreeWithOracle) {
    namespace m = lafixedprime::p256;
    struct MontForm {
        const char *name;
        void (*mul)(LaWord *, const LaWord *, const LaWord *);
        void (*sqr)(LaWord *, const LaWord *);
    };
    std::vector<MontForm> forms = {{"columns", m::montMulPortable, m::montSqrPortable}};
    if (m::adxAvailable()) forms.push_back({"adx", m::montMulAdx, m::montSqrAdx});
    EXPECT_EQ(bnOf(m::MONT_ONE, 4), two(256) % p);
    EXPECT_EQ(bnOf(m::MONT_R2, 4), two(512) % p);
    const Bn rInverse = orvalis::test::modInverse(two(256) % p, p);
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::vector<Bn> xs = operands(rng, 40);
    for (const MontForm &f : forms) {
        SCOPED_TRACE(f.name);
        for (std::size_t i = 0; i < xs.size(); ++i) {
            for (std::size_t j = i; j < xs.size(); j += 1 + j % 3) {
                const Words a = wordsOfWidth(xs[i], 4), b = wordsOfWidth(xs[j], 4);
                const Words expected = wordsOfWidth(xs[i] * xs[j] % p * rInverse % p, 4);
                Words r(5, GUARD);
                f.mul(r.data(), a.data(), b.data());
                EXPECT_EQ(r, (Words{expected[0], expected[1], expected[2], expected[3], GUARD}))
                    << xs[i].hex() << " * " << xs[j].hex();
                Words x = b;
                f.mul(x.data(), a.data(), x.data());
                EXPECT_EQ(x, expected);
            }
            Words r = wordsOfWidth(xs[i], 4);
            f.sqr(r.data(), r.data());
            EXPECT_EQ(r, wordsOfWidth(sqr(xs[i]) % p * rInverse % p, 4)) << xs[i].hex() << "^2";
        }
    }
}
#endif

#if defined(__x86_64__)
// The reduction alone on any T below p*R, fully reduced: the largest T, words
// of all ones (a carry through every word of every row), a low half of p
// (which the rows take to p itself) under high halves of 0, 1 and p - 1,
// multiples of p (a sum of exactly p before the final subtraction), and
// random ones.
TEST_F(P256Routines, MontgomeryReductionOfAnyValueBelowPR) {
    const Bn pR = p * two(256), rInverse = orvalis::test::modInverse(two(256) % p, p);
    std::vector<Bn> ts = {Bn(), Bn(1), pR - Bn(1), two(256) - Bn(1), two(448) - Bn(1), pR - two(256),
                          (p - Bn(1)) * (p - Bn(1)), p, two(256) + p, pR - two(256) + p, p * (two(256) - Bn(1)),
                          p * two(255), p * (two(128) + Bn(1))};
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int i = 0; i < 200; ++i) ts.push_back(Bn::randomBelow(rng, pR));
    for (int i = 0; i < 50; ++i) ts.push_back(p * Bn::randomBelow(rng, two(256)));
    for (const Bn &t : ts) {
        const Words w = wordsOfWidth(t, 8);
        Words r(5, GUARD), expected = wordsOfWidth(t * rInverse % p, 4);
        expected.push_back(GUARD);
        lafixedprime::p256::montReduce(r.data(), w.data());
        EXPECT_EQ(r, expected) << t.hex();
    }
}
#endif

// (a + b) mod p and (a - b) mod p on operands at the edges (0, p - 1, the
// carries between words) and random ones, the target possibly an operand.
TEST_F(P256Routines, SumAndDifferenceAgreeWithOracle) {
    if (!lafixedprime::p256::adxAvailable()) GTEST_SKIP() << "processor without BMI2 and ADX";
    namespace m = lafixedprime::p256;
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::vector<Bn> xs = operands(rng, 30);
    for (const Bn &x : xs) {
        for (const Bn &y : xs) {
            const Words a = wordsOfWidth(x, 4), b = wordsOfWidth(y, 4);
            Words r(4);
            m::addModPAdx(r.data(), a.data(), b.data());
            EXPECT_EQ(r, wordsOfWidth((x + y) % p, 4)) << x.hex() << " + " << y.hex();
            Words d = a;
            m::subModPAdx(d.data(), d.data(), b.data());
            EXPECT_EQ(d, wordsOfWidth((x + p - y) % p, 4)) << x.hex() << " - " << y.hex();
        }
    }
}

void reducePortableWords(LaWord *r, const LaWord *t) {
    lafixedprime::p256::reduceWide<lafixedprime::p256::PortableChains>(r, t);
}

#if defined(__x86_64__)
__attribute__((target("bmi2,adx"))) void reduceAdxWords(LaWord *r, const LaWord *t) {
    lafixedprime::p256::reduceAdx(r, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
}
#endif

// The reduction of any eight words in each form (MULX/ADX where the processor
// has it), into another buffer and in place: the largest value, words of all
// ones, values next to multiples of p (the edge of the final subtraction),
// the 256 corners of the top four words' 32-bit halves (0 or all ones) over
// low words of 0, all ones or random, which take the sum's top word through
// every value it reaches (-4 to 4), and random values.
TEST_F(P256Routines, ReductionOfAnyEightWords) {
    struct Reduction {
        const char *name;
        void (*reduce)(LaWord *, const LaWord *);
    };
    std::vector<Reduction> reductions = {{"portable", reducePortableWords}};
#if defined(__x86_64__)
    if (lafixedprime::p256::adxAvailable()) reductions.push_back({"adx", reduceAdxWords});
#endif
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn top = two(512);
    std::vector<Bn> ts = {top - Bn(1), top - p, two(256) * p, two(448) - Bn(1), two(256) - Bn(1), two(256)};
    for (int k = 1; k < 8; ++k) ts.push_back(two(64 * k) - Bn(1));
    for (const Bn &m : {p, p + p, p * p, two(256) * p, (two(256) - Bn(1)) * p}) {
        ts.push_back(m - Bn(1));
        ts.push_back(m);
        ts.push_back(m + Bn(1));
    }
    const Bn half = two(32) - Bn(1), lows[] = {Bn(), two(256) - Bn(1), Bn::randomBits(rng, 256, false)};
    for (unsigned int corner = 0; corner < 256; ++corner) {
        Bn high;
        for (int h = 0; h < 8; ++h)
            if ((corner >> h) & 1) high = high + (half << (32 * h));
        for (const Bn &low : lows) ts.push_back((high << 256) + low);
    }
    for (int i = 0; i < 200; ++i) ts.push_back(Bn::randomBits(rng, static_cast<int>(rng.uniform(1, 512)), false));
    for (const Reduction &f : reductions) {
        for (const Bn &t : ts) {
            Words w = wordsOfWidth(t, 8), r(5, GUARD), expected = wordsOfWidth(t % p, 4);
            f.reduce(r.data(), w.data());
            EXPECT_EQ(r, (Words{expected[0], expected[1], expected[2], expected[3], GUARD}))
                << f.name << ": " << t.hex();
            f.reduce(w.data(), w.data());
            EXPECT_EQ(Words(w.begin(), w.begin() + 4), expected) << f.name << " in place: " << t.hex();
        }
    }
}

// The P-521 product routines, portable and MULX/ADCX/ADOX (where the
// processor has it), against the oracle on reduced elements that carry
// through every word, fill the top word's 9 bits or leave it empty, and land
// the folded sum next to p (whose settling picks p - 1, 0 or 1).
TEST(P521Routines, ProductsAgreeWithOracle) {
    namespace m = lafixedprime::p521;
    struct Form {
        const char *name;
        void (*mul)(LaWord *, const LaWord *, const LaWord *);
        void (*sqr)(LaWord *, const LaWord *);
    };
    std::vector<Form> forms = {{"portable", m::mulPortable, m::sqrPortable}};
    if (lawords::adxAvailable()) forms.push_back({"adx", m::mulAdx, m::sqrAdx});
    EXPECT_EQ(m::routines().mul, forms.back().mul);
    EXPECT_EQ(m::routines().sqr, forms.back().sqr);

    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn p = two(521) - Bn(1);
    // 2^260 + 1 and 2^261 - 1 square to just above 2^520 and just below 2^522.
    std::vector<Bn> xs = {Bn(),          Bn(1),        Bn(2),        p - Bn(1),           p - Bn(2),
                          two(520),      two(520) - Bn(1), two(512), two(512) - Bn(1), two(521) - two(512),
                          (p - Bn(1)) / Bn(2), (p + Bn(1)) / Bn(2), two(260) + Bn(1), two(261) - Bn(1)};
    for (int k = 1; k < 9; ++k) {
        xs.push_back(two(64 * k));
        xs.push_back(two(64 * k) - Bn(1));
        xs.push_back(p - two(64 * k));
    }
    for (int i = 0; i < 40; ++i) xs.push_back(Bn::randomBelow(rng, p));
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const Words a = wordsOfWidth(xs[i], 9);
        for (std::size_t j = i; j < xs.size(); j += 1 + j % 3) {
            const Words b = wordsOfWidth(xs[j], 9);
            Words expected = wordsOfWidth((xs[i] * xs[j]) % p, 9);
            for (const Form &f : forms) {
                Words r(10, GUARD);
                f.mul(r.data(), a.data(), b.data());
                expected.push_back(GUARD);
                EXPECT_EQ(r, expected) << f.name << ": " << xs[i].hex() << " * " << xs[j].hex();
                expected.pop_back();
                Words x = a;
                f.mul(x.data(), x.data(), b.data());  // the target may be an operand
                EXPECT_EQ(x, expected) << f.name;
            }
        }
        const Words expected = wordsOfWidth(sqr(xs[i]) % p, 9);
        for (const Form &f : forms) {
            Words r = a;
            f.sqr(r.data(), r.data());
            EXPECT_EQ(r, expected) << f.name << ": " << xs[i].hex() << "^2";
        }
    }
}

// The P-521 fold alone on T = H 2^521 + L (L below 2^521) below p^2, with
// L + H settling to each side of p: 0 and 1 (L + H = p and p + 1; a product
// of reduced elements never sums to p), p - 1 without settling, 2p - 2 (the
// largest sum) and p^2 - 1 (the largest T), and H or L alone.
TEST(P521Routines, FoldOfTheSettlingEdges) {
    const Bn p = two(521) - Bn(1), base = two(521);
    const std::vector<Bn> ts = {Bn(),
                                p,
                                (p - Bn(2)) * base + Bn(2),
                                Bn(2) * base + p - Bn(1),
                                (p - Bn(2)) * base + Bn(1),
                                (p - Bn(1)) * base,
                                (p - Bn(2)) * base + p,
                                base,
                                two(1041),
                                p - Bn(1) + two(64) * base};
    for (const Bn &t : ts) {
        Words w = wordsOfWidth(t, 18), r(10, GUARD), expected = wordsOfWidth(t % p, 9);
        expected.push_back(GUARD);
        lafixedprime::p521::reduceProduct(r.data(), w.data());
        EXPECT_EQ(r, expected) << t.hex();
    }
}

// The additive operations of p = 2^521 - 1 that the curve formulas run, on
// reduced operands: sums that land on p (0, never the all-ones form of p),
// next to it and past 2^521; differences through the complement of 0 (which
// is p) and of p - 1; odd halves rotating the low bit to 2^520; 0 negated;
// the target in place of either operand.
TEST(P521Routines, AdditiveOperationsAgreeWithOracle) {
    namespace m = lafixedprime::p521;
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn p = two(521) - Bn(1), halfOfOne = two(520);
    std::vector<Bn> xs = {Bn(),     Bn(1),           Bn(2),           p - Bn(1),        p - Bn(2),
                          two(520), two(520) - Bn(1), two(520) + Bn(1), two(512) - Bn(1), p - two(512)};
    for (int k = 1; k < 8; k += 3) {
        xs.push_back(two(64 * k) - Bn(1));
        xs.push_back(p - two(64 * k));
    }
    for (int i = 0; i < 8; ++i) xs.push_back(Bn::randomBelow(rng, p));
    for (const Bn &x : xs) {
        const Words a = wordsOfWidth(x, 9);
        Words r(10, GUARD);
        m::halfTo(r.data(), a.data());
        EXPECT_EQ(bnOf(r.data(), 9), x * halfOfOne % p) << x.hex() << " / 2";
        EXPECT_EQ(r[9], GUARD);
        Words n = a;
        m::negTo(n.data(), n.data());
        EXPECT_EQ(bnOf(n.data(), 9), (p - x) % p) << "-" << x.hex();
        for (const Bn &y : xs) {
            const Words b = wordsOfWidth(y, 9);
            m::sumMod(r.data(), a.data(), b.data());
            EXPECT_EQ(bnOf(r.data(), 9), (x + y) % p) << x.hex() << " + " << y.hex();
            m::subTo(r.data(), a.data(), b.data());
            EXPECT_EQ(bnOf(r.data(), 9), (x + p - y) % p) << x.hex() << " - " << y.hex();
            EXPECT_EQ(r[9], GUARD);
            Words s = a, d = b;
            m::sumMod(s.data(), s.data(), b.data());
            m::subTo(d.data(), a.data(), d.data());
            EXPECT_EQ(bnOf(s.data(), 9), (x + y) % p);
            EXPECT_EQ(bnOf(d.data(), 9), (x + p - y) % p);
        }
    }
}

// P-521 in radix 2^58 against the oracle: every operation on elements in
// canonical form and in the loosest reduced form (each limb at its bound,
// p + 1 with limb 0 at 2^58, 0 as p's limbs), whose results must be reduced
// again (the uncarried ones below 2^61), and the products and add also on
// the uncarried results and on limbs of 2^61 - 1; the canonical form, the
// test of 0 and the conversions on 0, p and the values next to them.
TEST(P521Radix, OperationsAgreeWithOracleAndStayReduced) {
    namespace m = lafixedprime::p521::radix58;
    using Limbs = std::vector<LaWord>;
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn p = two(521) - Bn(1);
    const LaWord low = (LaWord{1} << 58) + (1 << 12), top = (LaWord{1} << 57) + 64;  // the bounds, exclusive
    const LaWord uncarried = LaWord{1} << 61;
    const auto valueOf = [](const Limbs &l) {
        Bn v;
        for (int i = m::LIMBS - 1; i >= 0; --i) v = (v << m::BITS) + Bn(l[i]);
        return v;
    };
    const auto reduced = [&](const Limbs &l) {
        for (int i = 0; i < m::LIMBS; ++i)
            if (l[i] >= (i + 1 < m::LIMBS ? low : top)) return false;
        return true;
    };
    const auto fromValue = [](const Bn &x) {
        Limbs l = wordsOfWidth(x, 9);
        m::fromWords(l.data());
        return l;
    };
    std::vector<Limbs> xs;
    for (const Bn &x : {Bn(), Bn(1), Bn(2), p - Bn(1), p - Bn(2), two(520), two(520) - Bn(1), two(58) - Bn(1),
                        two(58), two(464), two(464) - Bn(1), p - two(464)})
        xs.push_back(fromValue(x));
    for (int i = 0; i < 6; ++i) xs.push_back(fromValue(Bn::randomBelow(rng, p)));
    Limbs loosest(m::LIMBS, low - 1), pLimbs(m::LIMBS, m::MASK), pPlusOne;
    loosest.back() = top - 1;
    pLimbs.back() = m::TOP_MASK;
    pPlusOne = pLimbs;
    pPlusOne[0] += 1;
    for (const Limbs &l : {loosest, pLimbs, pPlusOne}) xs.push_back(l);
    for (std::size_t i = 0; i < xs.size(); ++i) {
        const Limbs &a = xs[i];
        const Bn x = valueOf(a);
        SCOPED_TRACE(x.hex());
        Limbs r(m::LIMBS + 1, GUARD);
        const auto check = [&](const Bn &expected, const char *what) {
            EXPECT_EQ(valueOf(r) % p, expected % p) << what;
            EXPECT_TRUE(reduced(r)) << what;
            EXPECT_EQ(r[m::LIMBS], GUARD) << what;
        };
        m::sqr(r.data(), a.data());
        check(x * x, "a^2");
        // The uncarried results, then a product and a sum of each.
        Limbs u2(m::LIMBS), u3(m::LIMBS), s(m::LIMBS), d(m::LIMBS), widest(m::LIMBS, uncarried - 1);
        m::twice(u2.data(), a.data());
        m::thrice(u3.data(), a.data());
        m::sumAndDifference(s.data(), d.data(), a.data(), xs[xs.size() - 1 - i].data());
        const Bn other = valueOf(xs[xs.size() - 1 - i]);
        const std::pair<Limbs, Bn> loose[] = {{u2, Bn(2) * x},         {u3, Bn(3) * x},       {s, x + other},
                                              {d, x + Bn(2) * p - other}, {widest, valueOf(widest)}};
        for (const auto &[l, v] : loose) {
            EXPECT_EQ(valueOf(l) % p, v % p);
            for (const LaWord limb : l) EXPECT_LT(limb, uncarried);
            m::sqr(r.data(), l.data());
            check(v * v, "u^2");
            m::mul(r.data(), l.data(), a.data());
            check(v * x, "u*a");
            m::mul(r.data(), widest.data(), l.data());
            check(valueOf(widest) * v, "widest*u");
            m::add(r.data(), l.data(), a.data());
            check(v + x, "u+a");
        }
        m::neg(r.data(), a.data());
        check(p - x % p, "-a");
        m::half(r.data(), a.data());
        check(x * two(520), "a/2");
        m::canonical(r.data(), a.data());
        EXPECT_EQ(valueOf(r), x % p) << "canonical";
        EXPECT_EQ(m::zeroMask(a.data()), x % p == Bn() ? ~LaWord{0} : 0);
        Limbs w = a;
        m::toWords(w.data());
        EXPECT_EQ(bnOf(w.data(), 9), x % p) << "toWords";
        if (x < p) {
            m::fromWords(w.data());
            EXPECT_EQ(valueOf(w), x) << "fromWords";
        }
        for (std::size_t j = i; j < xs.size(); j += 1 + j % 2) {
            const Limbs &b = xs[j];
            const Bn y = valueOf(b);
            SCOPED_TRACE(y.hex());
            m::mul(r.data(), a.data(), b.data());
            check(x * y, "a*b");
            m::add(r.data(), a.data(), b.data());
            check(x + y, "a+b");
            m::sub(r.data(), a.data(), b.data());
            check(x + Bn(2) * p - y, "a-b");
            Limbs s = a, d = b;  // the target in place of an operand
            m::mul(s.data(), s.data(), b.data());
            m::sub(d.data(), a.data(), d.data());
            EXPECT_EQ(valueOf(s) % p, x * y % p);
            EXPECT_EQ(valueOf(d) % p, (x + Bn(2) * p - y) % p);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Primes, FixedPrime, ::testing::Range<std::size_t>(0, 6),
                         [](const ::testing::TestParamInfo<std::size_t> &info) {
                             std::string name = primes()[info.param].name;
                             std::erase(name, '-');
                             return name;
                         });

#if defined(__x86_64__)
// The fused additive operations of the point formulas on the edge operands
// and random ones: sums past 2^256 and p, differences below 0, odd and even
// halves, 0 negated; outputs in place of either operand.
TEST_F(P256Routines, FusedAdditiveOperationsAgreeWithOracle) {
    namespace m = lafixedprime::p256;
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const std::vector<Bn> xs = operands(rng, 24);
    const Bn halfOfOne = (p + Bn(1)) / Bn(2);
    for (const Bn &x : xs) {
        const Words a = wordsOfWidth(x, 4);
        Words r(5, GUARD);
        m::twiceModPOf(r.data(), a.data());
        EXPECT_EQ(bnOf(r.data(), 4), (x + x) % p) << "2 * " << x.hex();
        EXPECT_EQ(r[4], GUARD);
        m::thriceModPOf(r.data(), a.data());
        EXPECT_EQ(bnOf(r.data(), 4), (x + x + x) % p) << "3 * " << x.hex();
        Words h = a;
        m::halfModPOf(h.data(), h.data());
        EXPECT_EQ(bnOf(h.data(), 4), x * halfOfOne % p) << x.hex() << " / 2";
        for (const LaWord mask : {LaWord{0}, ~LaWord{0}}) {
            Words n = a;
            m::negateWhereModPOf(n.data(), n.data(), mask);
            EXPECT_EQ(bnOf(n.data(), 4), mask != 0 ? (p - x) % p : x) << "-" << x.hex();
        }
        for (const Bn &y : xs) {
            const Words b = wordsOfWidth(y, 4);
            const Bn sum = (x + y) % p, difference = (x + p - y) % p;
            const Bn twiceLess = (x + p + p - y - y) % p, back = (y + p - twiceLess) % p;
            Words s(4), d(4);
            m::sumAndDifferenceModPOf(s.data(), d.data(), a.data(), b.data());
            EXPECT_EQ(bnOf(s.data(), 4), sum) << x.hex() << " + " << y.hex();
            EXPECT_EQ(bnOf(d.data(), 4), difference) << x.hex() << " - " << y.hex();
            Words s2 = a, d2 = b;
            m::sumAndDifferenceModPOf(d2.data(), s2.data(), s2.data(), d2.data());
            EXPECT_EQ(bnOf(d2.data(), 4), sum);
            EXPECT_EQ(bnOf(s2.data(), 4), difference);
            m::subTwiceAndDifferenceModPOf(s.data(), d.data(), a.data(), b.data());
            EXPECT_EQ(bnOf(s.data(), 4), twiceLess) << x.hex() << " - 2 * " << y.hex();
            EXPECT_EQ(bnOf(d.data(), 4), back);
            Words x2 = a, y2 = b;
            m::subTwiceAndDifferenceModPOf(x2.data(), y2.data(), x2.data(), y2.data());
            EXPECT_EQ(bnOf(x2.data(), 4), twiceLess);
            EXPECT_EQ(bnOf(y2.data(), 4), back);
        }
    }
}
#endif

}  // namespace
