// Moduli: the reduction kind and kernels each option value gives, the
// Montgomery kernels against OpenSSL's BIGNUM, the special primes, and the
// factorisation and CRT data through copies and assignments.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/modkernels.h"
#include "laalgebra/lanumbers/wordsmul.h"
#include "lan_testing.h"
#include "testsupport/exception_text.h"
#include "zn_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::isSiteText;
using orvalis::test::modInverse;
using orvalis::test::randomOdd;
using orvalis::test::specialPrimes;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toBn;
using orvalis::test::toLaN;
using orvalis::test::wordLengths;
using orvalis::test::wordsOf;

// The table in ReductionKindByOption expects this value to be recognised as a special prime of 256
// bits, but just for the options that have bit 5 set.
const char *const P256 = "115792089210356248762697446949407573530086143415290314195533631308867097853951";

// With R = 2^(64 * words), this is R^k, so rPower(4, 1) is 2^256. The product of the two arguments
// is what counts: rPower(1, words - 1) and rPower(words - 1, 1) both give 2^(64 * (words - 1)),
// the weight of the top word.
Bn rPower(int words, int k) { return Bn::powerOfTwo(64 * words * k); }

TEST(LaModulus, ReductionKindByOption) {
    // One row gives a modulus as text, the option passed to the constructor and the three values
    // read back. In the rows, bit 0 of the option reappears as property 1, bit 3 asks for
    // Montgomery reduction, bit 4 for the extended form and bit 5 for a search among the special
    // primes.
    struct Case {
        const char *n;
        int option;
        int kind;
        int specialBits;
        unsigned int properties;
    };
    // Montgomery reduction needs an odd modulus, so 0x10000 and 0 with bit 3 set end as the even
    // kind. Option 40 is 32 + 8: a recognised special prime takes classical reduction even though
    // bit 3 is set, while option 8 alone leaves the same prime to Montgomery with 0 special bits.
    // Bit 5 does nothing for 0x10001, which is not recognised.
    const Case cases[] = {
        {"0", 0, LA_REDUCTION_CLASSICAL, 0, 0},
        {"0x10001", 0, LA_REDUCTION_CLASSICAL, 0, 0},
        {"0x10001", 1, LA_REDUCTION_CLASSICAL, 0, 1},
        {"0x10001", 8, LA_REDUCTION_MONTGOMERY, 0, 0},
        {"0x10001", 9, LA_REDUCTION_MONTGOMERY, 0, 1},
        {"0x10001", 16, LA_REDUCTION_MONTGOMERY_EXT, 0, 0},
        {"0x10001", 24, LA_REDUCTION_MONTGOMERY, 0, 0},  // bit 3 wins over bit 4
        {"0x10001", 32, LA_REDUCTION_CLASSICAL, 0, 0},
        {"0x10001", 2 | 4 | 64, LA_REDUCTION_CLASSICAL, 0, 0},  // other bits are ignored
        {"1", 8, LA_REDUCTION_MONTGOMERY, 0, 0},
        {"0x10000", 8, LA_REDUCTION_EVEN, 0, 0},
        {"0x10000", 16, LA_REDUCTION_EVEN, 0, 0},
        {"0", 8, LA_REDUCTION_EVEN, 0, 0},
        {P256, 40, LA_REDUCTION_CLASSICAL, 256, 0},
        {P256, 41, LA_REDUCTION_CLASSICAL, 256, 1},
        {P256, 8, LA_REDUCTION_MONTGOMERY, 0, 0},
        {P256, 32, LA_REDUCTION_CLASSICAL, 256, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.n) + " option " + std::to_string(c.option));
        const LaModulus m(c.n, c.option);
        EXPECT_EQ(m.getReductionKind(), c.kind);
        EXPECT_EQ(m.getSpecialPrimeBits(), c.specialBits);
        EXPECT_EQ(m.getProperties(), c.properties);
        // Construction alone gives neither a factorisation nor CRT moduli; these come from
        // setFactor and setCrt.
        EXPECT_EQ(m.getFactorCount(), 0u);
        EXPECT_EQ(m.getCrtP(), nullptr);
    }
    const LaModulus zero;
    EXPECT_EQ(zero.getReductionKind(), LA_REDUCTION_CLASSICAL);
    EXPECT_TRUE(zero == 0u);
}

TEST(LaModulus, RecognisesEverySpecialPrime) {
    for (const Bn &p : specialPrimes()) {
        SCOPED_TRACE(p.bitLength());
        // Option 41 is 32 + 8 + 1, so both the special prime search and Montgomery are on offer
        // and the search must win.
        EXPECT_EQ(LaModulus(toLaN(p), 41).getSpecialPrimeBits(), p.bitLength());
        EXPECT_EQ(LaModulus(toLaN(p), 41).getReductionKind(), LA_REDUCTION_CLASSICAL);
        // Option 9 is 8 + 1: without bit 5 the prime must not be looked up at all.
        EXPECT_EQ(LaModulus(toLaN(p), 9).getSpecialPrimeBits(), 0);
        // p + 2 is still odd but no longer matches, so the lookup must compare the whole value and
        // not just its length. The modulus then falls back to Montgomery through bit 3.
        EXPECT_EQ(LaModulus(toLaN(p + Bn(2)), 41).getSpecialPrimeBits(), 0);
        EXPECT_EQ(LaModulus(toLaN(p + Bn(2)), 41).getReductionKind(), LA_REDUCTION_MONTGOMERY);
    }
}

TEST(LaModulus, SpecialPrimeKernelsAgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const Bn &prime : specialPrimes()) {
        SCOPED_TRACE(prime.bitLength());
        const std::vector<LaWord> p = wordsOf(prime);
        const LaWordLen len = static_cast<LaWordLen>(p.size());
        LaSpecialPrime found{};
        // The lookup works on bare words and fills in the bit length together with the mul and sqr
        // kernels used below. ASSERT stops the test on failure, because the kernel pointers would
        // not be usable.
        ASSERT_TRUE(laFindSpecialPrime(p.data(), len, &found));
        EXPECT_EQ(found.bits, prime.bitLength());
        for (int k = 0; k < 50; ++k) {
            // The first round takes p - 1 for both operands, the largest residues, whose product
            // is 1 mod p. Later rounds are random.
            const Bn a = k == 0 ? prime - Bn(1) : Bn::randomBelow(rng, prime);
            const Bn b = k == 0 ? prime - Bn(1) : Bn::randomBelow(rng, prime);
            // Padding to len matters: a small residue has fewer significant words, and the kernels
            // get no operand length, so they rely on full-length arrays.
            const std::vector<LaWord> aw = wordsOf(a, len), bw = wordsOf(b, len);
            // The output array has room for the double-length product, but the result is just its
            // low len words. It is compared without reducing it first, so a kernel that stopped at
            // a value of p or more would fail.
            std::vector<LaWord> t(2 * len);
            found.mul(t.data(), aw.data(), bw.data());
            EXPECT_EQ(bnOfWords(t.data(), len), a * b % prime);
            found.sqr(t.data(), aw.data());
            EXPECT_EQ(bnOfWords(t.data(), len), a * a % prime);
        }
    }
}

TEST(LaModulus, NPrimeInvertsTheLowWord) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The value wanted is -1/n0 mod 2^64. For n0 = 1 that is -1, a word of all ones.
    EXPECT_EQ(laMontgomeryNPrime(1), ~LaWord{0});
    for (int k = 0; k < 1000; ++k) {
        LaWord n0 = 0;
        for (const auto o : rng.bytes(8)) n0 = (n0 << 8) | o;
        // An even word has no inverse mod 2^64, so the low bit is forced on.
        n0 |= 1;
        // The product wraps mod 2^64 and must be -1. For example, n0 = 3 gives 0x5555555555555555,
        // and three times that is all ones. This is what lets a Montgomery step add a multiple of
        // n that clears the lowest word.
        EXPECT_EQ(laMontgomeryNPrime(n0) * n0, ~LaWord{0}) << n0;
    }
    const LaModulus m("0x10001", 8);
    EXPECT_EQ(m.getNPrime() * 0x10001u, ~LaWord{0});
}

// Shapes of odd moduli of `words` words: random, sparse (middle words zero),
// all ones, and a top word of 1.
std::vector<Bn> moduliOf(TestRandom &rng, int words) {
    // Each shape is odd and fills exactly `words` words, which the callers need: they derive R
    // from `words` and pass it as the kernel length. The shapes with special upper words need room
    // for them, so one-word moduli get just the first three.
    const int bits = 64 * words;
    std::vector<Bn> out = {randomOdd(rng, bits), randomOdd(rng, bits), Bn::powerOfTwo(bits) - Bn(1)};
    if (words >= 2) out.push_back(Bn::powerOfTwo(bits - 64) + Bn(0xffffffffffffffc5u));
    if (words >= 3) {
        // The top part starts at 1, so the top word cannot vanish and shorten the modulus. The low
        // part is 2x + 1, hence odd, and fits well inside one word, which leaves the words between
        // at zero.
        Bn sparse = (Bn(rng.uniform(1, 1u << 30)) << (bits - 64)) + Bn(2 * rng.uniform(0, 1u << 30) + 1);
        out.push_back(sparse);
        out.push_back(Bn::powerOfTwo(bits - 1) + Bn(1));
    }
    return out;
}

TEST(LaModulus, MontgomeryKernelsAgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int words : wordLengths()) {
        for (const Bn &n : moduliOf(rng, words)) {
            SCOPED_TRACE(std::to_string(words) + " words, n = " + n.hex());
            const LaModulus m(toLaN(n), 8);
            ASSERT_EQ(m.getReductionKind(), LA_REDUCTION_MONTGOMERY);
            ASSERT_EQ(m.getWordLen(), static_cast<LaWordLen>(words));
            // The kernels return a * b / R mod n, so the oracle needs the inverse of R. R is
            // larger than n and is reduced first. For a modulus of all ones, R mod n is 1, so the
            // inverse is 1 as well and the kernel result equals the plain product mod n.
            const Bn rInv = modInverse(rPower(words, 1) % n, n);
            // t is twice the operand length because the kernels use the upper half as working
            // space; the result is read from the low half. fromMontgomery gets an array of the
            // plain length.
            std::vector<LaWord> t(2 * words), out(words);
            for (int k = 0; k < 12; ++k) {
                const Bn a = k == 0 ? n - Bn(1) : Bn::randomBelow(rng, n);
                const Bn b = k == 0 ? n - Bn(1) : Bn::randomBelow(rng, n);
                const std::vector<LaWord> aw = wordsOf(a, words), bw = wordsOf(b, words);
                m.getMontMul()(t.data(), aw.data(), bw.data(), m.getWords(), m.getNPrime(), words);
                EXPECT_EQ(bnOfWords(t.data(), words), a * b * rInv % n);
                m.getMontSqr()(t.data(), aw.data(), m.getWords(), m.getNPrime(), words);
                EXPECT_EQ(bnOfWords(t.data(), words), a * a * rInv % n);
                // Leaving Montgomery form multiplies by 1/R once, which is the same as a
                // Montgomery product with 1.
                fromMontgomery(out.data(), aw.data(), m.getWords(), words);
                EXPECT_EQ(bnOfWords(out.data(), words), a * rInv % n);
            }
        }
    }
}

// The lengths whose kernels run in blocks of eight rows (the RSA moduli and
// their factors), on operands that stress the carry chains and the final
// subtraction: 0, 1, m - 1, m - 2, values whose top word is 0 or 1 (a
// full-length residue must not take another path), runs of all-ones words,
// and a chain of squares as an exponentiation runs it, each result the
// next operand. Moduli with the top bit set, a top word of 1, and all ones.
TEST(LaModulus, TiledKernelsAgreeOnCarryAndEdgeOperands) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int words : {16, 24, 32, 40, 48, 56, 64}) {
        const int bits = 64 * words;
        const Bn topBit = Bn::powerOfTwo(bits - 1) + Bn(2 * rng.uniform(0, 1u << 30) + 1);
        // The top word is 1 and the words between are zero, so many random looking operands with a
        // larger top word exceed this n.
        const Bn smallTop = Bn::powerOfTwo(bits - 64) + Bn(0xffffffffffffffc5u);
        for (const Bn &n : {randomOdd(rng, bits), topBit, smallTop, Bn::powerOfTwo(bits) - Bn(1)}) {
            SCOPED_TRACE(std::to_string(words) + " words, n = " + n.hex());
            const LaModulus m(toLaN(n), 8);
            const Bn rInv = modInverse(rPower(words, 1) % n, n);
            // Ones in all words but the top one, which is 0. Adding 2^(64 * (words - 1)) in the
            // next statement sets the top word to 1 and keeps the ones below: for 16 words, 2^960
            // - 1 becomes 2^961 - 1.
            const Bn allOnesLow = Bn::powerOfTwo(64 * (words - 1)) - Bn(1);
            std::vector<Bn> operands = {Bn(), Bn(1), n - Bn(1), n - Bn(2), allOnesLow, allOnesLow + rPower(1, words - 1),
                                        Bn::randomBelow(rng, rPower(words - 1, 1))};
            std::vector<LaWord> alternating(words);
            // The lengths in this test are even, so the pattern ends with a zero top word.
            for (int i = 0; i < words; ++i) alternating[i] = i % 2 == 0 ? ~LaWord{0} : 0;
            operands.push_back(bnOfWords(alternating.data(), alternating.size()) % n);
            std::vector<LaWord> t(2 * words);
            for (const Bn &operand : operands) {
                // The list is shared by all four moduli and some entries can exceed n. With the
                // top word 1 modulus of 16 words, 2^961 - 1 is larger than n, so it is reduced to
                // meet the kernels' bound.
                const Bn a = operand % n;
                const std::vector<LaWord> aw = wordsOf(a, words);
                m.getMontSqr()(t.data(), aw.data(), m.getWords(), m.getNPrime(), words);
                EXPECT_EQ(bnOfWords(t.data(), words), a * a * rInv % n) << a.hex();
                // The last partner is a itself, which makes the multiplication kernel compute the
                // same square that the squaring kernel has just been checked on.
                for (const Bn &b : {n - Bn(1), allOnesLow % n, a}) {
                    const std::vector<LaWord> bw = wordsOf(b, words);
                    m.getMontMul()(t.data(), aw.data(), bw.data(), m.getWords(), m.getNPrime(), words);
                    EXPECT_EQ(bnOfWords(t.data(), words), a * b * rInv % n) << a.hex() << " * " << b.hex();
                }
            }
            Bn expected = Bn::randomBelow(rng, n);
            std::vector<LaWord> x = wordsOf(expected, words);
            for (int step = 0; step < 40; ++step) {
                m.getMontSqr()(t.data(), x.data(), m.getWords(), m.getNPrime(), words);
                // The result is copied out of t before the next square, so input and output stay
                // separate arrays. A square that came out unreduced or with a wrong word would be
                // carried into the following steps, which is why one comparison after the chain is
                // enough.
                std::copy(t.begin(), t.begin() + words, x.begin());
                expected = expected * expected * rInv % n;
            }
            EXPECT_EQ(bnOfWords(x.data(), words), expected);
        }
    }
}

TEST(LaModulus, KernelChoiceFollowsLengthAndShape) {
    // The two moduli differ in the middle word alone, 5 against 0. Since the kernels must differ
    // too, the choice depends on zero words inside the modulus and not just on its length.
    const LaWord dense3[3] = {0xfffffffffffffff1u, 5, 0x8000000000000000u};
    const LaWord sparse3[3] = {0xfffffffffffffff1u, 0, 0x8000000000000000u};
    const LaModulus dense(LaN(dense3, 3), 8), sparse(LaN(sparse3, 3), 8);
    EXPECT_NE(dense.getMontMul(), sparse.getMontMul());
    EXPECT_NE(dense.getMontSqr(), sparse.getMontSqr());
    EXPECT_NE(dense.getMontMul(), &laMontMulCios);
    EXPECT_NE(sparse.getMontMul(), &laMontMulCios);
    // One and two words have no kernels of their own. The second value is two words, both 1.
    for (const char *generic : {"1", "18446744073709551617" /* 2^64 + 1 */}) {
        const LaModulus m(generic, 8);
        EXPECT_EQ(m.getMontMul(), &laMontMulCios) << generic;
        EXPECT_EQ(m.getMontSqr(), &laMontSqrGeneric) << generic;
    }
    // Every fixed length has kernels of its own; without MULX/ADX, the RSA
    // lengths take their unrolled columns straight.
    for (LaWordLen len : {3u, 4u, 5u, 6u, 7u, 8u, 12u, 16u, 24u, 32u, 48u, 64u}) {
        // The repeated word is odd, so Montgomery applies, and nonzero, so the modulus does not
        // count as sparse.
        std::vector<LaWord> w(len, 0x1234567890abcdefu);
        const LaModulus m(LaN(w.data(), len), 8);
        EXPECT_NE(m.getMontMul(), &laMontMulCios) << len;
        EXPECT_NE(m.getMontSqr(), &laMontSqrGeneric) << len;
        // With MULX/ADX rows in use, the test requires just that the kernel is not the generic
        // one; the exact function is pinned down where those rows are absent.
        if (len >= 16 && !lakernels::adxRows()) {
            EXPECT_EQ(m.getMontMul(), lakernels::montColumnsOfFullModulus(len).mulKernel) << len;
            EXPECT_EQ(m.getMontSqr(), lakernels::montColumnsOfFullModulus(len).sqrKernel) << len;
        }
    }
}

// n = 1: R mod 1 = 0 and every product is 0.
TEST(LaModulus, ModulusOne) {
    const LaModulus one("1", 8);
    EXPECT_EQ(one.getNPrime(), ~LaWord{0});
    const LaWord a = 0, b = 0;
    // Starting from 7 shows that the kernel really writes its result. The array has two words,
    // twice the operand length.
    LaWord t[2] = {7, 7};
    one.getMontMul()(t, &a, &b, one.getWords(), one.getNPrime(), 1);
    EXPECT_EQ(t[0], 0u);
}

TEST(LaModulus, LazyKernelsStayBelowTwiceTheModulus) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int words : wordLengths()) {
        // The extra zero word makes R = 2^(64 * (words + 1)), far above 4n. For a, b < 2n the
        // reduced value is below (4n^2 + R * n) / R = n * (1 + 4n / R), which is less than 2n. No
        // final subtraction is needed, and a result can serve as the next operand.
        const int ext = words + 1;
        for (const Bn &n : moduliOf(rng, words)) {
            SCOPED_TRACE(std::to_string(words) + " words, n = " + n.hex());
            const std::vector<LaWord> nw = wordsOf(n, ext);
            const LaWord nPrime = laMontgomeryNPrime(nw[0]);
            // R belongs to the extended length here. Using `words` instead of ext would be wrong
            // by a factor of 2^64 mod n.
            const Bn rInv = modInverse(rPower(ext, 1) % n, n);
            std::vector<LaWord> t(2 * ext);
            for (int k = 0; k < 8; ++k) {
                const Bn twoN = n + n;
                // The bound for lazy operands is 2n, so the extreme case is 2n - 1 and not n - 1.
                const Bn a = k == 0 ? twoN - Bn(1) : Bn::randomBelow(rng, twoN);
                const Bn b = k == 0 ? twoN - Bn(1) : Bn::randomBelow(rng, twoN);
                const std::vector<LaWord> aw = wordsOf(a, ext), bw = wordsOf(b, ext);
                laMontMulCiosLazy(t.data(), aw.data(), bw.data(), nw.data(), nPrime, ext);
                Bn r = bnOfWords(t.data(), ext);
                EXPECT_LT(r, twoN);
                // A lazy result may be r or r + n, so the value is checked mod n and its range
                // separately.
                EXPECT_EQ(r % n, a * b * rInv % n);
                laMontSqrLazy(t.data(), aw.data(), nw.data(), nPrime, ext);
                r = bnOfWords(t.data(), ext);
                EXPECT_LT(r, twoN);
                EXPECT_EQ(r % n, a * a * rInv % n);
            }
        }
    }
}

// A modulus of len words for case k, full or (odd k, len >= 2) extended by a
// zero word, all ones for k < 4; operands below the bound (n, or 2n when
// extended), both the bound less one for k < 2.
struct RowsCase {
    bool extended;
    Bn n, a, b;
    std::vector<LaWord> nw, aw, bw;
    LaWord nPrime;

    // A one-word case is never extended, since no word would be left for the modulus itself.
    RowsCase(TestRandom &rng, LaWordLen len, int k) : extended(len >= 2 && k % 2 == 1) {
        // An extended modulus gets one word less of value; wordsOf then pads it back to len, which
        // creates the zero top word. For len = 4 and k = 1, n is 2^192 - 1 and both operands are
        // 2n - 1 = 2^193 - 3, so they reach into that top word with a 1.
        const int bits = 64 * static_cast<int>(extended ? len - 1 : len);
        n = k < 4 ? Bn::powerOfTwo(bits) - Bn(1) : randomOdd(rng, bits);
        const Bn bound = extended ? n + n : n;
        a = k < 2 ? bound - Bn(1) : Bn::randomBelow(rng, bound);
        b = k < 2 ? bound - Bn(1) : Bn::randomBelow(rng, bound);
        nw = wordsOf(n, len);
        aw = wordsOf(a, len);
        bw = wordsOf(b, len);
        nPrime = laMontgomeryNPrime(nw[0]);
    }
};

// The CIOS rows through the portable row, the MULX/ADX row and the fused
// MULX/ADCX/ADOX rows (unrolled at 16, 24, 32, 48 and 64 words and at those
// lengths plus a zero top word) give the same words and carry: moduli full
// and extended by a zero word (operands below 2n), operands up to all ones.
TEST(LaModulus, CiosRowsAgreeOnEveryProcessorPath) {
    // The second and third variants execute BMI2 and ADX instructions, which fault on a processor
    // without them.
    if (!lawords::adxAvailable()) GTEST_SKIP() << "no BMI2 and ADX";
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (LaWordLen len = 1; len <= 70; ++len) {
        for (int k = 0; k < 12; ++k) {
            const RowsCase c(rng, len, k);
            const LaWord *a = c.aw.data(), *b = c.bw.data(), *nw = c.nw.data();
            // Different fill values make a word that one variant forgets to write show up as a
            // mismatch.
            std::vector<LaWord> t1(2 * len, 1), t2(2 * len, 2), t3(2 * len, 3);
            // The rows stop before any final subtraction and return the carry above the len result
            // words. Comparing the carries is therefore needed: equal words with different carries
            // would be different values.
            const LaWord c1 = laCiosRows(lawords::mulAddRowPortable, t1.data(), a, b, nw, c.nPrime, len);
            const LaWord c2 = laCiosRows(lawords::mulAddRowAdx, t2.data(), a, b, nw, c.nPrime, len);
            const LaWord c3 = lakernels::ciosRowsAdx(t3.data(), a, b, nw, c.nPrime, len);
            // The upper halves are working space and may differ between variants, so they stay out
            // of the comparison.
            const std::vector<LaWord> r1(t1.begin(), t1.begin() + len);
            EXPECT_EQ(c1, c2) << len;
            EXPECT_EQ(c1, c3) << len;
            EXPECT_EQ(r1, std::vector<LaWord>(t2.begin(), t2.begin() + len)) << len;
            EXPECT_EQ(r1, std::vector<LaWord>(t3.begin(), t3.begin() + len)) << len << (c.extended ? " extended" : "");
        }
    }
}

// The product and square by columns (the rows of processors without
// MULX/ADX) against the portable CIOS rows word for word with the carry, and
// against OpenSSL, on the cases above.
TEST(LaModulus, ColumnsAgreeWithRowsAndOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (LaWordLen len = 1; len <= 70; ++len) {
        const Bn r = Bn::powerOfTwo(64 * static_cast<int>(len));
        for (int k = 0; k < 8; ++k) {
            const RowsCase c(rng, len, k);
            const Bn rInv = modInverse(r % c.n, c.n);
            // Squaring is checked as a product whose second operand is a: y supplies the words for
            // the reference rows, yValue the same number for the oracle, and `columns` runs the
            // kernel under test on the array it is given.
            const auto expectColumns = [&](const std::vector<LaWord> &y, const Bn &yValue, auto columns) {
                std::vector<LaWord> rows(2 * len, 1), cols(2 * len, 2);
                const LaWord rowCarry = laCiosRows(lawords::mulAddRowPortable, rows.data(), c.aw.data(), y.data(),
                                                   c.nw.data(), c.nPrime, len);
                const LaWord colCarry = columns(cols.data());
                EXPECT_EQ(rowCarry, colCarry) << len;
                // Cutting both arrays to len drops the working space, so that the vectors can be
                // compared whole.
                rows.resize(len);
                cols.resize(len);
                EXPECT_EQ(rows, cols) << len << (c.extended ? " extended" : "");
                // The carry has weight R = 2^(64 * len), so it is added back before comparing.
                // Both sides are then taken mod n, because without the final subtraction the value
                // may still be n or more.
                const Bn value = bnOfWords(cols.data(), len) + r * Bn(colCarry);
                EXPECT_EQ(value % c.n, c.a * yValue * rInv % c.n) << len;
            };
            expectColumns(c.bw, c.b, [&](LaWord *t) {
                return lakernels::montMulColumns(t, c.aw.data(), c.bw.data(), c.nw.data(), c.nPrime, len);
            });
            expectColumns(c.aw, c.a, [&](LaWord *t) {
                return lakernels::montSqrColumns(t, c.aw.data(), c.nw.data(), c.nPrime, len);
            });
        }
    }
}

// Factors of the RSA halves' lengths (and of 6144- and 8192-bit moduli)
// take the full form on every tier (the MULX/ADX kernels, or the unrolled
// columns without them); others the lazy one. So does n itself: full from
// 32 to 64 words (2048 to 4096 bits), lazy at 8.
TEST(LaModulus, CrtFactorFormFollowsTheKernels) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int words : {4, 16, 24, 32, 48, 64}) {
        // Odd factors are enough here. They need not be prime, and the coefficient 1 below need
        // not be the inverse of q, because the test reads the chosen forms and computes nothing
        // with them.
        const Bn p = randomOdd(rng, 64 * words), q = randomOdd(rng, 64 * words);
        LaModulus m(toLaN(p * q), 8);
        m.setCrt(LaModulus(toLaN(p), 9), LaModulus(toLaN(q), 9), toLaN(Bn(1)));
        // p divides n, so the CRT data must have been accepted; the lines below dereference it.
        ASSERT_NE(m.getCrtP(), nullptr);
        const int expected = words == 4 ? LA_REDUCTION_MONTGOMERY_EXT : LA_REDUCTION_MONTGOMERY;
        EXPECT_EQ(m.getCrtP()->getReductionKind(), expected) << words;
        EXPECT_EQ(m.getCrtQ()->getReductionKind(), expected) << words;
        // n has twice as many words as its factors. Factors of 4, 16, 24 and 32 words give n of 8,
        // 32, 48 and 64 words, where n and its factors share the expected form. The larger n, of
        // 96 and 128 words, are left unchecked.
        if (words <= 32) EXPECT_EQ(m.getReductionKind(), expected) << words;
    }
}

TEST(LaModulus, SetFactor) {
    LaModulus m("15", 9);
    // 15 mod 4 is 3, so 4 is no divisor and the call changes nothing.
    m.setFactor(LaN("4"));
    EXPECT_EQ(m.getFactorCount(), 0u);
    EXPECT_EQ(m.getProperties(), 1u);
    m.setFactor(LaN("3"));
    ASSERT_EQ(m.getFactorCount(), 2u);
    // The factorisation adds bits 1 and 2 to the property 1 that came from option 9: 1 + 2 + 4 =
    // 7. The second factor is the quotient 15 / 3.
    EXPECT_EQ(m.getProperties(), 7u);
    EXPECT_TRUE(m.getFactor(0) == 3u);
    EXPECT_TRUE(m.getFactor(1) == 5u);
    EXPECT_EQ(m.getExponent(0), 1);
    EXPECT_EQ(m.getExponent(1), 1);
    m.setFactor(LaN("5"));  // replaces the earlier factorisation
    EXPECT_TRUE(m.getFactor(0) == 5u);
    EXPECT_TRUE(m.getFactor(1) == 3u);
    // init recomputes the properties from its own option. Option 8 lacks bit 0, so that property
    // goes along with the factorisation.
    m.init(8);
    EXPECT_EQ(m.getFactorCount(), 0u);
    EXPECT_EQ(m.getProperties(), 0u);

    // The divisibility test divides by the argument, so a zero factor raises the exception of the
    // LaN remainder operator, whose signature and source file appear in the text.
    const std::string text = thrownText<LaDivByZeroException>([&] { m.setFactor(LaN()); });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaDivByZeroException", "Division by zero.",
                           "LaN& LaN::operator %=(const LaN &n)", "libalispp/laalgebra/lanumbers/n_mod.cpp"));
    // The exception leaves the modulus without a half-made factorisation.
    EXPECT_EQ(m.getFactorCount(), 0u);
}

struct RsaLike {
    // n = p * q, and qInv is the inverse of q mod p, the coefficient that setCrt takes with p
    // first and q second.
    Bn p, q, n, qInv;
};

RsaLike rsaLike(TestRandom &rng, int bits) {
    RsaLike k;
    k.p = orvalis::test::randomPrime(rng, bits / 2);
    // q is drawn again until it differs from p, because q = p would have no inverse mod p.
    do k.q = orvalis::test::randomPrime(rng, bits / 2);
    while (k.q == k.p);
    k.n = k.p * k.q;
    k.qInv = modInverse(k.q, k.p);
    return k;
}

TEST(LaModulus, SetCrt) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const RsaLike k = rsaLike(rng, 512);
    const LaModulus p(toLaN(k.p), 9), q(toLaN(k.q), 9);

    LaModulus m(toLaN(k.n), 8);
    // The coefficient belongs to the argument order: with q first it has to be the inverse of p
    // mod q.
    m.setCrt(q, p, toLaN(modInverse(k.p, k.q)));  // q first: also a divisor
    EXPECT_EQ(m.getProperties() & 14u, 14u);
    // A second call replaces the first one's data entirely, including the order of the factors.
    // Accepting CRT data sets property bits 1, 2 and 3, which sum to 14; bit 0 stays clear because
    // m was built with option 8.
    m.setCrt(p, q, toLaN(k.qInv));
    EXPECT_EQ(m.getReductionKind(), LA_REDUCTION_MONTGOMERY_EXT);
    EXPECT_EQ(m.getProperties(), 14u);
    ASSERT_EQ(m.getFactorCount(), 2u);
    EXPECT_EQ(toBn(m.getFactor(0)), k.p);
    EXPECT_EQ(toBn(m.getFactor(1)), k.q);
    ASSERT_NE(m.getCrtP(), nullptr);
    ASSERT_NE(m.getCrtQ(), nullptr);
    EXPECT_EQ(toBn(*m.getCrtP()), k.p);
    EXPECT_EQ(toBn(*m.getCrtQ()), k.q);
    // The arguments were built with option 9, yet the stored moduli have the extended form, so
    // setCrt picks the form itself and does not keep that of its arguments.
    EXPECT_EQ(m.getCrtP()->getReductionKind(), LA_REDUCTION_MONTGOMERY_EXT);
    EXPECT_EQ(m.getCrtQ()->getReductionKind(), LA_REDUCTION_MONTGOMERY_EXT);
    EXPECT_EQ(toBn(m.getCrtCoefficient()), k.qInv);

    // A p that does not divide n leaves kind-2 arithmetic without CRT data.
    LaModulus other(toLaN(k.n + Bn(2)), 8);
    // n + 2 leaves remainder 2 when divided by the odd prime p, so p is refused.
    other.setCrt(p, q, toLaN(k.qInv));
    EXPECT_EQ(other.getReductionKind(), LA_REDUCTION_MONTGOMERY_EXT);
    EXPECT_EQ(other.getProperties() & 14u, 0u);
    EXPECT_EQ(other.getCrtP(), nullptr);
    EXPECT_EQ(other.getCrtQ(), nullptr);
    EXPECT_EQ(other.getFactorCount(), 0u);

    // init drops the CRT data.
    m.init(8);
    EXPECT_EQ(m.getProperties(), 0u);
    EXPECT_EQ(m.getCrtP(), nullptr);
    EXPECT_EQ(m.getReductionKind(), LA_REDUCTION_MONTGOMERY);
}

// The address checks further down require two separate objects whenever CRT data is present,
// except for the null case, so this cannot be used to compare a modulus with itself.
void expectSameModulus(const LaModulus &a, const LaModulus &b) {
    EXPECT_EQ(toBn(a), toBn(b));
    EXPECT_EQ(a.getProperties(), b.getProperties());
    EXPECT_EQ(a.getFactorCount(), b.getFactorCount());
    EXPECT_EQ(a.getReductionKind(), b.getReductionKind());
    EXPECT_EQ(a.getNPrime(), b.getNPrime());
    EXPECT_EQ(a.getSpecialPrimeBits(), b.getSpecialPrimeBits());
    EXPECT_EQ(a.getMontMul(), b.getMontMul());
    // A count mismatch is reported above without ending the function, so the loop is bounded by
    // both counts to keep the index valid for either side.
    for (unsigned int i = 0; i < a.getFactorCount() && i < b.getFactorCount(); ++i) {
        EXPECT_EQ(toBn(a.getFactor(i)), toBn(b.getFactor(i)));
        EXPECT_EQ(a.getExponent(i), b.getExponent(i));
    }
    // If just one side had CRT moduli, the block below would follow a null pointer. ASSERT leaves
    // this helper only; the calling test goes on.
    ASSERT_EQ(a.getCrtP() == nullptr, b.getCrtP() == nullptr);
    if (a.getCrtP() != nullptr) {
        // Equal values at different addresses show that each modulus holds CRT moduli of its own.
        EXPECT_NE(a.getCrtP(), b.getCrtP());
        EXPECT_NE(a.getCrtQ(), b.getCrtQ());
        EXPECT_EQ(toBn(*a.getCrtP()), toBn(*b.getCrtP()));
        EXPECT_EQ(toBn(*a.getCrtQ()), toBn(*b.getCrtQ()));
        EXPECT_EQ(toBn(a.getCrtCoefficient()), toBn(b.getCrtCoefficient()));
    }
}

// A CRT residue computation that reads the CRT moduli.
Bn crtPower(const LaModulus &m, const Bn &x, const Bn &e) {
    // The residue is tied to m by address, so m has to stay alive while z is in use. This makes
    // the power a check that the CRT moduli behind m are still valid.
    LaZn z(toLaN(x), &m);
    z ^= toLaN(e);
    return toBn(z.asLaN());
}

TEST(LaModulus, CopiesAndAssignmentsAreDeep) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const RsaLike k = rsaLike(rng, 256);
    const LaModulus p(toLaN(k.p), 9), q(toLaN(k.q), 9);
    LaModulus m(toLaN(k.n), 8);
    m.setCrt(p, q, toLaN(k.qInv));
    const Bn x = Bn::randomBelow(rng, k.n), e = Bn::randomBits(rng, 200);
    // The reference value is computed from n alone, without p, q or the coefficient, so it does
    // not depend on the CRT data under test.
    const Bn expected = orvalis::test::modExp(x, e, k.n);

    {
        const LaModulus copy(m);
        expectSameModulus(copy, m);
        EXPECT_EQ(crtPower(copy, x, e), expected);
    }
    EXPECT_EQ(crtPower(m, x, e), expected);  // the copy's destruction left m intact

    {
        // The target starts with another value, other properties and a factor set on it, so that
        // anything the assignment fails to overwrite shows up in the comparison.
        auto assigned = std::make_unique<LaModulus>("0x10001", 41);
        assigned->setFactor(LaN("0x10001"));
        *assigned = m;
        expectSameModulus(*assigned, m);
        EXPECT_EQ(crtPower(*assigned, x, e), expected);
        *assigned = *assigned;
        // Self-assignment must not release the CRT moduli before reading them, or the power below
        // would work on freed data.
        expectSameModulus(*assigned, m);
        EXPECT_EQ(crtPower(*assigned, x, e), expected);

        // Without CRT data in the source the CRT moduli go and the coefficient stays.
        const LaModulus plain(LaN("0x10001"), 8);
        *assigned = plain;
        EXPECT_EQ(assigned->getCrtP(), nullptr);
        EXPECT_EQ(assigned->getCrtQ(), nullptr);
        EXPECT_EQ(assigned->getFactorCount(), 0u);
        EXPECT_EQ(assigned->getReductionKind(), LA_REDUCTION_MONTGOMERY);
        // The coefficient left behind belongs to the earlier modulus, so it has meaning only while
        // getCrtP is not null.
        EXPECT_EQ(toBn(assigned->getCrtCoefficient()), k.qInv);
        EXPECT_EQ(toBn(*assigned), Bn(0x10001));
    }
    // The assigned object is gone by now; had it shared CRT moduli with m, this power would read
    // released memory.
    EXPECT_EQ(crtPower(m, x, e), expected);
}

}  // namespace
