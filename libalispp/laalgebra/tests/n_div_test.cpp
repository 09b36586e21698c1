// Natural numbers: division with remainder, divisibility, gcd and the Jacobi
// symbol against OpenSSL's BIGNUM, and the failures of the division layer.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"
#include "lan_testing.h"
#include "testsupport/exception_text.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::isNormal;
using orvalis::test::isSiteText;
using orvalis::test::operand;
using orvalis::test::sizeClasses;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toBn;
using orvalis::test::toLaN;
using orvalis::test::wordsOf;

// Shared reason text: the operators and the word layer report a zero divisor in the same words, so
// the checks tell the failures apart by function signature and source path.
constexpr const char *kDivByZero = "Division by zero.";

// Runs / and % as two separate calls, so each operator is compared with BIGNUM on its own. Equal
// values say nothing about how a result is stored, hence the extra isNormal checks. y must not be
// zero, because dividing a nonzero x by it throws.
void expectDivision(const Bn &x, const Bn &y) {
    const LaN a = toLaN(x);
    const LaN b = toLaN(y);
    const LaN q = a / b;
    const LaN r = a % b;
    EXPECT_TRUE(isNormal(q));
    EXPECT_TRUE(isNormal(r));
    EXPECT_EQ(toBn(q), x / y);
    EXPECT_EQ(toBn(r), x % y);
}

TEST(LaNDiv, AgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const auto &sizes = sizeClasses();
    for (int xBits : sizes) {
        for (int yBits : sizes) {
            // Skips divisors more than 64 bits longer than the dividend, which only repeat the
            // zero quotient, and thins out the costly sizes. With xBits = 2048, a yBits of 256 is
            // skipped (1024 < 2048) while 512 and anything up to 64 stay.
            if (yBits > xBits + 64 || (xBits > 1100 && yBits * 4 < xBits && yBits > 64)) continue;
            SCOPED_TRACE(std::to_string(xBits) + " / " + std::to_string(yBits) + " bits");
            for (int k = 0; k < 2; ++k) expectDivision(operand(rng, xBits), operand(rng, yBits));
        }
    }
}

// Dividends built as q*m + r with every kind of operand hit the estimate
// corrections of the long division (all-ones words, a top word equal to the
// divisor's).
TEST(LaNDiv, BuiltQuotientsAndRemainders) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int mBits : {65, 127, 128, 129, 192, 255, 256, 512, 1024, 2048}) {
        for (int qBits : {1, 63, 64, 65, 128, 700}) {
            SCOPED_TRACE(std::to_string(qBits) + " x " + std::to_string(mBits) + " bits");
            for (int k = 0; k < 8; ++k) {
                const Bn m = operand(rng, mBits);
                const Bn q = operand(rng, qBits);
                // Odd rounds take m - 1, the largest remainder there is. Because r stays below m,
                // q and r are the only correct answer for q * m + r, so no division by the oracle
                // is needed.
                const Bn r = k % 2 ? m - Bn(1) : Bn::randomBelow(rng, m);
                const LaN x = toLaN(q * m + r);
                EXPECT_EQ(toBn(x / toLaN(m)), q);
                EXPECT_EQ(toBn(x % toLaN(m)), r);
            }
        }
    }
    // Top word of the normalised dividend equal to the divisor's: the estimate is all ones.
    const LaWord mw[2] = {1, 0x8000000000000000u};
    // Words run from least to most significant, so this is 2^191 over m = 2^127 + 1. The quotient
    // is 2^64 - 1, a single word of all ones, and the remainder is 2^127 - 2^64 + 1.
    const LaWord xw[3] = {0, 0, 0x8000000000000000u};
    expectDivision(bnOfWords(xw, 3), bnOfWords(mw, 2));
    // 2^191 - 1, whose top word is one below the divisor's. The quotient is again 2^64 - 1, now
    // with remainder 2^127 - 2^64.
    const LaWord yw[3] = {~LaWord{0}, ~LaWord{0}, 0x7fffffffffffffffu};
    expectDivision(bnOfWords(yw, 3), bnOfWords(mw, 2));
}

TEST(LaNDiv, FixedCases) {
    EXPECT_EQ(LaN(7, 1) / LaN(9, 1), 0u);
    EXPECT_EQ(LaN(7, 1) % LaN(9, 1), 7u);
    EXPECT_EQ(LaN(9, 1) / LaN(9, 1), 1u);
    EXPECT_EQ(LaN(9, 1) % LaN(9, 1), 0u);
    const LaN allOnes128("0xffffffffffffffffffffffffffffffff");
    const LaN allOnes64("0xffffffffffffffff");
    // 2^128 - 1 = (2^64 - 1)(2^64 + 1), so the division is exact and the quotient needs a second
    // word.
    EXPECT_EQ(allOnes128 / allOnes64, LaN("0x10000000000000001"));
    EXPECT_EQ(allOnes128 % allOnes64, 0u);
    // Divisor with its top bit set: no normalising shift.
    const LaN topBit("0x8000000000000000000000000000000f");
    const LaN x("0x123456789abcdef0123456789abcdef0123456789abcdef0123456789");
    EXPECT_EQ(toBn(x / topBit), toBn(x) / toBn(topBit));
    EXPECT_EQ(toBn(x % topBit), toBn(x) % toBn(topBit));
    EXPECT_EQ(x / LaN(1, 1), x);
    EXPECT_EQ(x % LaN(1, 1), 0u);
    EXPECT_EQ(toBn(x / 10), toBn(x) / Bn(10));
    EXPECT_EQ(toBn(x % 10), toBn(x) % Bn(10));
    // Divisor with leading zero words.
    EXPECT_EQ(toBn(x / LaN(10, 4)), toBn(x) / Bn(10));
    // LaN(10, 4) holds 10 in four words. The divisor's length has to be taken from its highest
    // nonzero word, or a zero word would serve as the leading one.
    EXPECT_EQ(toBn(x % LaN(10, 4)), toBn(x) % Bn(10));

    // Here the divisor is the very object being overwritten, so its words must not be replaced
    // while they are still needed.
    LaN self = x;
    self /= self;
    EXPECT_EQ(self, 1u);
    self = x;
    self %= self;
    // The zero remainder has to shrink to one word; comparing with 0 alone would not show the
    // words left over from x.
    EXPECT_EQ(self.getWordLen(), 1u);
    EXPECT_EQ(self, 0u);
    LaN small(5, 1);
    // A dividend shorter than the divisor is already the remainder and must come through
    // unchanged.
    small %= x;
    EXPECT_EQ(small, 5u);
}

TEST(LaNDiv, ByZero) {
    // Zero divided by zero yields 0 instead of throwing. Only a nonzero dividend makes division by
    // zero fail, so code that relies on the exception has to handle 0 / 0 itself.
    LaN zero;
    zero /= LaN();
    EXPECT_EQ(zero, 0u);
    EXPECT_EQ(LaN() / 0, 0u);

    LaN five(5, 1);
    const std::string div = thrownText<LaDivByZeroException>([&] { five /= LaN(); });
    EXPECT_TRUE(isSiteText(div.c_str(), "LaDivByZeroException", kDivByZero, "LaN& LaN::operator /=(const LaN &n)",
                           "libalispp/laalgebra/lanumbers/n_div.cpp"));
    // The same text is expected as for /=, signature included, so the failure of the binary
    // operator must surface from operator /=. The next line adds a zero spread over three words,
    // which must count as zero too.
    EXPECT_EQ(thrownText<LaDivByZeroException>([&] { (void)(five / 0); }), div);
    EXPECT_EQ(thrownText<LaDivByZeroException>([&] { five /= LaN(0, 3); }), div);
    // A failed division leaves its target as it was.
    EXPECT_EQ(five, 5u);

    // The remainder differs from the quotient here: 0 % 0 throws, although 0 / 0 gives 0.
    const std::string mod = thrownText<LaDivByZeroException>([&] { zero %= LaN(); });
    EXPECT_TRUE(isSiteText(mod.c_str(), "LaDivByZeroException", kDivByZero, "LaN& LaN::operator %=(const LaN &n)",
                           "libalispp/laalgebra/lanumbers/n_mod.cpp"));
    EXPECT_EQ(thrownText<LaDivByZeroException>([&] { five %= LaN(); }), mod);
    EXPECT_EQ(thrownText<LaDivByZeroException>([&] { (void)(five % 0); }), mod);
    EXPECT_EQ(five, 5u);
}

// a | b reads "a divides b" and is no bitwise or. Everything divides 0, including 0 itself, but
// asking whether 0 divides a nonzero number throws instead of returning false.
TEST(LaNDivisibility, Cases) {
    EXPECT_TRUE(LaN() | LaN());
    EXPECT_TRUE(LaN(3, 1) | LaN(12, 1));
    EXPECT_FALSE(LaN(5, 1) | LaN(12, 1));
    EXPECT_TRUE(LaN(5, 1) | LaN());
    EXPECT_TRUE(LaN(1, 1) | LaN("0x123456789abcdef123456789"));
    const std::string what = thrownText<LaDivByZeroException>([&] { (void)(LaN() | LaN(5, 1)); });
    EXPECT_TRUE(isSiteText(what.c_str(), "LaDivByZeroException", kDivByZero, "bool LaN::operator |(const LaN &n) const",
                           "libalispp/laalgebra/lanumbers/n_divisibility.cpp"));

    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {2, 64, 65, 256, 1024}) {
        for (int k = 0; k < 10; ++k) {
            // The added 1 keeps d away from zero. The refusal below needs d > 1 as well, since 1
            // would also divide multiple + 1.
            const Bn d = operand(rng, bits) + Bn(1);
            const Bn multiple = d * operand(rng, 100);
            EXPECT_TRUE(toLaN(d) | toLaN(multiple));
            EXPECT_FALSE(toLaN(d) | toLaN(multiple + Bn(1)));
        }
    }
}

TEST(LaNGcd, AgreesWithOracle) {
    EXPECT_EQ(gcd(LaN(), LaN()), 0u);
    EXPECT_EQ(gcd(LaN(12, 1), LaN(18, 1)), 6u);
    EXPECT_EQ(gcd(LaN(1, 1), LaN("0x123456789abcdef123456789")), 1u);
    EXPECT_EQ(gcd(LaN("0x123456789abcdef123456789"), LaN(1, 1)), 1u);
    EXPECT_EQ(gcd(LaN(), LaN(77, 1)), 77u);
    EXPECT_EQ(gcd(LaN(77, 1), LaN()), 77u);
    // 64 = 2^6 and 48 = 2^4 * 3 share only the power of two, 2^4 = 16.
    EXPECT_EQ(gcd(LaN(64, 1), LaN(48, 1)), 16u);

    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {1, 2, 63, 64, 65, 128, 256, 521, 1024, 2048}) {
        // Pairs each size with itself, with one word and with 100 bits, so that operands of very
        // different length meet, such as 2048 bits against 64.
        for (int other : {bits, 64, 100}) {
            SCOPED_TRACE(std::to_string(bits) + " and " + std::to_string(other) + " bits");
            for (int k = 0; k < 6; ++k) {
                // Random operands alone would mostly have a tiny gcd. The shared factor makes it
                // large, and the independent shifts give x and y different powers of two: with
                // shifts of 70 and 3, at least common * 2^3 divides both.
                const Bn common = operand(rng, static_cast<int>(rng.uniform(1, 80)));
                const int shift = static_cast<int>(rng.uniform(0, 70));
                const Bn x = (operand(rng, bits) * common) << shift;
                const Bn y = (operand(rng, other) * common) << static_cast<int>(rng.uniform(0, 70));
                const LaN g = gcd(toLaN(x), toLaN(y));
                EXPECT_TRUE(isNormal(g));
                EXPECT_EQ(toBn(g), orvalis::test::gcd(x, y));
            }
        }
    }
}

TEST(LaNJacobi, AgreesWithOracle) {
    // The squares modulo 7 are 1, 2 and 4, so 2 gives 1 and 3 gives -1.
    EXPECT_EQ(LaN(2, 1).jacobi(LaN(7, 1)), 1);
    EXPECT_EQ(LaN(3, 1).jacobi(LaN(7, 1)), -1);
    EXPECT_EQ(LaN().jacobi(LaN(1, 1)), 1);
    EXPECT_EQ(LaN(6, 1).jacobi(LaN(9, 1)), 0);
    // From here the modulus may be zero or even, where the Kronecker extension applies: (a | 0) is
    // 1 for a = 1 and 0 for a = 2, and (3 | 2) is -1 because 3 is 3 modulo 8.
    EXPECT_EQ(LaN(1, 1).jacobi(LaN()), 1);
    EXPECT_EQ(LaN(2, 1).jacobi(LaN()), 0);
    EXPECT_EQ(LaN(2, 1).jacobi(LaN(4, 1)), 0);
    EXPECT_EQ(LaN().jacobi(LaN(9, 1)), 0);
    EXPECT_EQ(LaN(3, 1).jacobi(LaN(2, 1)), -1);

    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {2, 8, 63, 64, 65, 128, 255, 521, 1024, 2048}) {
        for (int k = 0; k < 12; ++k) {
            // Every third round may shift n by up to three bits, which brings in even moduli with
            // varying powers of two.
            const Bn n = operand(rng, bits) << static_cast<int>(k % 3 == 0 ? rng.uniform(0, 3) : 0);
            // One round in four makes a 70 bits, more than a word, longer than the size of n, so
            // that a has to be reduced first.
            const Bn a = k % 4 == 1 ? operand(rng, bits + 70) : operand(rng, static_cast<int>(rng.uniform(1, bits)));
            SCOPED_TRACE(a.hex() + " | " + n.hex());
            EXPECT_EQ(toLaN(a).jacobi(toLaN(n)), orvalis::test::kronecker(a, n));
        }
    }
}

TEST(LongDivision, WordLayer) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int k = 0; k < 40; ++k) {
        const Bn x = operand(rng, static_cast<int>(rng.uniform(1, 1500)));
        const Bn m = operand(rng, static_cast<int>(rng.uniform(1, 700)));
        std::vector<LaWord> xw = wordsOf(x);
        std::vector<LaWord> mw = wordsOf(m);
        mw.resize(mw.size() + 2);  // leading zero words are allowed
        // The filler and the odd start value of nq make words or a count that were not written
        // show up in the comparisons.
        std::vector<LaWord> q(xw.size() + 1, 0xEEEEEEEEEEEEEEEEu);
        LaWordLen nq = 12345;
        longvDivClassical(xw.data(), static_cast<LaWordLen>(xw.size()), mw.data(), static_cast<LaWordLen>(mw.size()),
                          q.data(), &nq);
        EXPECT_EQ(bnOfWords(q.data(), nq), x / m);
        // The division works in place: x ends up holding the remainder over its full length, so
        // the upper words must have been cleared.
        EXPECT_EQ(bnOfWords(xw.data(), xw.size()), x % m);
        // nq counts no leading zero word, and a zero quotient has nq = 0, where q[nq - 1] would
        // not exist.
        if (nq != 0) {
            EXPECT_NE(q[nq - 1], 0u);
        }

        // The first call has overwritten xw with the remainder, so the second one needs a fresh
        // copy of x.
        std::vector<LaWord> x2 = wordsOf(x);
        // Three words longer than x: the remainder is written both to x2 and to c, and c must be
        // filled with zeros up to its given length.
        std::vector<LaWord> c(x2.size() + 3, 0xEEEEEEEEEEEEEEEEu);
        longvModClassical(x2.data(), static_cast<LaWordLen>(x2.size()), mw.data(), static_cast<LaWordLen>(mw.size()),
                          c.data(), static_cast<LaWordLen>(c.size()));
        EXPECT_EQ(bnOfWords(x2.data(), x2.size()), x % m);
        EXPECT_EQ(bnOfWords(c.data(), c.size()), x % m);
    }
    // x < m: no quotient, x kept and copied.
    LaWord x[2] = {5, 0};
    const LaWord m[1] = {7};
    LaWord q[2] = {9, 9};
    LaWordLen nq = 9;
    longvDivClassical(x, 2, m, 1, q, &nq);
    EXPECT_EQ(nq, 0u);
    EXPECT_EQ(x[0], 5u);
    LaWord c[3] = {1, 1, 1};
    longvModClassical(x, 2, m, 1, c, 3);
    EXPECT_EQ(c[0], 5u);
    EXPECT_EQ(c[1], 0u);
    EXPECT_EQ(c[2], 0u);
    // With a length of 0 no word of x may be touched.
    modWords(x, 0, m, 1);
    EXPECT_EQ(x[0], 5u);
}

TEST(LongDivision, ZeroDivisorThrowsBeforeWriting) {
    LaWord x[2] = {5, 6};
    const LaWord zero[2] = {0, 0};
    LaWord q[2] = {9, 9};
    LaWordLen nq = 9;
    const std::string div = thrownText<LaDivByZeroException>([&] { longvDivClassical(x, 2, zero, 2, q, &nq); });
    EXPECT_TRUE(isSiteText(div.c_str(), "LaDivByZeroException", kDivByZero,
                           "void longvDivClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *q, "
                           "LaWordLen *nq)",
                           "libalispp/laalgebra/lanumbers/div.cpp"));
    // A divisor of no words counts as zero, just like one whose words are all zero.
    EXPECT_THROW(longvDivClassical(x, 2, zero, 0, q, &nq), LaDivByZeroException);
    LaWord c[2] = {9, 9};
    const std::string mod = thrownText<LaDivByZeroException>([&] { longvModClassical(x, 2, zero, 2, c, 2); });
    EXPECT_TRUE(isSiteText(mod.c_str(), "LaDivByZeroException", kDivByZero,
                           "void longvModClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *c, "
                           "LaWordLen cWords)",
                           "libalispp/laalgebra/lanumbers/mod.cpp"));
    // modWords is expected to fail with the signature of longvModClassical, not with its own.
    EXPECT_EQ(thrownText<LaDivByZeroException>([&] { modWords(x, 2, zero, 1); }), mod);
    // The inputs and the filler values must have survived all the throwing calls, so the divisor
    // has to be examined before anything is written.
    EXPECT_EQ(x[0], 5u);
    EXPECT_EQ(x[1], 6u);
    EXPECT_EQ(q[0], 9u);
    EXPECT_EQ(nq, 9u);
    EXPECT_EQ(c[0], 9u);
}

}  // namespace
