// Primality and number theory: the probable-prime test against Wycheproof's
// primality vectors and OpenSSL's BN_check_prime, Miller-Rabin's own cases,
// the special curve primes, the non-adjacent form and the subgroup
// generator search.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lalucas.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lanumtheory.h"
#include "lan_testing.h"
#include "testsupport/exception_text.h"
#include "testsupport/wycheproof.h"
#include "zn_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::describe;
using orvalis::test::isPrime;
using orvalis::test::isSiteText;
using orvalis::test::loadWycheproof;
using orvalis::test::modExp;
using orvalis::test::randomPrime;
using orvalis::test::ScriptedRbg;
using orvalis::test::testDataFile;
using orvalis::test::TestRandom;
using orvalis::test::TestRbg;
using orvalis::test::thrownText;
using orvalis::test::toBn;
using orvalis::test::toLaN;

// Every valid prime accepted and every invalid composite refused, with
// random bases and with the fixed ones. The acceptable vectors are negative
// numbers, which a natural number cannot carry.
TEST(LaNPrime, Wycheproof) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    TestRbg rbg(rng);
    const auto file = loadWycheproof(testDataFile(TEST_DATA_DIR, "wycheproof/primality_test.json"));
    int checked = 0;
    for (const auto &group : file.groups) {
        for (const auto &test : group.tests) {
            SCOPED_TRACE(describe(test));
            const orvalis::test::Bytes value = test.hex("value");
            // The octets are in two's complement, so a set top bit means a negative number. LaN
            // would read the same octets as a large positive value and test the wrong number.
            if (!value.empty() && (value[0] & 0x80) != 0) {
                EXPECT_NE(test.result, "valid");
                continue;
            }
            const LaN n(value.data(), static_cast<unsigned int>(value.size()), 0);
            const bool prime = test.result == "valid";
            // Any other result word would otherwise be taken for "composite" without notice, so
            // the test stops here.
            ASSERT_TRUE(prime || test.result == "invalid");
            EXPECT_EQ(n.isProbablePrime(&rbg), prime);
            EXPECT_EQ(n.isProbablePrime(nullptr), prime);
            ++checked;
        }
    }
    // Guards against passing on nothing: a file with missing groups, or a skip that catches too
    // much, would change the count.
    EXPECT_EQ(checked, 303);
}

TEST(LaNPrime, AgreesWithOpenSslOnRandomCandidates) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    TestRbg rbg(rng);
    for (int bits : {5, 8, 17, 31, 63, 64, 65, 127, 128, 255, 256, 511, 512, 1023, 1024, 2048}) {
        SCOPED_TRACE(bits);
        const int rounds = bits >= 1024 ? 20 : 60;
        for (int k = 0; k < rounds; ++k) {
            Bn c = Bn::randomBits(rng, bits) + Bn(k % 2 == 0);  // mostly odd
            // Among random numbers of 2048 bits only about one in 1400 is prime, so primes are
            // planted to exercise the accepting side.
            if (k % 7 == 0 && bits >= 8) c = randomPrime(rng, bits);
            // Products of two primes of about half the size have no small factor to give them
            // away. This line comes last and wins when both conditions hold, as at k = 0. The
            // subtraction keeps odd sizes complete: 17 bits split into 8 and 9.
            if (k % 11 == 0 && bits >= 16) c = randomPrime(rng, bits / 2) * randomPrime(rng, bits - bits / 2);
            const LaN n = toLaN(c);
            const bool expected = isPrime(c);
            EXPECT_EQ(n.isProbablePrime(&rbg), expected) << c.hex();
            EXPECT_EQ(n.isProbablePrime(nullptr), expected) << c.hex();
        }
    }
    // Covers the small numbers without gaps, including 0, 1 and 2, which have no ordinary
    // Miller-Rabin round.
    for (unsigned int n = 0; n < 2000; ++n) {
        EXPECT_EQ(LaN(n, 1).isProbablePrime(&rbg), isPrime(Bn(n))) << n;
        EXPECT_EQ(LaN(n, 1).isProbablePrime(nullptr), isPrime(Bn(n))) << n;
    }
}

TEST(LaNPrime, MillerRabin) {
    const LaN bases[] = {LaN("2"), LaN("3"), LaN("5")};
    EXPECT_TRUE(LaN("13").millerRabin(bases, 3));
    EXPECT_FALSE(LaN("15").millerRabin(bases, 3));
    // The count of 1 limits the test to base 2. 560 = 2^4 * 35, and squaring 2^35 = 263 modulo 561
    // gives 166, 67, 1: the 1 is reached from 67, not from -1, which proves 561 composite.
    EXPECT_FALSE(LaN("561").millerRabin(bases, 1));  // a Carmichael number
    // 2^11 = 2048 is 1 modulo 2047, and 11 divides 1023 = 2046 / 2, so base 2 sees 1 at once and
    // finds nothing wrong. Base 3, picked by bases + 1 below, does.
    EXPECT_TRUE(LaN("2047").millerRabin(bases, 1));  // a strong pseudoprime to base 2
    EXPECT_FALSE(LaN("2047").millerRabin(bases + 1, 1));
    EXPECT_TRUE(LaN("15").millerRabin(bases, 0));      // no bases: nothing refutes
    EXPECT_TRUE(LaN("229").isProbablePrime(nullptr));  // base 229 is skipped
    const LaN big[] = {LaN("1000000")};
    EXPECT_TRUE(LaN("1000003").millerRabin(big, 1));
    // Small values are decided at once, whatever the bases.
    for (unsigned int n = 0; n <= 12; ++n) {
        const bool prime = n == 2 || n == 3 || n == 5 || n == 7 || n == 11;
        // With no bases, nothing could refute 9 in the rounds, as 15 showed above, so these
        // answers must come from a direct decision on the value.
        EXPECT_EQ(LaN(n, 1).millerRabin(bases, 0), prime) << n;
    }
    // Evenness is refused before any base is used; an odd composite with no bases would pass.
    EXPECT_FALSE(LaN("0x10000000000000000000000000000000000000000").millerRabin(bases, 0));  // even
}

TEST(LaNPrime, GeneratorUse) {
    ScriptedRbg none(orvalis::test::Bytes{0x00});
    EXPECT_FALSE(LaN("1").isProbablePrime(&none));
    EXPECT_EQ(none.octets, 0u);  // the bases of 1 are 0 and are not drawn again
    EXPECT_FALSE(LaN("1").isProbablePrime(nullptr));
    EXPECT_TRUE(LaN("2").isProbablePrime(nullptr));
    // 50 bases of 8 octets each for a small candidate, none of them zero.
    ScriptedRbg rbg(orvalis::test::Bytes{0x01, 0x02, 0x03});
    EXPECT_TRUE(LaN("1000003").isProbablePrime(&rbg));
    // Draws come in whole 8-octet words. The total is only bounded from below by 50 * 8 = 400,
    // which leaves room for further draws.
    EXPECT_EQ(rbg.octets % 8, 0u);
    EXPECT_GE(rbg.octets, 50u * 8);
}

TEST(LaNPrime, LucasTestAndPerfectSquares) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // 1000006000009 is 1000003 squared; the list of non-squares below holds its two neighbours, so
    // a root that is off by one would show.
    for (const char *square : {"0", "1", "4", "9", "1000006000009", "0x100000000000000000000000000000000"})
        EXPECT_TRUE(laIsPerfectSquare(LaN(square))) << square;
    for (const char *other : {"2", "3", "8", "1000006000008", "1000006000010", "0xffffffffffffffffffffffffffffffff"})
        EXPECT_FALSE(laIsPerfectSquare(LaN(other))) << other;
    for (int bits : {64, 200, 1024}) {
        const Bn r = Bn::randomBits(rng, bits);
        EXPECT_TRUE(laIsPerfectSquare(toLaN(r * r)));
        // Consecutive squares lie 2r + 1 apart, so for r > 1 neither neighbour of r * r can be a
        // square.
        EXPECT_FALSE(laIsPerfectSquare(toLaN(r * r + Bn(1))));
        EXPECT_FALSE(laIsPerfectSquare(toLaN(r * r - Bn(1))));
    }
    // Strong pseudoprimes to base 2 and Carmichael numbers are refused; primes pass.
    for (const char *composite : {"2047", "3277", "4033", "4681", "8321", "561", "1105", "1729", "3825123056546413051"})
        EXPECT_FALSE(laLucasProbablePrime(LaN(composite))) << composite;
    for (int bits : {16, 64, 521, 1024}) {
        const Bn p = randomPrime(rng, bits);
        EXPECT_TRUE(laLucasProbablePrime(toLaN(p))) << p.hex();
        // For any D the Jacobi symbol (D | p * p) is the square of (D | p), hence 0 or 1. A search
        // for a discriminant with symbol -1 would find none, so squares must be recognised
        // separately.
        EXPECT_FALSE(laLucasProbablePrime(toLaN(p * p)));
    }
    EXPECT_TRUE(laLucasProbablePrime(LaN("13")));
}

TEST(LaNPrime, SpecialCurvePrimes) {
    for (const Bn &p : orvalis::test::specialPrimes()) {
        const bool curvePrime = p.bitLength() <= 521;  // 2^544 - ... and 2^1088 - ... are no curve primes here
        EXPECT_EQ(toLaN(p).isSpecialCurvePrime(), curvePrime) << p.bitLength();
        // p + 2 differs from the special prime only at the low end, so a comparison that looked at
        // the size or the top words alone would accept it.
        EXPECT_FALSE(toLaN(p + Bn(2)).isSpecialCurvePrime());
    }
    // The P-256 group order.
    EXPECT_FALSE(LaN("0xffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551").isSpecialCurvePrime());
    EXPECT_FALSE(LaN().isSpecialCurvePrime());
}

// toNaf reports no length, so the buffer is filled with 99, which is no digit, and the first 99
// left marks the end. A number can need one digit more than it has bits, as 7 = 8 - 1 does; the
// second extra slot keeps a 99 in place.
std::vector<int> naf(const LaN &n) {
    std::vector<int> digits(n.getBitLen() + 2, 99);
    n.toNaf(digits.data());
    return digits;
}

TEST(LaNNaf, Digits) {
    // Digits run from the lowest position up: -1 + 2^3 = 7.
    EXPECT_EQ(naf(LaN("7")), (std::vector<int>{-1, 0, 0, 1, 99}));
    EXPECT_EQ(naf(LaN("3")), (std::vector<int>{-1, 0, 1, 99}));
    EXPECT_EQ(naf(LaN("1")), (std::vector<int>{1, 99, 99}));
    EXPECT_EQ(naf(LaN()), (std::vector<int>{99, 99, 99}));  // zero writes nothing

    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {1, 2, 63, 64, 65, 128, 256, 521, 1024}) {
        for (int k = 0; k < 20; ++k) {
            const Bn x = orvalis::test::operand(rng, bits);
            const std::vector<int> d = naf(toLaN(x));
            // Sums the places of the 1 and -1 digits separately; their difference must give x
            // back.
            Bn positive, negative;
            std::size_t used = 0;
            for (std::size_t i = 0; i < d.size() && d[i] != 99; ++i, ++used) {
                ASSERT_TRUE(d[i] >= -1 && d[i] <= 1);
                if (d[i] == 1) positive = positive + Bn::powerOfTwo(static_cast<int>(i));
                if (d[i] == -1) negative = negative + Bn::powerOfTwo(static_cast<int>(i));
                // The defining rule of the form: of two neighbouring digits at least one is zero.
                if (i > 0) {
                    EXPECT_FALSE(d[i] != 0 && d[i - 1] != 0) << "adjacent digits at " << i;
                }
            }
            EXPECT_LE(used, static_cast<std::size_t>(bits) + 1);
            // Relies on x not being zero, since zero writes no digits and leaves used at 0.
            EXPECT_EQ(d[used - 1], 1);  // the top digit is positive
            EXPECT_EQ(positive - negative, x) << x.hex();
        }
    }
}

TEST(LaNSubgroup, FindsTheSmallestGenerator) {
    // The exponent is (23 - 1) / 11 = 2, and h = 2 already gives 2^2 = 4, which is not 1.
    EXPECT_TRUE(findSubgroupGenerator(LaN("23"), LaN("11")) == 4u);
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int round = 0; round < 3; ++round) {
        const Bn q = randomPrime(rng, 160);
        Bn p;
        for (;;) {
            const Bn k = Bn::randomBits(rng, 512 - 160);
            // Building p as k * q + 1 makes q divide p - 1, so the exponent e below is exact. The
            // product can fall short of 512 bits, hence the length check before the costlier
            // primality test.
            p = k * q + Bn(1);
            if (p.bitLength() == 512 && isPrime(p)) break;
        }
        const Bn e = (p - Bn(1)) / q;
        // Repeats the search independently: h counts up from 2 until h^e differs from 1, so the
        // expected result belongs to the smallest such h.
        Bn h(2), expected;
        while ((expected = modExp(h, e, p)) == Bn(1)) h = h + Bn(1);
        const Bn g = toBn(findSubgroupGenerator(toLaN(p), toLaN(q)));
        EXPECT_EQ(g, expected);
        // g^q = h^(p - 1) = 1 by Fermat's little theorem. As q is prime and g is not 1, the order
        // of g is exactly q.
        EXPECT_EQ(modExp(g, q, p), Bn(1));
    }
    // q = 7: the generator of a subgroup of order 7 in GF(29)*; h = 2 gives 2^4 = 16.
    EXPECT_TRUE(findSubgroupGenerator(LaN("29"), LaN("7")) == 16u);
}

TEST(LaNSubgroup, Failures) {
    // The expected site is operator /=, so a zero q surfaces from dividing p - 1 by q.
    const std::string byZero = thrownText<LaDivByZeroException>([] { (void)findSubgroupGenerator(LaN("23"), LaN()); });
    EXPECT_TRUE(isSiteText(byZero.c_str(), "LaDivByZeroException", "Division by zero.",
                           "LaN& LaN::operator /=(const LaN &n)", "libalispp/laalgebra/lanumbers/n_div.cpp"));
    // With p = 1 the dividend p - 1 is 0, and 0 / 0 by itself gives 0 without throwing; the call
    // must still fail with the same exception type.
    EXPECT_FALSE(thrownText<LaDivByZeroException>([] { (void)findSubgroupGenerator(LaN("1"), LaN()); }).empty());
    // q > p - 1: the exponent is 0 and every h gives 1.
    const std::string none =
        thrownText<LaArgumentRangeException>([] { (void)findSubgroupGenerator(LaN("1000003"), LaN("2000000")); });
    // 1000002 / 2000000 is 0, so the search must end with an exception instead of trying further h
    // without end.
    EXPECT_TRUE(isSiteText(none.c_str(), "LaArgumentRangeException", "No generator of the subgroup found.",
                           "LaN findSubgroupGenerator(const LaN &p, const LaN &q)",
                           "libalispp/laalgebra/lanumbers/n_subgroup.cpp"));
}

}  // namespace
