// Fixed-length products, squares and Montgomery reductions against OpenSSL's
// BIGNUM, for every unrolled length, the generic members at the lengths
// around them, and both forms (portable, BMI2/ADX) of the generic rows.

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lakernels.h"
#include "laalgebra/lanumbers/modkernels.h"
#include "laalgebra/lanumbers/wordsmul.h"
#include "lan_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::operand;
using orvalis::test::TestRandom;
using orvalis::test::wordsOf;

using Words = std::vector<LaWord>;
using MulKernel = void (*)(LaWord *, const LaWord *, const LaWord *);
using SqrKernel = void (*)(LaWord *, const LaWord *);
using ReduceKernel = int (*)(LaWord *, const LaWord *, LaWord);

constexpr LaWord GUARD = 0xA5A5A5A5A5A5A5A5;
constexpr int ROUNDS = 150;

Words wordsOfWidth(const Bn &b, std::size_t n) {
    Words w = wordsOf(b, n);
    EXPECT_EQ(w.size(), n) << "value does not fit";
    w.resize(n);
    return w;
}

Bn bnOf(const Words &w) { return bnOfWords(w.data(), w.size()); }

// A value of 1 to 64n bits in the shapes that stress carries.
Bn anyOperand(TestRandom &rng, std::size_t n) { return operand(rng, static_cast<int>(rng.uniform(1, 64 * n))); }

struct ProductCase {
    int n;
    MulKernel mul;
    SqrKernel sqr;
};

const ProductCase PRODUCTS[] = {
    {3, mulWords3, sqrWords3},  {4, mulWords4, sqrWords4},   {5, mulWords5, sqrWords5},
    {6, mulWords6, sqrWords6},  {7, mulWords7, sqrWords7},   {8, mulWords8, sqrWords8},
    {9, mulWords9, sqrWords9},  {12, mulWords12, sqrWords12}, {16, mulWords16, sqrWords16},
    {17, mulWords17, sqrWords17},
};

TEST(FixedProduct, AgreesWithOracleAndStaysInsideItsOutput) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ProductCase &c : PRODUCTS) {
        SCOPED_TRACE("N = " + std::to_string(c.n));
        const std::size_t n = static_cast<std::size_t>(c.n);
        for (int round = 0; round < ROUNDS; ++round) {
            const Bn x = anyOperand(rng, n);
            const Bn y = round == 0 ? x : anyOperand(rng, n);
            const Words a = wordsOfWidth(x, n);
            const Words b = wordsOfWidth(y, n);
            Words out(2 * n + 1, GUARD);
            c.mul(out.data(), a.data(), b.data());
            EXPECT_EQ(out[2 * n], GUARD);
            out.pop_back();
            EXPECT_EQ(bnOf(out), x * y) << x.hex() << " * " << y.hex();

            Words sq(2 * n + 1, GUARD);
            c.sqr(sq.data(), a.data());
            EXPECT_EQ(sq[2 * n], GUARD);
            sq.pop_back();
            EXPECT_EQ(bnOf(sq), sqr(x)) << x.hex() << "^2";
        }
    }
}

TEST(FixedProduct, AllOnesGivesTheExactDoubleLengthValue) {
    for (const ProductCase &c : PRODUCTS) {
        SCOPED_TRACE("N = " + std::to_string(c.n));
        const std::size_t n = static_cast<std::size_t>(c.n);
        const Words ones(n, ~LaWord{0});
        // (2^(64n) - 1)^2 = 2^(128n) - 2^(64n+1) + 1: word 0 is 1, words 1..n-1
        // are 0, word n is all ones but its lowest bit, the rest all ones.
        Words expected(2 * n, ~LaWord{0});
        expected[0] = 1;
        for (std::size_t k = 1; k < n; ++k) expected[k] = 0;
        expected[n] = ~LaWord{1};
        Words out(2 * n + 1, GUARD);
        c.mul(out.data(), ones.data(), ones.data());
        EXPECT_EQ(Words(out.begin(), out.end() - 1), expected);
        EXPECT_EQ(out[2 * n], GUARD);
        out.assign(2 * n + 1, GUARD);
        c.sqr(out.data(), ones.data());
        EXPECT_EQ(Words(out.begin(), out.end() - 1), expected);
        EXPECT_EQ(out[2 * n], GUARD);
    }
}

// Montgomery data of an odd modulus m of n words.
struct Mont {
    Bn m;
    std::size_t n;
    Words mWords;
    LaWord mPrime;
    Bn r;     // 2^(64n)
    Bn rInv;  // R^-1 mod m
    Bn mInv;  // m^-1 mod R

    Mont(const Bn &modulus, std::size_t words)
        : m(modulus), n(words), mWords(wordsOfWidth(modulus, words)), r(Bn::powerOfTwo(64 * static_cast<int>(words))) {
        // Newton iteration for m^-1 mod 2^64.
        LaWord x = 1;
        for (int i = 0; i < 6; ++i) x *= 2 - mWords[0] * x;
        mPrime = 0 - x;
        rInv = orvalis::test::modInverse(r % m, m);
        mInv = orvalis::test::modInverse(m, r);
    }

    // (T + U*m)/R with U = T*m' mod R: the value before the final subtraction.
    Bn intermediate(const Bn &t) const {
        const Bn u = ((t % r) * (r - mInv)) % r;
        return (t + u * m) / r;
    }

    // Status a full reduction must return for T.
    int status(const Bn &t) const {
        const Bn v = intermediate(t);
        if (v < m) return -1;
        return v >= r ? 1 : 0;
    }
};

// Checks one full reduction of T: result, status and upper half.
void expectReduces(const Mont &mont, const Bn &t, const std::function<int(LaWord *)> &reduce) {
    Words words = wordsOfWidth(t, 2 * mont.n);
    const int status = reduce(words.data());
    const Words low(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(mont.n));
    const Words high(words.begin() + static_cast<std::ptrdiff_t>(mont.n), words.end());
    EXPECT_EQ(bnOf(low), (t * mont.rInv) % mont.m) << "T = " << t.hex() << ", m = " << mont.m.hex();
    EXPECT_EQ(status, mont.status(t)) << "T = " << t.hex() << ", m = " << mont.m.hex();
    EXPECT_EQ(bnOf(high), mont.intermediate(t) % mont.r) << "T = " << t.hex() << ", m = " << mont.m.hex();
}

// Values of T for a modulus: random below m*R, products of residues, and the
// edges: 0, m (intermediate exactly m), (m-1)^2, m*R - 1 (the largest input).
std::vector<Bn> reductionInputs(TestRandom &rng, const Mont &mont, int rounds) {
    std::vector<Bn> ts = {Bn(), mont.m, sqr(mont.m - Bn(1)), mont.m * mont.r - Bn(1)};
    for (int i = 0; i < rounds; ++i) {
        if (i % 2 == 0)
            ts.push_back(Bn::randomBelow(rng, mont.m * mont.r));
        else
            ts.push_back(Bn::randomBelow(rng, mont.m) * Bn::randomBelow(rng, mont.m));
    }
    return ts;
}

Bn sparseModulus(TestRandom &rng, std::size_t n) {
    Words w(n, 0);
    w[0] = rng.uniform(0, ~std::size_t{0}) | 1;
    w[n - 1] = rng.uniform(1, ~std::size_t{0});
    return bnOf(w);
}

// Odd moduli of n words: random with a non-zero top word, all ones (whose
// intermediate values overflow R) and a sparse one (words 1..n-2 zero).
std::vector<Bn> moduli(TestRandom &rng, std::size_t n) {
    const int bits = 64 * static_cast<int>(n);
    Bn random = Bn::randomBits(rng, static_cast<int>(rng.uniform(static_cast<std::size_t>(std::max(bits - 63, 2)), bits)), true);
    if (!random.isOdd()) random = random + Bn(1);
    std::vector<Bn> ms = {random, Bn::powerOfTwo(bits) - Bn(1)};
    if (n >= 2) ms.push_back(sparseModulus(rng, n));
    return ms;
}

struct ReduceCase {
    int n;
    ReduceKernel dense;
    ReduceKernel sparse;
};

const ReduceCase REDUCTIONS[] = {
    {3, montReduceWords3, montReduceSparseWords3},   {4, montReduceWords4, montReduceSparseWords4},
    {5, montReduceWords5, montReduceSparseWords5},   {6, montReduceWords6, montReduceSparseWords6},
    {7, montReduceWords7, montReduceSparseWords7},   {8, montReduceWords8, montReduceSparseWords8},
    {12, montReduceWords12, montReduceSparseWords12}, {16, montReduceWords16, montReduceSparseWords16},
};

TEST(FixedMontReduce, AgreesWithOracleOnEveryStatus) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ReduceCase &c : REDUCTIONS) {
        SCOPED_TRACE("N = " + std::to_string(c.n));
        const std::size_t n = static_cast<std::size_t>(c.n);
        for (const Bn &m : moduli(rng, n)) {
            const Mont mont(m, n);
            const std::vector<Bn> inputs = reductionInputs(rng, mont, 40);
            for (const Bn &t : inputs)
                expectReduces(mont, t, [&](LaWord *w) { return c.dense(w, mont.mWords.data(), mont.mPrime); });
        }
    }
}

TEST(FixedMontReduce, EdgeInputsGiveEachStatus) {
    TestRandom rng;
    for (const ReduceCase &c : REDUCTIONS) {
        SCOPED_TRACE("N = " + std::to_string(c.n));
        const std::size_t n = static_cast<std::size_t>(c.n);
        const Mont ones(Bn::powerOfTwo(64 * c.n) - Bn(1), n);
        struct Edge {
            Bn t;
            int status;
        };
        // 0 stays below m; T = m gives exactly m before the subtraction; for
        // m = R - 1, T = m*R - 1 gives 2m - 1, past R.
        for (const Edge &e : {Edge{Bn(), -1}, Edge{ones.m, 0}, Edge{ones.m * ones.r - Bn(1), 1}}) {
            Words w = wordsOfWidth(e.t, 2 * n);
            EXPECT_EQ(c.dense(w.data(), ones.mWords.data(), ones.mPrime), e.status);
            EXPECT_EQ(bnOf(Words(w.begin(), w.begin() + c.n)), (e.t * ones.rInv) % ones.m);
        }
    }
}

TEST(FixedMontReduce, SparseMatchesDenseOnSparseModuli) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ReduceCase &c : REDUCTIONS) {
        SCOPED_TRACE("N = " + std::to_string(c.n));
        const std::size_t n = static_cast<std::size_t>(c.n);
        for (int k = 0; k < 4; ++k) {
            const Mont mont(sparseModulus(rng, n), n);
            for (const Bn &t : reductionInputs(rng, mont, 30)) {
                Words dense = wordsOfWidth(t, 2 * n);
                Words sparse = dense;
                const int denseStatus = c.dense(dense.data(), mont.mWords.data(), mont.mPrime);
                const int sparseStatus = c.sparse(sparse.data(), mont.mWords.data(), mont.mPrime);
                EXPECT_EQ(sparse, dense) << "T = " << t.hex() << ", m = " << mont.m.hex();
                EXPECT_EQ(sparseStatus, denseStatus);
                expectReduces(mont, t, [&](LaWord *w) { return c.sparse(w, mont.mWords.data(), mont.mPrime); });
            }
        }
    }
}

// The generic members through each available form of the product rows.
struct RowsForm {
    const char *name;
    lawords::MulAddRow row;
};

std::vector<RowsForm> rowForms() {
    std::vector<RowsForm> forms = {{"portable", lawords::mulAddRowPortable}};
#if defined(__x86_64__)
    if (lawords::adxAvailable()) forms.push_back({"adx", lawords::mulAddRowAdx});
#endif
    return forms;
}

const std::size_t GENERIC_LENGTHS[] = {1, 2, 3, 4, 5, 7, 8, 9, 11, 12, 13, 15, 16, 17, 18, 31, 32, 33, 40, 41, 48, 56, 57, 64, 65, 129};

int fullReduction(lawords::MulAddRow row, LaWord *t, const Mont &mont) {
    const LaWordLen n = static_cast<LaWordLen>(mont.n);
    const LaWord overflow = lakernels::montRowsWith(row, t, mont.mWords.data(), mont.mPrime, n);
    // The final step as montReduceWords takes it.
    Words v(t + n, t + 2 * n);
    v.push_back(overflow);
    Bn value = bnOf(v);
    const int status = value < mont.m ? -1 : (value >= mont.r ? 1 : 0);
    if (status != -1) value = (value - mont.m) % mont.r;
    const Words low = wordsOfWidth(value, mont.n);
    std::copy(low.begin(), low.end(), t);
    return status;
}

TEST(GenericMontReduce, AgreesWithOracleAtEveryLength) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n : GENERIC_LENGTHS) {
        SCOPED_TRACE("n = " + std::to_string(n));
        for (const Bn &m : moduli(rng, n)) {
            const Mont mont(m, n);
            const int rounds = n > 32 ? 6 : 24;
            for (const Bn &t : reductionInputs(rng, mont, rounds)) {
                expectReduces(mont, t, [&](LaWord *w) {
                    return montReduceWords(w, mont.mWords.data(), mont.mPrime, static_cast<int>(n));
                });
                for (const RowsForm &form : rowForms()) {
                    SCOPED_TRACE(form.name);
                    expectReduces(mont, t, [&](LaWord *w) { return fullReduction(form.row, w, mont); });
                }
            }
        }
    }
}

// The MULX/ADCX/ADOX REDC rows (blocks of eight rows at 16, 24, 32, 48 and
// 64 words and at those lengths plus a zero top word, single rows elsewhere)
// against the portable rows, word for word and with the carry out; moduli
// full and extended by a zero word, T up to all ones.
TEST(GenericMontReduce, AdxRowsMatchPortableAtEveryLength) {
    if (!lawords::adxAvailable()) GTEST_SKIP() << "processor without BMI2 and ADX";
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n = 1; n <= 70; ++n) {
        SCOPED_TRACE("n = " + std::to_string(n));
        std::vector<Mont> monts;
        for (const Bn &m : moduli(rng, n)) monts.emplace_back(m, n);
        if (n >= 2)
            for (const Bn &m : moduli(rng, n - 1)) monts.emplace_back(m, n);
        for (const Mont &mont : monts) {
            std::vector<Bn> inputs = reductionInputs(rng, mont, n > 32 ? 4 : 10);
            inputs.push_back(Bn::powerOfTwo(128 * static_cast<int>(n)) - Bn(1));
            for (const Bn &t : inputs) {
                Words portable = wordsOfWidth(t, 2 * n), adx = portable;
                const LaWordLen len = static_cast<LaWordLen>(n);
                const LaWord carryPortable = lakernels::montRowsWith(lawords::mulAddRowPortable, portable.data(),
                                                                     mont.mWords.data(), mont.mPrime, len);
                const LaWord carryAdx = lakernels::montRowsAdx(adx.data(), mont.mWords.data(), mont.mPrime, len);
                EXPECT_EQ(portable, adx) << "T = " << t.hex() << ", m = " << mont.m.hex();
                EXPECT_EQ(carryPortable, carryAdx) << "T = " << t.hex() << ", m = " << mont.m.hex();
            }
        }
    }
}

TEST(GenericMontReduce, OneWordModulus) {
    const Mont mont(Bn(0xFFFFFFFFFFFFFFC5), 1);  // the largest 64-bit prime
    TestRandom rng;
    for (const Bn &t : reductionInputs(rng, mont, 50))
        expectReduces(mont, t, [&](LaWord *w) { return montReduceWords(w, mont.mWords.data(), mont.mPrime, 1); });
    // m = 1, m' = 2^64 - 1: every value reduces to 0.
    const LaWord one = 1;
    Words w = {5, 0};
    EXPECT_EQ(montReduceWords(w.data(), &one, ~LaWord{0}, 1), 0);
    EXPECT_EQ(w[0], 0u);
}

TEST(GenericMontReduce, FixedAndGenericAgreeWordForWord) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ReduceCase &c : REDUCTIONS) {
        const std::size_t n = static_cast<std::size_t>(c.n);
        const Mont mont(moduli(rng, n).front(), n);
        for (const Bn &t : reductionInputs(rng, mont, 20)) {
            Words fixed = wordsOfWidth(t, 2 * n);
            Words generic = fixed;
            EXPECT_EQ(c.dense(fixed.data(), mont.mWords.data(), mont.mPrime),
                      montReduceWords(generic.data(), mont.mWords.data(), mont.mPrime, c.n));
            EXPECT_EQ(fixed, generic);
        }
    }
}

// The lazy reduction with a modulus extended by a zero word: products of
// values below 2m give (T + U*m)/R', below 2m and congruent to T*R'^-1.
TEST(LazyMontReduce, StaysBelowTwiceTheModulus) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t len : GENERIC_LENGTHS) {
        SCOPED_TRACE("len = " + std::to_string(len));
        const std::size_t n = len + 1;
        for (const Bn &m : moduli(rng, len)) {
            const Mont mont(m, n);
            const Bn twoM = m + m;
            const int rounds = len > 32 ? 6 : 30;
            std::vector<Bn> inputs = {Bn(), sqr(twoM - Bn(1)), sqr(m), sqr(m - Bn(1))};
            for (int i = 0; i < rounds; ++i) inputs.push_back(Bn::randomBelow(rng, twoM) * Bn::randomBelow(rng, twoM));
            for (const Bn &t : inputs) {
                Words w = wordsOfWidth(t, 2 * n);
                Words guarded = w;
                guarded.push_back(GUARD);
                montReduceWordsLazy(guarded.data(), mont.mWords.data(), mont.mPrime, static_cast<int>(n));
                EXPECT_EQ(guarded.back(), GUARD);
                const Bn result = bnOf(Words(guarded.begin(), guarded.begin() + static_cast<std::ptrdiff_t>(n)));
                EXPECT_EQ(result, mont.intermediate(t)) << "T = " << t.hex();
                EXPECT_LT(result, twoM);
                EXPECT_EQ(result % m, (t * mont.rInv) % m);
            }
        }
    }
}

// The lazy Montgomery square with a modulus extended by a zero word, at 17,
// 25, 33, 41 and 57 words (the halves of 2048- to 7168-bit keys; on BMI2/ADX
// 17 words interleave the square and REDC, the others run the tiled square)
// and at 13 (the generic square), against the portable square and REDC
// rows, word for word, for operands below 2m: moduli random, with their top
// bits set, all ones and shorter; operands 0, 1, m - 1, m, 2m - 1 and random
// ones (about half with a top word of 1, whose row is added under a mask).
TEST(LazyMontSquare, MatchesSquareThenReduce) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const std::size_t n : {std::size_t{17}, std::size_t{25}, std::size_t{33}, std::size_t{41}, std::size_t{57}, std::size_t{13}}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const unsigned int bits = 64 * static_cast<unsigned int>(n - 1);
        std::vector<Bn> ms = moduli(rng, n - 1);
        ms.push_back(Bn::powerOfTwo(bits) - Bn::powerOfTwo(bits - 24) - Bn(2 * rng.uniform(0, 1000) + 1));
        ms.push_back(Bn::powerOfTwo(bits - 1) + Bn(1));
        const Bn shorter = Bn::randomBits(rng, static_cast<int>(bits) - 24);
        ms.push_back(shorter.isOdd() ? shorter : shorter + Bn(1));
        for (const Bn &m : ms) {
            ASSERT_TRUE(m.isOdd());
            const Mont mont(m, n);
            const Bn twoM = m + m;
            std::vector<Bn> inputs = {Bn(), Bn(1), m - Bn(1), m, twoM - Bn(1)};
            for (int i = 0; i < 20; ++i) inputs.push_back(Bn::randomBelow(rng, twoM));
            for (const Bn &a : inputs) {
                const Words aw = wordsOfWidth(a, n);
                Words expected(2 * n);
                lawords::sqrWordsWith(lawords::mulAddRowPortable, expected.data(), aw.data(), n);
                lakernels::montRowsWith(lawords::mulAddRowPortable, expected.data(), mont.mWords.data(), mont.mPrime, n);
                expected.erase(expected.begin(), expected.begin() + static_cast<std::ptrdiff_t>(n));
                const Bn result = bnOf(expected);
                EXPECT_LT(result, twoM);
                EXPECT_EQ(result % m, (sqr(a) * mont.rInv) % m);
                const auto expectSquare = [&](const char *name, auto kernel) {
                    SCOPED_TRACE(name);
                    Words t(2 * n + 1, GUARD);
                    kernel(t.data());
                    EXPECT_EQ(t.back(), GUARD);
                    EXPECT_EQ(Words(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(n)), expected)
                        << "a = " << a.hex() << ", m = " << m.hex();
                };
                expectSquare("selected", [&](LaWord *t) {
                    laMontSqrLazy(t, aw.data(), mont.mWords.data(), mont.mPrime, static_cast<LaWordLen>(n));
                });
                if (n == 17 && lawords::adxAvailable())
                    expectSquare("adx", [&](LaWord *t) {
                        lakernels::montSqrLazy17Adx(t, aw.data(), mont.mWords.data(), mont.mPrime);
                    });
            }
        }
    }
}

}  // namespace
