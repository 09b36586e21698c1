// Binary-field word kernels on their blocks: every multiplication path
// (fixed length, generic, carry-less multiply) and both inversion paths
// against OpenSSL's BN_GF2m arithmetic, for every element length the fixed
// members cover, their neighbours, and dense and sparse polynomials.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gf2n_testing.h"
#include "laalgebra/lagf2n/gf2n_kernels.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::describe;
using orvalis::test::gf2mAdd;
using orvalis::test::gf2mExponents;
using orvalis::test::gf2mGcd;
using orvalis::test::gf2mInv;
using orvalis::test::gf2mIsIrreducible;
using orvalis::test::gf2mMul;
using orvalis::test::gf2mPoly;
using orvalis::test::gf2mProduct;
using orvalis::test::gf2mRandomElement;
using orvalis::test::TestRandom;
using orvalis::test::wordsOf;

using MulB = LaGF2nMulBlock;
using InvB = LaGF2nInvBlock;

// Element lengths: the fixed members, the generic lengths beside them, 1 and 2.
const std::vector<unsigned int> kLengths = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 13, 14, 17, 18, 19};

// Words needed to hold bit m itself, not only the m bits of a reduced element: degree 63 gives 1,
// degree 64 gives 2 and degree 163 gives 3.
unsigned int wordsFor(int m) { return static_cast<unsigned int>(m) / LA_WORD_BITS + 1; }

// One kernel with the name that failure messages print for it.
struct MulPath {
    std::string name;
    LaGF2nMulKernel mul;
};

// The carry-less path joins the list only when the lookup returns a kernel, so on a processor
// without it the tests still run the other two.
std::vector<MulPath> mulPaths(unsigned int w) {
    std::vector<MulPath> paths{{"portable", laGF2nPortableKernels(w).mul}, {"generic", mulGF2nWords}};
    if (LaGF2nMulKernel clmul = laGF2nClmulMul(w)) paths.push_back({"pclmulqdq", clmul});
    return paths;
}

struct InvPath {
    std::string name;
    LaGF2nInvKernel inv;
};

std::vector<InvPath> invPaths(unsigned int w) {
    return {{"portable", laGF2nPortableKernels(w).inv}, {"generic", invGF2nWords}};
}

// Degrees to try for w-word elements: the lowest, the highest and one between.
std::vector<int> degreesFor(unsigned int w, TestRandom &rng) {
    // For w words the degrees run from 64 * (w - 1) to 64 * w - 1, for example 128 to 191 for w =
    // 3. One word starts at 2 instead of 0, which leaves room for a middle term in the trinomial.
    const int low = w == 1 ? 2 : static_cast<int>(64 * (w - 1));
    const int high = static_cast<int>(64 * w - 1);
    return {low, high, static_cast<int>(rng.uniform(low + 1, high - 1))};
}

// A dense random polynomial of degree m with a constant term, and a trinomial.
std::vector<Bn> polynomialsFor(int m, TestRandom &rng) {
    Bn dense = gf2mAdd(Bn::powerOfTwo(m), gf2mRandomElement(rng, m));
    // Adding 1 flips the constant term, so it is done only when that term is missing; otherwise it
    // would remove it.
    if (!dense.isOdd()) dense = gf2mAdd(dense, Bn(1));
    // The middle exponent lies strictly between 0 and m, so the three terms stay distinct; for m =
    // 2 only k = 1 is left.
    const int k = static_cast<int>(rng.uniform(1, m - 1));
    return {dense, gf2mPoly({m, k, 0})};
}

// Owns the word block a multiplication kernel works on. The constructor fills in what depends on
// the field, and run() supplies the factors, so one block serves many kernels and operand pairs.
class MulBlock {
public:
    // The initialisers run in declaration order, and block needs w, which needs m, so the members
    // must stay in this order. The non-zero fill means a kernel that wrongly expects cleared
    // product or scratch words gives a wrong result.
    explicit MulBlock(const Bn &f) : m(f.bitLength() - 1), w(wordsFor(m)), block(MulB::size(w), 0xA5A5A5A5A5A5A5A5u) {
        // The mask of bit m inside the top word: for m = 163 it is bit 163 % 64 = 35.
        block[MulB::TOP] = LaWord{1} << (m % LA_WORD_BITS);
        block[MulB::DEGREE] = static_cast<LaWord>(m);
        put(MulB::POLY, f);
    }
    // Both factors are written again for each call, so whatever the last kernel left in their
    // place does not matter. Only the second factor is required to survive the call; the first
    // carries no such check.
    Bn run(LaGF2nMulKernel mul, const Bn &a, const Bn &b) {
        put(MulB::first(w), a);
        put(MulB::second(w), b);
        mul(block.data());
        EXPECT_EQ(bnOfWords(block.data() + MulB::second(w), w), b) << "second factor changed";
        return bnOfWords(block.data() + MulB::product(w), w);
    }

    const int m;
    const unsigned int w;

private:
    void put(unsigned int at, const Bn &v) {
        // The value is widened to w words, so a short value also overwrites the high words of the
        // one before it.
        const std::vector<LaWord> words = wordsOf(v, w);
        std::copy(words.begin(), words.end(), block.begin() + at);
    }
    std::vector<LaWord> block;
};

// The counterpart for the inversion kernels. It keeps a copy of f because run() has to load the
// polynomial into a working variable again each time.
class InvBlock {
public:
    explicit InvBlock(const Bn &f) : f(f), m(f.bitLength() - 1), w(wordsFor(m)), block(InvB::size(w), 0) {
        block[InvB::TOP] = LaWord{1} << (m % LA_WORD_BITS);
        block[InvB::DEGREE] = static_cast<LaWord>(m);
        put(InvB::POLY, f);
    }
    // The inverse of b, or none when the kernel reports that there is none.
    std::optional<Bn> run(LaGF2nInvKernel inv, const Bn &b) {
        // The starting state of the extended Euclidean algorithm: modulo f, u = g1 * b and v = g2
        // * b hold with u = f, g1 = 0, v = b, g2 = 1. All four are set on each call, since a run
        // overwrites them and leaves its result in u.
        put(InvB::u(w), f);
        put(InvB::v(w), b);
        put(InvB::g1(w), Bn(0));
        put(InvB::g2(w), Bn(1));
        // When the kernel returns false the words at u are not an inverse, so they are not read.
        if (!inv(block.data(), InvB::size(w))) return std::nullopt;
        return bnOfWords(block.data() + InvB::u(w), w);
    }

    const Bn f;
    const int m;
    const unsigned int w;

private:
    void put(unsigned int at, const Bn &v) {
        const std::vector<LaWord> words = wordsOf(v, w);
        std::copy(words.begin(), words.end(), block.begin() + at);
    }
    std::vector<LaWord> block;
};

TEST(GF2nMulKernel, EveryPathAgreesWithOracleForEveryLength) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (unsigned int w : kLengths) {
        for (int m : degreesFor(w, rng)) {
            for (const Bn &f : polynomialsFor(m, rng)) {
                SCOPED_TRACE("w = " + std::to_string(w) + ", " + describe(f));
                MulBlock block(f);
                // Confirms that the chosen degree really gives elements of w words; otherwise the
                // kernels picked for w would work on a block of another layout.
                ASSERT_EQ(block.w, w);
                std::vector<std::pair<Bn, Bn>> cases = {
                    {Bn(1), gf2mRandomElement(rng, m)},
                    {gf2mRandomElement(rng, m), Bn(2)},                       // a * x
                    {Bn::powerOfTwo(m - 1), Bn::powerOfTwo(m - 1)},           // reaches degree m at the end
                    {Bn::powerOfTwo(m) - Bn(1), Bn::powerOfTwo(m) - Bn(1)},   // every bit set
                    {Bn(0), gf2mRandomElement(rng, m)},
                };
                for (int i = 0; i < 8; ++i) cases.emplace_back(gf2mRandomElement(rng, m), gf2mRandomElement(rng, m));
                for (const auto &[a, b] : cases) {
                    // The paths run one after another on the same block, so each also starts from
                    // the scratch words its predecessor left behind.
                    const Bn expected = gf2mMul(a, b, f);
                    for (const MulPath &path : mulPaths(w))
                        EXPECT_EQ(block.run(path.mul, a, b), expected)
                            << path.name << ": a = " << a.hex() << ", b = " << b.hex();
                }
            }
        }
    }
}

// One factor has bit m set and so is not reduced. The two kernels are compared with each other
// instead of with the oracle, which makes them agree word for word on such input.
TEST(GF2nMulKernel, CarrylessPathMatchesPortableOnUnreducedOperands) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (unsigned int w : kLengths) {
        // With m = 64 * w - 2 the word count is still w, and bit m is bit 62 of the top word.
        const int m = static_cast<int>(64 * w) - 2;  // the top word has room above bit m
        LaGF2nMulKernel clmul = laGF2nClmulMul(w);
        // The skip returns from the test body, so no further length is tried.
        if (clmul == nullptr) GTEST_SKIP() << "no carry-less multiply on this processor";
        for (const Bn &f : polynomialsFor(m, rng)) {
            SCOPED_TRACE("w = " + std::to_string(w) + ", " + describe(f));
            MulBlock block(f);
            for (int i = 0; i < 4; ++i) {
                const Bn a = gf2mAdd(Bn::powerOfTwo(m), gf2mRandomElement(rng, m));
                const Bn b = gf2mRandomElement(rng, m);
                EXPECT_EQ(block.run(clmul, a, b), block.run(laGF2nPortableKernels(w).mul, a, b));
                // The factors are also exchanged, because the unreduced one may stand in either
                // place and the kernel need not treat both alike.
                EXPECT_EQ(block.run(clmul, b, a), block.run(laGF2nPortableKernels(w).mul, b, a));
            }
        }
    }
}

TEST(GF2nInvKernel, InvertsModuloIrreduciblePolynomials) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    std::vector<Bn> fields;
    for (const auto &list : {orvalis::test::standardFields(), orvalis::test::otherIrreducibleFields()})
        for (const auto &field : list) fields.push_back(field.poly());
    fields.push_back(orvalis::test::gf2mRandomIrreducible(rng, 2));
    fields.push_back(orvalis::test::gf2mRandomIrreducible(rng, 61));
    for (const Bn &f : fields) {
        SCOPED_TRACE(describe(f));
        // The dereference of the oracle's inverse below relies on this: modulo an irreducible f
        // each non-zero element has one.
        ASSERT_TRUE(gf2mIsIrreducible(f));
        InvBlock block(f);
        std::vector<Bn> cases = {Bn(1), Bn(2), Bn::powerOfTwo(block.m) - Bn(1)};
        for (int i = 0; i < 6; ++i) cases.push_back(gf2mRandomElement(rng, block.m));
        for (const Bn &b : cases) {
            // A random element may be zero, which has no inverse.
            if (b.isZero()) continue;
            const Bn expected = *gf2mInv(b, f);
            for (const InvPath &path : invPaths(block.w)) {
                const std::optional<Bn> inverse = block.run(path.inv, b);
                ASSERT_TRUE(inverse.has_value()) << path.name << ": b = " << b.hex();
                // At most m bits means degree below m, so the inverse must come back fully
                // reduced.
                EXPECT_LE(inverse->bitLength(), block.m) << path.name << ": b = " << b.hex();
                EXPECT_EQ(gf2mMul(*inverse, b, f), Bn(1)) << path.name << ": b = " << b.hex();
                EXPECT_EQ(*inverse, expected) << path.name << ": b = " << b.hex();
            }
        }
        // 1/1 = 1 and 1/x = (f + 1)/x.
        for (const InvPath &path : invPaths(block.w)) {
            EXPECT_EQ(*block.run(path.inv, Bn(1)), Bn(1)) << path.name;
            // With f = x^2 + x + 1, or 7, f + 1 is 6 and the shift gives 3, that is x + 1; indeed
            // x * (x + 1) = x^2 + x = 1 modulo f.
            EXPECT_EQ(*block.run(path.inv, Bn(2)), gf2mAdd(f, Bn(1)) >> 1) << path.name;
        }
    }
}

// A random polynomial of exact degree d with a constant term.
Bn oddPolynomial(TestRandom &rng, int d) {
    Bn p = gf2mAdd(Bn::powerOfTwo(d), gf2mRandomElement(rng, d));
    return p.isOdd() ? p : gf2mAdd(p, Bn(1));
}

TEST(GF2nInvKernel, StopsAndReportsWhenThereIsNoInverse) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (unsigned int w : kLengths) {
        // The lower bound of 8 for one word makes m / 3 at least 2, so g is never constant and f
        // is truly reducible.
        const int m = static_cast<int>(rng.uniform(w == 1 ? 8 : 64 * (w - 1), 64 * w - 2));
        // A reducible f = g * h; elements sharing g fail, as do 0 and f itself.
        const int dg = m / 3;
        const Bn g = oddPolynomial(rng, dg);
        // The degrees add up to dg + (m - dg) = m, and two constant terms of 1 multiply to 1, so f
        // has exact degree m and a constant term.
        const Bn f = gf2mProduct(g, oddPolynomial(rng, m - dg));
        SCOPED_TRACE("w = " + std::to_string(w) + ", " + describe(f));
        InvBlock block(f);
        ASSERT_EQ(block.m, m);
        // The last product may be zero if the random factor is, which is still an element without
        // inverse.
        for (const Bn &b : {Bn(0), f, g, gf2mProduct(g, gf2mRandomElement(rng, m - dg))})
            for (const InvPath &path : invPaths(w))
                EXPECT_FALSE(block.run(path.inv, b).has_value()) << path.name << ": b = " << b.hex();
        // Elements coprime to f are still inverted.
        for (int i = 0; i < 6; ++i) {
            const Bn b = gf2mRandomElement(rng, m);
            // A random b may happen to share a factor with f. Comparing the optionals covers this
            // too: the kernels must then report no inverse, as the oracle does.
            const std::optional<Bn> expected = b.isZero() ? std::nullopt : gf2mInv(b, f);
            for (const InvPath &path : invPaths(w))
                EXPECT_EQ(block.run(path.inv, b), expected) << path.name << ": b = " << b.hex();
        }
        // Without a constant term x has no inverse modulo f: every element is refused.
        InvBlock even(gf2mAdd(f, Bn(1)));
        // This refusal is the kernels' own rule and not algebra: 1 is its own inverse modulo f,
        // yet it is refused as well.
        for (const Bn &b : {Bn(1), Bn(3), gf2mRandomElement(rng, m)})
            for (const InvPath &path : invPaths(w))
                EXPECT_FALSE(even.run(path.inv, b).has_value()) << path.name << ": b = " << b.hex();
    }
}

TEST(GF2nAddKernel, FixedAndGenericMembersAddEveryWord) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (unsigned int w : kLengths) {
        // Degree bound 64 * w fills the elements up to the top bit of the last word, with no field
        // polynomial involved.
        const Bn a = gf2mRandomElement(rng, static_cast<int>(64 * w));
        const Bn b = gf2mRandomElement(rng, static_cast<int>(64 * w));
        for (LaGF2nAddKernel add : {laGF2nPortableKernels(w).add, addGF2nWords}) {
            // The destination has one word more than the length passed to the kernel, as a guard
            // against writing too far.
            std::vector<LaWord> dst = wordsOf(a, w + 1);
            dst[w] = 0x1234;  // past the element: untouched
            const std::vector<LaWord> src = wordsOf(b, w);
            add(dst.data(), src.data(), w);
            EXPECT_EQ(bnOfWords(dst.data(), w), gf2mAdd(a, b)) << "w = " << w;
            EXPECT_EQ(dst[w], 0x1234u);
        }
    }
}

}  // namespace
