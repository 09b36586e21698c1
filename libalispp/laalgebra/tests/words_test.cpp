// The word-array layer: primitives, products, squares, additions, shifts and
// comparisons against OpenSSL's BIGNUM.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"
#include "lan_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::TestRandom;
using orvalis::test::wordsOf;

// All 64 bits set: adding 1 wraps to 0 with a carry, so words of this value make carries run as
// far as they can.
constexpr LaWord kMax = ~LaWord{0};
// Fills result buffers before a call. Where a buffer has one word more than the result, finding
// this value there afterwards shows that the routine stopped at its length.
constexpr LaWord kCanary = 0xC0FFEEC0FFEEC0FFu;

// Random words with all-ones and zero words mixed in on purpose. Uniform 64-bit words would
// practically never hold either, and those are the words that pass a carry on or swallow it.
std::vector<LaWord> randomWords(TestRandom &rng, std::size_t n) {
    std::vector<LaWord> w(n);
    for (LaWord &x : w) {
        switch (rng.uniform(0, 5)) {
            case 0: x = kMax; break;
            case 1: x = 0; break;
            default: {
                const orvalis::test::Bytes b = rng.bytes(8);
                // The first byte ends up at the top of the word. The vector starts zeroed, so
                // nothing else is mixed in.
                for (std::uint8_t o : b) x = (x << 8) | o;
            }
        }
    }
    return w;
}

// The part of x that fits in the given number of words, x mod 2^(64 * words). The shift test uses
// it to drop the bits that a left shift pushes out of the array.
Bn mask(const Bn &x, std::size_t words) { return x % Bn::powerOfTwo(static_cast<int>(words * LA_WORD_BITS)); }

TEST(WordPrimitives, CarriesAndProducts) {
    LaWord carry = 1;
    // The largest sum: 2 * (2^64 - 1) + 1 = 2^65 - 1, that is a word of all ones and a carry of 1.
    // A carry therefore never exceeds 1.
    EXPECT_EQ(addWordsCarry(kMax, kMax, &carry), kMax);
    EXPECT_EQ(carry, 1u);
    carry = 0;
    EXPECT_EQ(addWordsCarry(kMax, 1, &carry), 0u);
    EXPECT_EQ(carry, 1u);
    carry = 0;
    EXPECT_EQ(addWordsCarry(3, 4, &carry), 7u);
    EXPECT_EQ(carry, 0u);

    LaWord borrow = 1;
    // 0 - (2^64 - 1) - 1 = -2^64, so the word is 0 and a borrow is still due. Subtrahend plus
    // borrow wraps to 0 here, so adding them first without watching for that would lose the
    // borrow.
    EXPECT_EQ(subWordsBorrow(0, kMax, &borrow), 0u);
    EXPECT_EQ(borrow, 1u);
    borrow = 1;
    EXPECT_EQ(subWordsBorrow(5, 3, &borrow), 1u);
    EXPECT_EQ(borrow, 0u);
    borrow = 0;
    // 3 - 5 = -2, stored as 2^64 - 2.
    EXPECT_EQ(subWordsBorrow(3, 5, &borrow), kMax - 1);
    EXPECT_EQ(borrow, 1u);

    LaWord hi = 0;
    // (2^64 - 1)^2 = 2^128 - 2^65 + 1: high word 2^64 - 2, low word 1.
    EXPECT_EQ(mulWord(kMax, kMax, &hi), 1u);
    EXPECT_EQ(hi, kMax - 1);
    carry = kMax;
    // Adding a full carry to the largest product gives (2^64 - 1) * 2^64: low word 0, high word
    // all ones.
    EXPECT_EQ(mulAddWord(kMax, kMax, &carry), 0u);
    EXPECT_EQ(carry, kMax);
    carry = kMax;
    // With a second full addend the total is exactly 2^128 - 1. Product, addend and carry thus
    // always fit in two words, which is why a multiply-add row needs only a one-word carry.
    EXPECT_EQ(mulAddAddWord(kMax, kMax, kMax, &carry), kMax);
    EXPECT_EQ(carry, kMax);

    LaWord rem = 0;
    // The dividend is passed low word first, then high word. Its high word is one below the
    // divisor, the largest for which the quotient still fits in one word: with B = 2^64, (B - 2) *
    // B + (B - 1) = (B - 1) * (B - 1) + (B - 2).
    EXPECT_EQ(divWord(kMax, kMax - 1, kMax, &rem), kMax);
    EXPECT_EQ(rem, kMax - 1);
    EXPECT_EQ(divWord(100, 0, 7, &rem), 14u);
    EXPECT_EQ(rem, 2u);
    // High word 1 and low word 0 make 2^64, and half of that is 2^63.
    EXPECT_EQ(divWord(0, 1, 2, &rem), LaWord{1} << 63);
    EXPECT_EQ(rem, 0u);
}

TEST(WordProducts, AgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 20; ++n) lengths.push_back(n);
    for (std::size_t n : {31, 32, 33, 40, 41, 48, 56, 57, 64, 65, 128}) lengths.push_back(n);
    for (std::size_t n : lengths) {
        // Equal lengths, a single-word second operand, and a second operand longer than the first,
        // so neither order of lengths is taken for granted.
        for (std::size_t other : {n, std::size_t{1}, n + 3}) {
            SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(other) + " words");
            for (int k = 0; k < 4; ++k) {
                std::vector<LaWord> a = randomWords(rng, n);
                std::vector<LaWord> b = randomWords(rng, other);
                // The first round takes the largest operands of these lengths; the other three are
                // random.
                if (k == 0) a.assign(n, kMax), b.assign(other, kMax);
                std::vector<LaWord> out(n + other + 1, kCanary);
                mulWords(out.data(), a.data(), static_cast<LaWordLen>(n), b.data(), static_cast<LaWordLen>(other));
                EXPECT_EQ(bnOfWords(out.data(), n + other), bnOfWords(a.data(), n) * bnOfWords(b.data(), other));
                EXPECT_EQ(out.back(), kCanary);

                std::vector<LaWord> sq(2 * n + 1, kCanary);
                sqrWords(sq.data(), a.data(), static_cast<LaWordLen>(n));
                EXPECT_EQ(bnOfWords(sq.data(), 2 * n), orvalis::test::sqr(bnOfWords(a.data(), n)));
                EXPECT_EQ(sq.back(), kCanary);

                std::vector<LaWord> byWord(n + 1, kCanary);
                const LaWord top = mulWordsByWord(byWord.data(), a.data(), b[0], static_cast<LaWordLen>(n));
                // The routine returns the highest word instead of storing it. Putting it in place
                // of the filler lets all n + 1 words be compared with the oracle as one number.
                byWord[n] = top;
                EXPECT_EQ(bnOfWords(byWord.data(), n + 1), bnOfWords(a.data(), n) * Bn(b[0]));
                std::vector<LaWord> inPlace = a;
                const LaWord topInPlace = mulWordsByWordInPlace(inPlace.data(), b[0], static_cast<LaWordLen>(n));
                EXPECT_EQ(topInPlace, top);
                EXPECT_EQ(std::vector<LaWord>(byWord.begin(), byWord.begin() + static_cast<long>(n)), inPlace);
            }
        }
    }
    // All-ones squares: 2^(128n) - 2^(64n+1) + 1.
    for (std::size_t n : {1, 3, 4, 9, 17}) {
        const std::vector<LaWord> ones(n, kMax);
        std::vector<LaWord> sq(2 * n);
        sqrWords(sq.data(), ones.data(), static_cast<LaWordLen>(n));
        const int bits = static_cast<int>(64 * n);
        EXPECT_EQ(bnOfWords(sq.data(), 2 * n), Bn::powerOfTwo(2 * bits) - Bn::powerOfTwo(bits + 1) + Bn(1));
    }
    std::vector<LaWord> empty(2, kCanary);
    // Zero words times zero words has a result of zero words, so nothing may be written and the
    // filler must survive.
    mulWords(empty.data(), nullptr, 0, empty.data(), 0);
    EXPECT_EQ(empty[0], kCanary);
    const LaWord one = 1;
    // One word times none still has a one-word result, which must be set to 0 and not left as it
    // was.
    mulWords(empty.data(), &one, 1, nullptr, 0);
    EXPECT_EQ(empty[0], 0u);
}

// The MULX/ADX rows give the same words as the portable rows.
TEST(WordProducts, RowRoutinesAgree) {
    // Calling the routines on a processor that lacks these instructions would stop the program
    // with an illegal instruction, so the check has to come before any call.
    if (!lawords::adxAvailable()) GTEST_SKIP() << "processor without BMI2 and ADX";
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n = 1; n <= 70; ++n) {
        for (int k = 0; k < 6; ++k) {
            // Odd rounds use equal lengths; even rounds draw the second length on its own, so
            // either operand may be the longer.
            const std::size_t nb = k % 2 ? n : rng.uniform(1, 70);
            const std::vector<LaWord> a = randomWords(rng, n);
            const std::vector<LaWord> b = randomWords(rng, nb);
            std::vector<LaWord> portable(n + nb), adx(n + nb);
            lawords::mulWordsWith(lawords::mulAddRowPortable, portable.data(), a.data(), static_cast<LaWordLen>(n),
                                  b.data(), static_cast<LaWordLen>(nb));
            lawords::mulWordsWith(lawords::mulAddRowAdx, adx.data(), a.data(), static_cast<LaWordLen>(n), b.data(),
                                  static_cast<LaWordLen>(nb));
            EXPECT_EQ(portable, adx);
            std::vector<LaWord> sqPortable(2 * n), sqAdx(2 * n);
            lawords::sqrWordsWith(lawords::mulAddRowPortable, sqPortable.data(), a.data(), static_cast<LaWordLen>(n));
            lawords::sqrWordsWith(lawords::mulAddRowAdx, sqAdx.data(), a.data(), static_cast<LaWordLen>(n));
            EXPECT_EQ(sqPortable, sqAdx);

            // A row adds to the words already present, so both routines start from the same random
            // contents, and both the returned carry and the updated words are compared.
            std::vector<LaWord> rowPortable = randomWords(rng, nb);
            std::vector<LaWord> rowAdx = rowPortable;
            const LaWord w = a[0];
            EXPECT_EQ(lawords::mulAddRowPortable(rowPortable.data(), b.data(), static_cast<LaWordLen>(nb), w),
                      lawords::mulAddRowAdx(rowAdx.data(), b.data(), static_cast<LaWordLen>(nb), w));
            EXPECT_EQ(rowPortable, rowAdx);
        }
    }
}

// Operands that push carries through every word: all ones, ones and zeros
// alternating, and (as values below twice a modulus extended by a zero word
// are) a top word of 0 or 1 over all-ones or random lower words; and 0 and 1.
std::vector<std::vector<LaWord>> boundaryOperands(TestRandom &rng, std::size_t n) {
    // Vectors start zeroed, so setting the lowest word alone gives the value 1 at every length.
    std::vector<LaWord> one(n);
    one[0] = 1;
    std::vector<std::vector<LaWord>> ops = {std::vector<LaWord>(n, kMax), randomWords(rng, n), std::vector<LaWord>(n),
                                            one};
    std::vector<LaWord> alternating(n);
    // All-ones words at the even positions, starting with the lowest. A single word is then the
    // same operand as all ones.
    for (std::size_t i = 0; i < n; ++i) alternating[i] = i % 2 ? 0 : kMax;
    ops.push_back(alternating);
    // Only the highest word is replaced, so at n = 1 nothing of the lower pattern is left and both
    // operands are just 0, 1 or 2.
    for (LaWord top : {LaWord{0}, LaWord{1}, LaWord{2}}) {
        std::vector<LaWord> ones(n, kMax), random = randomWords(rng, n);
        ones.back() = top;
        random.back() = top;
        ops.push_back(ones);
        ops.push_back(random);
    }
    return ops;
}

// The MULX/ADCX/ADOX square (unrolled at some lengths, at those plus one
// word whatever the top word, and over the tiles below the other lengths up
// to 71 words) and product give the portable words, nothing past the end.
TEST(WordProducts, AdxKernelsMatchPortable) {
    if (!lawords::adxAvailable()) GTEST_SKIP() << "processor without BMI2 and ADX";
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n = 1; n <= 72; ++n) {
        SCOPED_TRACE(std::to_string(n) + " words");
        const std::vector<std::vector<LaWord>> ops = boundaryOperands(rng, n);
        for (std::size_t i = 0; i < ops.size(); ++i) {
            const std::vector<LaWord> &a = ops[i];
            // Each buffer has one word more than the result, and the whole vectors are compared,
            // so a stray write past the end by one routine shows up as a difference.
            std::vector<LaWord> sqPortable(2 * n + 1, kCanary), sqAdx(2 * n + 1, kCanary);
            lawords::sqrWordsWith(lawords::mulAddRowPortable, sqPortable.data(), a.data(), static_cast<LaWordLen>(n));
            lawords::sqrWordsAdx(sqAdx.data(), a.data(), static_cast<LaWordLen>(n));
            EXPECT_EQ(sqPortable, sqAdx) << "operand " << i;
            // Every pair, so that each combination of top words meets.
            for (std::size_t j = 0; j < ops.size(); ++j) {
                const std::vector<LaWord> &b = ops[j];
                std::vector<LaWord> portable(2 * n + 1, kCanary), adx(2 * n + 1, kCanary);
                lawords::mulWordsWith(lawords::mulAddRowPortable, portable.data(), a.data(), static_cast<LaWordLen>(n),
                                      b.data(), static_cast<LaWordLen>(n));
                lawords::mulWordsAdx(adx.data(), a.data(), static_cast<LaWordLen>(n), b.data(), static_cast<LaWordLen>(n));
                EXPECT_EQ(portable, adx) << "operands " << i << ", " << j;
            }
        }
    }
}

TEST(WordSums, AgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n : {1, 2, 3, 5, 8, 17, 33}) {
        // At n = 1 both choices are equal, so that length goes through the equal-length routines
        // alone; the general ones are reached from n = 2 with a one-word operand.
        for (std::size_t nb : {std::size_t{1}, n}) {
            for (int k = 0; k < 20; ++k) {
                const std::vector<LaWord> a = randomWords(rng, n);
                const std::vector<LaWord> b = randomWords(rng, nb);
                const Bn x = bnOfWords(a.data(), n);
                const Bn y = bnOfWords(b.data(), nb);
                // Used as carry in for the sum and as borrow in for the difference, alternating
                // between 0 and 1.
                const LaWord carryIn = k % 2;
                const Bn full = x + y + Bn(carryIn);

                std::vector<LaWord> sum = a;
                LaWord carry = carryIn;
                const LaWord out = nb == n ? addWordsEq(sum.data(), b.data(), static_cast<LaWordLen>(n), &carry)
                                           : addWords(sum.data(), static_cast<LaWordLen>(n), b.data(),
                                                      static_cast<LaWordLen>(nb), &carry);
                EXPECT_EQ(out, carry);
                // The n words and the carry, weighted by 2^(64n), must make up the exact sum. For
                // one word, all ones + 0 + carry 1 leaves 0 in the word and a carry of 1, which
                // stands for 2^64.
                EXPECT_EQ(bnOfWords(sum.data(), n) + (Bn(carry) << static_cast<int>(64 * n)), full);

                std::vector<LaWord> diff = a;
                LaWord borrow = carryIn;
                const LaWord bout = nb == n ? subWordsEq(diff.data(), b.data(), static_cast<LaWordLen>(n), &borrow)
                                            : subWords(diff.data(), static_cast<LaWordLen>(n), b.data(),
                                                       static_cast<LaWordLen>(nb), &borrow);
                EXPECT_EQ(bout, borrow);
                const Bn sub = y + Bn(carryIn);
                EXPECT_EQ(borrow, x < sub ? 1u : 0u);
                // When the subtrahend with its borrow exceeds x, the words hold the difference
                // plus 2^(64n). For example 0 - 0 with a borrow of 1 gives all ones and a borrow
                // out.
                const Bn expected = x < sub ? x + Bn::powerOfTwo(static_cast<int>(64 * n)) - sub : x - sub;
                EXPECT_EQ(bnOfWords(diff.data(), n), expected);
            }
        }
    }
    LaWord ones[3] = {kMax, kMax, kMax};
    // The carry passes through all three words and is returned, leaving zero; the decrement then
    // borrows back through all of them.
    EXPECT_EQ(incWords(ones, 3), 1u);
    EXPECT_EQ(bnOfWords(ones, 3), Bn());
    decWords(ones, 3);
    EXPECT_EQ(ones[0], kMax);
    EXPECT_EQ(ones[2], kMax);
    LaWord w[2] = {kMax, 4};
    EXPECT_EQ(incWords(w, 2), 0u);
    EXPECT_EQ(w[0], 0u);
    EXPECT_EQ(w[1], 5u);
    decWords(w, 2);
    EXPECT_EQ(w[0], kMax);
    EXPECT_EQ(w[1], 4u);
    // The carry stops where it dies: words above it are not touched.
    LaWord partial[3] = {kMax, 7, kMax};
    const LaWord one = 1;
    LaWord c = 0;
    // The lowest word wraps to 0 and 7 becomes 8, which ends the carry. Had it gone on, the
    // all-ones top word would have become 0.
    EXPECT_EQ(addWords(partial, 3, &one, 1, &c), 0u);
    EXPECT_EQ(partial[1], 8u);
    EXPECT_EQ(partial[2], kMax);
}

TEST(WordCompare, LengthsAndValues) {
    // Words are stored lowest first, so this is 5 + 6 * 2^64 with two zero words on top. Those
    // must not make it larger than the two-word array of the same value.
    const LaWord a[4] = {5, 6, 0, 0};
    const LaWord b[2] = {5, 6};
    const LaWord c[3] = {4, 7, 0};
    EXPECT_EQ(compareWords(a, 4, b, 2), 0);
    EXPECT_EQ(compareWords(b, 2, a, 4), 0);
    // The higher word decides: 6 < 7 although 5 > 4 in the word below.
    EXPECT_EQ(compareWords(a, 4, c, 3), -1);
    EXPECT_EQ(compareWords(c, 3, a, 4), 1);
    const LaWord big[3] = {0, 0, 1};
    EXPECT_EQ(compareWords(big, 3, b, 2), 1);
    EXPECT_EQ(compareWords(b, 2, big, 3), -1);
    EXPECT_EQ(compareWordsEq(a, c, 2), -1);
    EXPECT_EQ(compareWordsEq(a, b, 2), 0);
    const LaWord hiBit[1] = {kMax};
    const LaWord lo[1] = {1};
    // Words compare as unsigned; taken as signed, all ones would be -1 and come out smaller than
    // 1.
    EXPECT_EQ(compareWordsEq(hiBit, lo, 1), 1);
    EXPECT_EQ(compareWords(a, 0, b, 0), 0);

    const LaWord zero[3] = {0, 0, 0};
    const LaWord one[3] = {1, 0, 0};
    EXPECT_TRUE(isZeroWords(zero, 3));
    EXPECT_FALSE(isZeroWords(one, 3));
    EXPECT_TRUE(isOneWords(one, 3));
    EXPECT_FALSE(isOneWords(zero, 3));
    EXPECT_FALSE(isOneWords(a, 4));
    // With length 0 the value is zero, whatever the pointer leads to, so it is not one.
    EXPECT_FALSE(isOneWords(one, 0));
}

TEST(WordMoves, CopyAssignSet) {
    LaWord w[6] = {1, 2, 3, 4, 5, 6};
    // Copying from the lowest word up would overwrite words 2 and 3 before they are read and give
    // 1, 2, 1, 2, 1, 2. The copy has to run as if from the top.
    copyWords(w + 2, w, 4);  // overlapping, destination above
    EXPECT_EQ(std::vector<LaWord>(w, w + 6), (std::vector<LaWord>{1, 2, 1, 2, 3, 4}));
    LaWord dst[4] = {9, 9, 9, 9};
    // A shorter source is extended with zeros, which replace the old nines.
    assignWords(dst, 4, w, 2);
    EXPECT_EQ(std::vector<LaWord>(dst, dst + 4), (std::vector<LaWord>{1, 2, 0, 0}));
    // A longer source is cut to the destination's length: writing all four words would leave 3 and
    // 4 in the last two.
    assignWords(dst, 2, w + 2, 4);
    EXPECT_EQ(std::vector<LaWord>(dst, dst + 4), (std::vector<LaWord>{1, 2, 0, 0}));
    setWords(dst, 4, 77);
    EXPECT_EQ(std::vector<LaWord>(dst, dst + 4), (std::vector<LaWord>{77, 0, 0, 0}));
    zeroWords(dst, 1);
    EXPECT_EQ(dst[0], 0u);
}

TEST(WordShifts, AgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t n : {1, 2, 3, 7, 16}) {
        for (int k = 0; k < 10; ++k) {
            const std::vector<LaWord> a = randomWords(rng, n);
            const Bn x = bnOfWords(a.data(), n);
            // Shifts within a word, by exact words, just around a word boundary, and by the whole
            // length or more, where every bit leaves the array.
            for (unsigned int bits : {0u, 1u, 13u, 63u, 64u, 65u, 130u, static_cast<unsigned int>(64 * n - 1),
                                      static_cast<unsigned int>(64 * n), static_cast<unsigned int>(64 * n + 5)}) {
                SCOPED_TRACE(std::to_string(n) + " words by " + std::to_string(bits));
                std::vector<LaWord> left = a;
                const LaWord outLeft = shlWords(left.data(), static_cast<LaWordLen>(n), bits);
                EXPECT_EQ(bnOfWords(left.data(), n), mask(x << static_cast<int>(bits), n));
                std::vector<LaWord> right = a;
                const LaWord outRight = shrWords(right.data(), static_cast<LaWordLen>(n), bits);
                EXPECT_EQ(bnOfWords(right.data(), n), x >> static_cast<int>(bits));
                // The bits pushed out fit in the returned word only for shifts below 64, so only
                // then is it checked. A left shift returns the top bits moved down to bit 0, a
                // right shift the low bits unchanged; a shift by 0 returns 0 from both.
                if (bits < 64) {
                    EXPECT_EQ(Bn(outLeft), x >> static_cast<int>(64 * n - bits));
                    EXPECT_EQ(Bn(outRight), x % Bn::powerOfTwo(static_cast<int>(bits)));
                }
            }
            std::vector<LaWord> half = a;
            shr1Words(half.data(), static_cast<LaWordLen>(n));
            EXPECT_EQ(bnOfWords(half.data(), n), x >> 1);
        }
    }
}

TEST(WordGcd, OutputMayAliasAnOperand) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int k = 0; k < 30; ++k) {
        // A common factor built into both numbers keeps the result from being nearly always tiny.
        const Bn g = Bn::randomBits(rng, static_cast<int>(rng.uniform(1, 100)));
        const Bn x = g * Bn::randomBits(rng, static_cast<int>(rng.uniform(1, 300)));
        const Bn y = g * Bn::randomBits(rng, static_cast<int>(rng.uniform(1, 300)));
        std::vector<LaWord> a = wordsOf(x);
        std::vector<LaWord> b = wordsOf(y);
        const LaWordLen na = static_cast<LaWordLen>(a.size());
        const LaWordLen nb = static_cast<LaWordLen>(b.size());
        // Odd rounds write the result over the first operand, even rounds over the second. The
        // divisor is never longer than either non-zero operand, so the operand's own length is
        // enough room. The expected value comes from x and y, since one array no longer holds its
        // input.
        if (k % 2)
            gcdWords(a.data(), na, b.data(), nb, a.data(), na);
        else
            gcdWords(a.data(), na, b.data(), nb, b.data(), nb);
        const std::vector<LaWord> &out = k % 2 ? a : b;
        EXPECT_EQ(bnOfWords(out.data(), out.size()), orvalis::test::gcd(x, y));
    }
    const LaWord zero[2] = {0, 0};
    const LaWord v[2] = {12, 1};
    LaWord out[3] = {9, 9, 9};
    // gcd(0, v) = v in either order. The output is one word longer than the operands, so its top 9
    // must be cleared for the comparison to hold.
    gcdWords(zero, 2, v, 2, out, 3);
    EXPECT_EQ(bnOfWords(out, 3), bnOfWords(v, 2));
    gcdWords(v, 2, zero, 2, out, 3);
    EXPECT_EQ(bnOfWords(out, 3), bnOfWords(v, 2));
    // The symbol is 0 whenever the two numbers share a factor; with zero on one side the common
    // divisor is v itself, which is not 1. The second call passes zero as an array of no words.
    EXPECT_EQ(jacobiWords(zero, 2, v, 2), 0);
    EXPECT_EQ(jacobiWords(v, 2, zero, 0), 0);
}

}  // namespace
