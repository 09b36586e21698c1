// Natural numbers: comparison, addition, subtraction, multiplication, shifts
// and powers against OpenSSL's BIGNUM.

#include <string>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"
#include "lan_testing.h"
#include "testsupport/exception_text.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::isNormal;
using orvalis::test::isSiteText;
using orvalis::test::operand;
using orvalis::test::sizeClasses;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toBn;
using orvalis::test::toLaN;

constexpr const char *kSubFile = "libalispp/laalgebra/lanumbers/n_sub.cpp";
constexpr const char *kNoResult = "There is no proper subtraction result in natural numbers.";

// Pairs of operands over the size classes: equal sizes and every size against a few others.
template <class F>
void forOperandPairs(TestRandom &rng, int perPair, F &&f) {
    // Calls f perPair times for each of five partners of every size. The modulo keeps the index in
    // range: for i = 2 the third partner has index 17 modulo the number of classes, and the last
    // size is also paired with the first.
    const auto &sizes = sizeClasses();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        for (int other : {sizes[i], sizes[(i + 1) % sizes.size()], sizes[(i * 7 + 3) % sizes.size()], 1, 64}) {
            SCOPED_TRACE(std::to_string(sizes[i]) + " x " + std::to_string(other) + " bits");
            for (int k = 0; k < perPair; ++k) f(operand(rng, sizes[i]), operand(rng, other));
        }
    }
}

TEST(LaNCompare, AgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    forOperandPairs(rng, 4, [](const Bn &x, const Bn &y) {
        const LaN a = toLaN(x);
        const LaN b = toLaN(y);
        EXPECT_EQ(a == b, x == y);
        EXPECT_EQ(a != b, x != y);
        EXPECT_EQ(a < b, x < y);
        EXPECT_EQ(a > b, x > y);
        EXPECT_EQ(a >= b, x >= y);
        EXPECT_TRUE(a == LaN(a));
        EXPECT_FALSE(a < a);
        // The word operand keeps only the low 32 bits of y; y = 2^64 + 5 gives 5. The oracle value
        // s is built from the same truncated word, so both sides compare against one number.
        const unsigned int small = static_cast<unsigned int>(y.lowWord());
        const Bn s(small);
        EXPECT_EQ(a == small, x == s);
        EXPECT_EQ(a != small, x != s);
        EXPECT_EQ(a < small, x < s);
        EXPECT_EQ(a > small, x > s);
        EXPECT_EQ(a <= small, x <= s);
        // The word stands on the left here, which needs its own operator and not the member form
        // used above.
        EXPECT_EQ(small < a, s < x);
    });
}

TEST(LaNCompare, LeadingZeroWordsDoNotMatter) {
    // The second argument sets the number of words: 7 is held in four words, three of them zero.
    LaN wide(7, 4);
    EXPECT_TRUE(wide == LaN(7, 1));
    EXPECT_TRUE(wide == 7u);
    EXPECT_TRUE(LaN(7, 1) == wide);
    // wide has more words than 2^64, which needs two, and is still smaller. Comparing word counts
    // without skipping zero top words would get this wrong.
    EXPECT_TRUE(wide < LaN("0x10000000000000000"));
    EXPECT_TRUE(LaN(0, 3) == 0u);
    EXPECT_TRUE(LaN(0, 3) == LaN());
}

TEST(LaNAdd, AgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    forOperandPairs(rng, 4, [](const Bn &x, const Bn &y) {
        const LaN a = toLaN(x);
        const LaN b = toLaN(y);
        const LaN sum = a + b;
        EXPECT_TRUE(isNormal(sum));
        EXPECT_EQ(toBn(sum), x + y);
        // Starting from b and adding a swaps the roles of a + b, so for unequal sizes the longer
        // number is the target in one form and the operand in the other.
        LaN c = b;
        c += a;
        EXPECT_EQ(toBn(c), x + y);
        // Target and operand are one object. An addition that read a word of the operand after
        // overwriting it, or after moving the storage, would not give 2x.
        LaN d = a;
        d += d;
        EXPECT_EQ(toBn(d), x + x);
        const unsigned int small = static_cast<unsigned int>(y.lowWord());
        EXPECT_EQ(toBn(a + small), x + Bn(small));
        LaN e = a;
        e++;
        EXPECT_EQ(toBn(e), x + Bn(1));
    });
}

TEST(LaNAdd, CarryGrowsTheNumber) {
    // 2^64 - 1 plus 1 clears word 0 and carries into a new word 1, so the words become 0 and 1,
    // lowest first.
    LaN a("0xffffffffffffffff");
    a++;
    ASSERT_EQ(a.getWordLen(), 2u);
    EXPECT_EQ(a.getWords()[1], 1u);
    EXPECT_EQ(a.getWords()[0], 0u);
    // The carry has to run through two full words before it creates a third.
    LaN b("0xffffffffffffffffffffffffffffffff");
    b += 1u;
    EXPECT_EQ(toBn(b), Bn::powerOfTwo(128));
    // The one-word target is shorter than the operand and also gets a final carry. The sum 2^128 +
    // 2^64 - 2 has the words 2^64 - 2, 0 and 1.
    LaN c("0xffffffffffffffff");
    c += LaN("0xffffffffffffffffffffffffffffffff");
    EXPECT_EQ(toBn(c), Bn::powerOfTwo(128) + Bn::powerOfTwo(64) - Bn(2));
    LaN d("0xffffffffffffffff");
    // 2^64 - 1 plus 2^32 - 1 is 2^64 + 2^32 - 2, and 2^32 - 2 is 0xfffffffe. Here a 32-bit operand
    // causes the carry.
    d += 0xffffffffu;
    EXPECT_EQ(toBn(d), Bn::powerOfTwo(64) + Bn(0xfffffffeu));
}

TEST(LaNSub, AgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    forOperandPairs(rng, 4, [](const Bn &x, const Bn &y) {
        // The pair is put in order first, because a negative difference throws; that case has its
        // own test.
        const Bn &big = x < y ? y : x;
        const Bn &small = x < y ? x : y;
        const LaN a = toLaN(big);
        const LaN b = toLaN(small);
        const LaN diff = a - b;
        EXPECT_TRUE(isNormal(diff));
        EXPECT_EQ(toBn(diff), big - small);
        // Subtracting a number from itself must leave a normal zero, not a row of zero words.
        LaN self = a;
        self -= self;
        EXPECT_TRUE(isNormal(self));
        EXPECT_EQ(self, 0u);
        // Decrementing 0 throws, so zero operands skip this part.
        if (!big.isZero()) {
            LaN e = a;
            e--;
            EXPECT_TRUE(isNormal(e));
            EXPECT_EQ(toBn(e), big - Bn(1));
        }
        const unsigned int word = static_cast<unsigned int>(small.lowWord());
        if (big >= Bn(word)) {
            EXPECT_EQ(toBn(a - word), big - Bn(word));
        }
    });
}

TEST(LaNSub, BorrowShrinksTheNumber) {
    // 2^64 has the words 0 and 1. The borrow empties word 1, which must then be dropped, so the
    // length falls from two words to one.
    LaN a("18446744073709551616");
    a -= 1u;
    EXPECT_EQ(a.getWordLen(), 1u);
    EXPECT_EQ(a, LaN("0xffffffffffffffff"));
    // Zero keeps one word; trimming must stop before the length becomes 0.
    LaN one(1, 1);
    one--;
    EXPECT_EQ(one.getWordLen(), 1u);
    EXPECT_EQ(one, 0u);
    // 2^128 - (2^128 - 1) is 1: three words shrink to one in a single subtraction.
    LaN b("0x100000000000000000000000000000000");
    b -= LaN("0xffffffffffffffffffffffffffffffff");
    EXPECT_EQ(b.getWordLen(), 1u);
    EXPECT_EQ(b, 1u);
}

TEST(LaNSub, BelowZeroThrowsAndLeavesTheTarget) {
    LaN three(3, 1);
    const std::string whatN = thrownText<LaRevException>([&] { three -= LaN(5, 1); });
    EXPECT_TRUE(
        isSiteText(whatN.c_str(), "LaRevException", kNoResult, "LaN& LaN::operator -=(const LaN &n)", kSubFile));
    EXPECT_EQ(three, 3u);
    // The free operator gives the very same text as the compound one, so the message names
    // operator -= even when the caller wrote a - b.
    const std::string whatFree = thrownText<LaRevException>([&] { (void)(three - LaN(5, 1)); });
    EXPECT_EQ(whatFree, whatN);

    const std::string whatU = thrownText<LaRevException>([&] { three -= 5u; });
    EXPECT_TRUE(
        isSiteText(whatU.c_str(), "LaRevException", kNoResult, "LaN& LaN::operator -=(unsigned int n)", kSubFile));
    // The text does not depend on the operands: subtracting 4 reports the same as subtracting 5.
    EXPECT_EQ(thrownText<LaRevException>([&] { (void)(three - 4u); }), whatU);
    EXPECT_EQ(three, 3u);

    // Both numbers have two words and the same top word, so only the lowest word shows that the
    // result would be negative. The target must still be whole after the throw.
    LaN big("0x10000000000000000");
    EXPECT_THROW(big -= LaN("0x10000000000000001"), LaRevException);
    EXPECT_EQ(toBn(big), Bn::powerOfTwo(64));

    LaN zero;
    const std::string whatDec = thrownText<LaRevException>([&] { zero--; });
    // The expected wording has to match the library's message letter for letter, spelling
    // included.
    EXPECT_TRUE(isSiteText(whatDec.c_str(), "LaRevException",
                           "Decrementation is not allowed, because number is equel 0.", "LaN& LaN::operator --(int i)",
                           kSubFile));
    EXPECT_EQ(zero, 0u);
    // A zero held in three words must be recognised as zero too, or the borrow would run through
    // all of them.
    LaN wideZero(0, 3);
    EXPECT_THROW(wideZero--, LaRevException);
}

TEST(LaNMul, AgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    forOperandPairs(rng, 3, [](const Bn &x, const Bn &y) {
        const LaN a = toLaN(x);
        const LaN b = toLaN(y);
        const LaN product = a * b;
        EXPECT_TRUE(isNormal(product));
        EXPECT_EQ(toBn(product), x * y);
        LaN sq = a;
        // The target is also both factors, so the product must not overwrite words that are still
        // to be multiplied.
        sq *= sq;
        EXPECT_EQ(toBn(sq), orvalis::test::sqr(x));
        const unsigned int word = static_cast<unsigned int>(y.lowWord());
        LaN byWord = a;
        byWord *= word;
        EXPECT_TRUE(isNormal(byWord));
        EXPECT_EQ(toBn(byWord), x * Bn(word));
        // The word is the left operand here and goes through a different overload from the *=
        // above.
        EXPECT_EQ(toBn(word * a), x * Bn(word));
    });
}

TEST(LaNMul, ZeroFactorGivesOneWordZero) {
    // The other factor has three words, 2^128 + 1. The product with zero must still come out as
    // one word, not as a longer run of zero words.
    const LaN big("0x100000000000000000000000000000001");
    const LaN p = LaN() * big;
    EXPECT_EQ(p.getWordLen(), 1u);
    EXPECT_EQ(p, 0u);
    LaN q = big;
    q *= 0u;
    EXPECT_EQ(q.getWordLen(), 1u);
    EXPECT_EQ(q, 0u);
    // (2^64 - 1) * (2^32 - 1) overflows one word, so the high half of the word product has to be
    // carried into word 1.
    LaN allOnes("0xffffffffffffffff");
    allOnes *= 0xffffffffu;
    EXPECT_EQ(toBn(allOnes), (Bn::powerOfTwo(64) - Bn(1)) * Bn(0xffffffffu));
}

TEST(LaNShift, AgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : sizeClasses()) {
        for (int i = 0; i < 6; ++i) {
            const Bn x = operand(rng, bits);
            const LaN a = toLaN(x);
            const unsigned int randomShift = static_cast<unsigned int>(rng.uniform(0, 600));
            // The fixed shifts lie around word boundaries: 65 is one word and one bit. At 0, 64
            // and 128 no bits are left over, and a complementary shift by 64 - 0 would be
            // undefined on a 64-bit word. The random shift may exceed the whole number.
            for (unsigned int s : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 200u, randomShift}) {
                SCOPED_TRACE(std::to_string(bits) + " bits shifted by " + std::to_string(s));
                const LaN left = a << s;
                const LaN right = a >> s;
                EXPECT_TRUE(isNormal(left));
                EXPECT_TRUE(isNormal(right));
                EXPECT_EQ(toBn(left), x << static_cast<int>(s));
                EXPECT_EQ(toBn(right), x >> static_cast<int>(s));
            }
        }
    }
}

TEST(LaNShift, Limits) {
    // 35 hex digits with a leading 1 give 137 bits, held in three words.
    LaN a("0x123456789abcdef0123456789abcdef0123");
    const Bn before = toBn(a);
    a <<= 0;
    EXPECT_EQ(toBn(a), before);
    EXPECT_TRUE(isNormal(a));
    LaN b = a;
    // Shifting by all 192 stored bits leaves nothing, and the result must still be a one-word
    // zero.
    b >>= 64 * b.getWordLen();
    EXPECT_EQ(b.getWordLen(), 1u);
    EXPECT_EQ(b, 0u);
    LaN c = a;
    // A shift by 191 would keep only bit 191. The number has 137 bits, so that bit is clear and
    // the result is 0 again.
    c >>= 64 * c.getWordLen() - 1;
    EXPECT_EQ(c, 0u);
    EXPECT_EQ((LaN(1, 1) << 4095).getBitLen(), 4096u);
    // Shifting zero to the left must not add words, as they would all be zero.
    EXPECT_EQ(LaN() << 100, 0u);
    EXPECT_EQ((LaN() << 100).getWordLen(), 1u);
}

TEST(LaNPower, AgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {1, 2, 17, 64, 65, 130, 521}) {
        const Bn x = operand(rng, bits);
        // The exponents mix single set bits (1, 2, 8, 16) with runs of ones (3, 7, 31), besides 0.
        // A 521-bit base to the 31st power grows to about 16000 bits.
        for (int e : {0, 1, 2, 3, 7, 8, 16, 31}) {
            SCOPED_TRACE(std::to_string(bits) + "^" + std::to_string(e));
            const LaN p = power(toLaN(x), e);
            EXPECT_TRUE(isNormal(p));
            EXPECT_EQ(toBn(p), orvalis::test::power(x, static_cast<std::uint32_t>(e)));
        }
    }
    // 0^0 is defined as 1 here, while zero to a positive power stays 0.
    EXPECT_EQ(power(LaN(), 0), 1u);
    EXPECT_EQ(power(LaN(), 5), 0u);
    EXPECT_EQ(power(LaN(2, 1), 200), LaN(1, 1) << 200);
}

}  // namespace
