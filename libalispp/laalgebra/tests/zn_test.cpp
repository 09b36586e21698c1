// Residues modulo n in every representation against OpenSSL's BIGNUM:
// construction, addition, subtraction, products, inversion and division,
// comparisons, CRT recombination and square roots, and the failures with
// their texts (the target unchanged).

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/zninv.h"
#include "laalgebra/lanumbers/znwords.h"
#include "lan_testing.h"
#include "testsupport/exception_text.h"
#include "zn_testing.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::bnOfWords;
using orvalis::test::isSiteText;
using orvalis::test::modInverse;
using orvalis::test::moduli;
using orvalis::test::ModulusCase;
using orvalis::test::randomOdd;
using orvalis::test::randomPrime;
using orvalis::test::Representation;
using orvalis::test::representations;
using orvalis::test::residue;
using orvalis::test::TestRandom;
using orvalis::test::thrownText;
using orvalis::test::toBn;
using orvalis::test::toLaN;
using orvalis::test::value;
using orvalis::test::wordLengths;
using orvalis::test::wordsOf;

constexpr const char *kZnDiv = "libalispp/laalgebra/lanumbers/zn_div.cpp";
constexpr const char *kDivFunction = "LaZn& LaZn::operator /=(LaZn a)";

TEST(LaZn, Construction) {
    const LaModulus five("5", 8), n("1000003", 8);
    EXPECT_EQ(value(LaZn(-1, &n)), Bn(1000002));
    EXPECT_EQ(value(LaZn(-5, &five)), Bn(0));
    EXPECT_EQ(value(LaZn(-7, &five)), Bn(3));
    EXPECT_EQ(value(LaZn(7, &five)), Bn(2));
    EXPECT_EQ(value(LaZn(-2147483647 - 1, &n)), Bn(1000003) - Bn(2147483648u % 1000003));
    EXPECT_EQ(value(LaZn("-0", &n)), Bn(0));
    EXPECT_EQ(value(LaZn("-3", &n)), Bn(1000000));
    EXPECT_EQ(value(LaZn("-1000003", &n)), Bn(0));
    EXPECT_EQ(value(LaZn("2000009", &n)), Bn(3));
    EXPECT_EQ(value(LaZn("0x10", &n)), Bn(16));
    EXPECT_EQ(value(LaZn(&n)), Bn(0));
    const LaOctet oct[] = {0x01, 0x00, 0x00, 0x00};
    EXPECT_EQ(value(LaZn(oct, 4, 0, &n)), Bn(16777216 % 1000003));
    const LaWord words[] = {1, 1};
    EXPECT_EQ(value(LaZn(words, 2, &n)), (Bn::powerOfTwo(64) + Bn(1)) % Bn(1000003));
    EXPECT_EQ(value(LaZn(LaWordMem(oct, 4), &n)), Bn(16777216 % 1000003));
    EXPECT_EQ(value(LaZn(LaN("123456789012345678901234567890"), &n)),
              Bn::fromDecimal("123456789012345678901234567890") % Bn(1000003));
}

TEST(LaZn, ArithmeticAgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ModulusCase &c : moduli(rng)) {
        SCOPED_TRACE(c.name);
        const LaModulus m(toLaN(c.n), c.option);
        for (int k = 0; k < 12; ++k) {
            const Bn a = k == 0 ? c.n - Bn(1) : Bn::randomBelow(rng, c.n);
            const Bn b = k == 1 ? c.n - Bn(1) : k == 2 ? Bn(0) : Bn::randomBelow(rng, c.n);
            const LaZn x = residue(a, m), y = residue(b, m);
            EXPECT_EQ(value(x), a);
            EXPECT_EQ(value(x + y), (a + b) % c.n);
            EXPECT_EQ(value(x - y), (a + c.n - b) % c.n);
            EXPECT_EQ(value(y - x), (b + c.n - a) % c.n);
            EXPECT_EQ(value(-x), (c.n - a) % c.n);
            EXPECT_EQ(value(x * y), a * b % c.n);
            LaZn s(x);
            s *= s;  // the squaring kernel
            EXPECT_EQ(value(s), a * a % c.n);
            EXPECT_EQ(value(x * LaZn(x)), a * a % c.n);  // equal values in two buffers
            EXPECT_EQ(value(x * x), a * a % c.n);
            EXPECT_EQ(value(x + 5), (a + Bn(5)) % c.n);
            EXPECT_EQ(value(x - 5), (a + c.n - Bn(5) % c.n) % c.n);
            EXPECT_EQ(value(3 * x), Bn(3) * a % c.n);
            // Chains of operations keep the representation's bounds.
            LaZn chain(x);
            for (int j = 0; j < 5; ++j) {
                chain *= y;
                chain += x;
                chain -= y;
            }
            Bn expected = a;
            for (int j = 0; j < 5; ++j) expected = ((expected * b + a) % c.n + c.n - b) % c.n;
            EXPECT_EQ(value(chain), expected);
        }
    }
}

TEST(LaZn, InverseAndDivisionAgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ModulusCase &c : moduli(rng)) {
        SCOPED_TRACE(c.name);
        const LaModulus m(toLaN(c.n), c.option);
        for (int k = 0; k < 8; ++k) {
            const Bn a = Bn::randomBelow(rng, c.n);
            Bn b = k == 0 ? Bn(1) : k == 1 ? c.n - Bn(1) : Bn::randomBelow(rng, c.n);
            while (orvalis::test::gcd(b, c.n) != Bn(1)) b = b + Bn(1);
            const LaZn x = residue(a, m), y = residue(b, m);
            const Bn bInv = modInverse(b, c.n);
            EXPECT_EQ(value(1 / y), bInv);
            EXPECT_EQ(value(x / y), a * bInv % c.n);
            EXPECT_TRUE((1 / y) * y == 1);
        }
    }
}

TEST(LaZn, InvertWordsAgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int words : wordLengths()) {
        for (bool odd : {true, false}) {
            Bn n = orvalis::test::operand(rng, 64 * words);
            if (n.isOdd() != odd) n = n + Bn(1) < Bn::powerOfTwo(64 * words) ? n + Bn(1) : n - Bn(1);
            if (n < Bn(3)) continue;
            SCOPED_TRACE(n.hex());
            for (int k = 0; k < 10; ++k) {
                const Bn a = k == 0 ? Bn(1) : k == 1 ? n - Bn(1) : Bn::randomBelow(rng, n);
                std::vector<LaWord> aw = wordsOf(a, words), out(words, 0x5a5a), nw = wordsOf(n, words);
                const int failed = invertWords(out.data(), aw.data(), nw.data(), words);
                if (a.isZero() || orvalis::test::gcd(a, n) != Bn(1)) {
                    EXPECT_NE(failed, 0);
                    EXPECT_EQ(out, std::vector<LaWord>(words, 0x5a5a));
                } else {
                    EXPECT_EQ(failed, 0);
                    EXPECT_EQ(orvalis::test::bnOfWords(out.data(), words), modInverse(a, n));
                }
            }
        }
    }
}

// Both inversion methods on moduli whose shapes stress the division steps:
// lengths at the 62-bit limb borders, the 64-bit word borders and the borders
// of the limb counts with loops of their own (5, 7, 9 limbs: 308, 432, 556
// bits), both sides of the switch from plain steps to the steps from
// delta = 1/2 (203 bits), all-ones moduli, 256-bit moduli with the top bits
// set, the smallest odd moduli, products of two factors, consecutive
// Fibonacci numbers, and residues 1, n - 1, powers of two and non-units; the
// division steps also with the modulus in more words than its length.
TEST(LaZn, InversionMethodsAgreeOnEdgeShapes) {
    using Method = int (*)(LaWord *, const LaWord *, const LaWord *, LaWordLen);
    const std::pair<const char *, Method> methods[] = {{"divsteps", invertWordsDivsteps},
                                                       {"binary", invertWordsBinary}};
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // Each modulus with a residue of note: a factor of it (1 when none is
    // known), or the Fibonacci number before it.
    std::vector<std::pair<Bn, Bn>> ns = {
        {Bn(3), Bn(1)}, {Bn(5), Bn(1)}, {Bn(7), Bn(1)}, {Bn(0xffffffffffffffc5ull), Bn(1)}};
    for (int bits : {61, 62, 63, 64, 65, 123, 124, 125, 186, 203, 204, 248, 255, 256, 257, 308, 309, 432, 433, 521,
                     556, 557, 1024, 2048}) {
        ns.emplace_back(randomOdd(rng, bits), Bn(1));
        ns.emplace_back(Bn::powerOfTwo(bits) - Bn(1), Bn(1));
    }
    for (int i = 0; i < 4; ++i) ns.emplace_back(Bn::powerOfTwo(256) - randomOdd(rng, 20 + 50 * i), Bn(1));
    for (int bits : {64, 256, 521}) {
        const Bn p = randomOdd(rng, bits / 2);
        ns.emplace_back(p * randomOdd(rng, bits - bits / 2), p);
    }
    Bn fibBefore(1), fib(2);
    for (int k = 3; fib.bitLength() <= 600; ++k) {
        const Bn next = fib + fibBefore;
        fibBefore = fib;
        fib = next;
        if (fib.isOdd() && (k % 97 == 0 || fib.bitLength() == 256)) ns.emplace_back(fib, fibBefore);
    }
    for (const auto &[n, factor] : ns) {
        SCOPED_TRACE(n.hex());
        const std::size_t words = wordsOf(n).size();
        const Bn p3 = n > Bn(3) && n % Bn(3) == Bn(0) ? Bn(3) : Bn(1);  // a non-unit when 3 divides n
        std::vector<Bn> as = {Bn(0),  Bn(1),  n - Bn(1), Bn(2), p3, Bn::randomBelow(rng, n), Bn::randomBelow(rng, n),
                              factor, n - factor};
        if (n.bitLength() > 40) as.push_back(Bn::powerOfTwo(n.bitLength() - 2));
        for (const Bn &a : as) {
            SCOPED_TRACE("a = " + a.hex());
            const bool unit = !a.isZero() && orvalis::test::gcd(a, n) == Bn(1);
            for (const auto &[name, invert] : methods) {
                SCOPED_TRACE(name);
                std::vector<LaWord> aw = wordsOf(a, words), nw = wordsOf(n, words), out(words, 0x5a5a);
                const int failed = invert(out.data(), aw.data(), nw.data(), static_cast<LaWordLen>(words));
                if (!unit) {
                    EXPECT_NE(failed, 0);
                    EXPECT_EQ(out, std::vector<LaWord>(words, 0x5a5a));
                } else {
                    ASSERT_EQ(failed, 0);
                    EXPECT_EQ(orvalis::test::bnOfWords(out.data(), words), modInverse(a, n));
                }
            }
            // In place, as the residues call it, and with zero words above n.
            for (std::size_t padded : {words, words + 3}) {
                std::vector<LaWord> aw = wordsOf(a, padded), nw = wordsOf(n, padded);
                const int failed = invertWordsDivsteps(aw.data(), aw.data(), nw.data(), static_cast<LaWordLen>(padded));
                EXPECT_EQ(failed == 0, unit) << padded << " words";
                EXPECT_EQ(orvalis::test::bnOfWords(aw.data(), padded), unit ? modInverse(a, n) : a) << padded << " words";
            }
        }
    }
}

// Up to 256 bits the division steps start from delta = 1/2 and stop at the
// computed bound: many random residues modulo the P-256 prime and order and
// random moduli of 129 to 256 bits (which a wrong bound or step would miss
// now and then), against the oracle.
TEST(LaZn, DivstepsUpTo256BitsAgreeWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    std::vector<std::pair<Bn, int>> cases = {
        {Bn::fromHex("ffffffff00000001000000000000000000000000ffffffffffffffffffffffff"), 1000},
        {Bn::fromHex("ffffffff00000000ffffffffffffffffbce6faada7179e84f3b9cac2fc632551"), 1000}};
    for (int i = 0; i < 40; ++i) cases.emplace_back(randomOdd(rng, static_cast<int>(rng.uniform(129, 256))), 50);
    for (const auto &[n, count] : cases) {
        SCOPED_TRACE(n.hex());
        const std::size_t words = wordsOf(n).size();
        const std::vector<LaWord> nw = wordsOf(n, words);
        for (int i = 0; i < count; ++i) {
            const Bn a = Bn::randomBelow(rng, n);
            if (a.isZero() || !(orvalis::test::gcd(a, n) == Bn(1))) continue;
            std::vector<LaWord> out = wordsOf(a, words);
            ASSERT_EQ(invertWordsDivsteps(out.data(), out.data(), nw.data(), static_cast<LaWordLen>(words)), 0)
                << a.hex();
            ASSERT_EQ(orvalis::test::bnOfWords(out.data(), words), modInverse(a, n)) << a.hex();
        }
    }
}

TEST(LaZn, DivisionFailuresLeaveTheTargetUnchanged) {
    for (int option : {0, 8, 16}) {
        SCOPED_TRACE(option);
        const LaModulus eight("8", option), odd("15", option);
        LaZn two(2, &eight);
        const std::string inv = thrownText<LaInvException>([&] { two /= LaZn(4, &eight); });
        EXPECT_TRUE(isSiteText(inv.c_str(), "LaInvException", "There is no inversion of number a.v modulo number n->v.",
                               kDivFunction, kZnDiv));
        EXPECT_EQ(value(two), Bn(2));
        LaZn x(7, &odd);
        const std::string byZero = thrownText<LaDivByZeroException>([&] { x /= LaZn(&odd); });
        EXPECT_TRUE(isSiteText(byZero.c_str(), "LaDivByZeroException", "Division by zero.", kDivFunction, kZnDiv));
        EXPECT_EQ(value(x), Bn(7));
        EXPECT_EQ(thrownText<LaDivByZeroException>([&] { x /= LaZn(15, &odd); }), byZero);
        EXPECT_EQ(thrownText<LaInvException>([&] { x /= LaZn(6, &odd); }),
                  std::string(thrownText<LaInvException>([&] { two /= LaZn(4, &eight); })));
        EXPECT_EQ(value(x), Bn(7));
        LaZn zero(&odd);
        zero /= LaZn(&odd);  // 0 / 0 = 0
        EXPECT_EQ(value(zero), Bn(0));
    }
}

TEST(LaZn, AssignmentOfAnIntegerNeedsAModulus) {
    const std::string text = thrownText<LaNotInitException>([] {
        LaZn unbound;
        unbound = 1;
    });
    EXPECT_TRUE(isSiteText(text.c_str(), "LaNotInitException", "Uninitialised modulus pointer or modulus equel zero.",
                           "LaZn& LaZn::operator =(int a)", "libalispp/laalgebra/lanumbers/zn_assign.cpp"));
    // A residue whose modulus has become zero.
    LaModulus shrunk("5", 8);
    LaZn bound(3, &shrunk);
    shrunk = LaModulus();
    EXPECT_EQ(thrownText<LaNotInitException>([&] { bound = 1; }), text);
    EXPECT_EQ(thrownText<LaNotInitException>([&] { bound ^= LaN("0x1234567890abcdef1234567890"); }), text);
    // Exponentiation starts with this = 1.
    EXPECT_EQ(thrownText<LaNotInitException>([] {
                  LaZn unbound;
                  unbound ^= 3u;
              }),
              text);
    EXPECT_EQ(thrownText<LaNotInitException>([] {
                  LaZn unbound;
                  unbound ^= LaN("0x1234567890abcdef1234567890");
              }),
              text);
    const LaModulus m("101", 8);
    LaZn x(5, &m);
    x = 0;
    EXPECT_TRUE(x == 0);
    x = -1;
    EXPECT_EQ(value(x), Bn(100));
}

TEST(LaZn, Comparisons) {
    for (const Representation &r : representations()) {
        SCOPED_TRACE(r.name);
        const LaModulus m("1000003", r.option), same("1000003", r.option), other("1000033", r.option);
        const LaZn one(1, &m), two(2, &m);
        EXPECT_TRUE(one == 1);
        EXPECT_TRUE(one != 0);
        EXPECT_TRUE(LaZn(&m) == 0);
        EXPECT_TRUE(two == 2);
        EXPECT_TRUE(two != 1);
        EXPECT_TRUE(LaZn(-1, &m) == -1);
        EXPECT_TRUE(LaZn(1000004, &m) == 1);
        EXPECT_TRUE(one == LaZn(1, &same));  // equal moduli, different objects
        EXPECT_FALSE(one == LaZn(1, &other));
        EXPECT_TRUE(one != two);
        EXPECT_TRUE(one == one);
    }
    // Different representations of the same value are different residues.
    const LaModulus plain("1000003", 0), mont("1000003", 8);
    EXPECT_FALSE(LaZn(5, &plain) == LaZn(5, &mont));
}

// In the extended representation a product may be stored as n itself: the
// product of the residues stored as p and q, for n = p*q. It still is zero.
TEST(LaZn, ExtendedValuesEqualToTheModulusAreZero) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn p = randomPrime(rng, 256), q = randomPrime(rng, 256), n = p * q;
    const LaModulus m(toLaN(n), 16);
    ASSERT_EQ(m.getReductionKind(), LA_REDUCTION_MONTGOMERY_EXT);
    const Bn rInv = modInverse(Bn::powerOfTwo(64 * static_cast<int>(m.getWordLen() + 1)) % n, n);
    const LaZn x = residue(p * rInv % n, m), y = residue(q * rInv % n, m);
    const LaZn product = x * y;
    EXPECT_TRUE(product == 0);
    EXPECT_TRUE(product == LaZn(&m));
    EXPECT_TRUE(LaZn(&m) == product);
    EXPECT_EQ(value(product), Bn(0));
    LaZn five(5, &m);
    EXPECT_FALSE(thrownText<LaDivByZeroException>([&] { five /= product; }).empty());
    LaZn zero(product);
    zero /= product;
    EXPECT_TRUE(zero == 0);
    EXPECT_TRUE(product + LaZn(1, &m) == 1);
    EXPECT_TRUE(product - LaZn(1, &m) == -1);
    EXPECT_TRUE(LaZn(1, &m) - product == 1);
    EXPECT_TRUE(product + product == 0);
    EXPECT_TRUE(product - product == 0);
}

// The word helpers of addition and subtraction on the bounds of each form:
// operands below m (m filling its top word, so that sums wrap past
// 2^(64n), or shorter) give fully reduced results; operands below 2m with a
// zero top word (the extended form) give results below 2m, below m when
// both operands were.
TEST(LaZn, ModularWordAdditionAndSubtractionKeepTheBounds) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int len : {1, 2, 4, 5, 8, 17, 32}) {
        for (int shortBy : {0, 1, 37}) {
            for (bool extended : {false, true}) {
                const Bn m = randomOdd(rng, 64 * len - shortBy);
                const Bn bound = extended ? m + m : m;
                const std::size_t words = static_cast<std::size_t>(len) + (extended ? 1 : 0);
                SCOPED_TRACE(std::to_string(m.bitLength()) + " bits" + (extended ? ", extended" : ""));
                const Bn k = Bn::randomBelow(rng, m);
                std::vector<Bn> operands = {Bn(0), Bn(1), m - Bn(1), k, m - k, Bn::randomBelow(rng, m)};
                if (extended)
                    for (const Bn &x : {m, m + Bn(1), m + k, bound - Bn(1), Bn::randomBelow(rng, bound)})
                        operands.push_back(x);
                const std::vector<LaWord> mw = wordsOf(m, words);
                for (const Bn &a : operands) {
                    for (const Bn &b : operands) {
                        const std::vector<LaWord> bw = wordsOf(b, words);
                        std::vector<LaWord> sum = wordsOf(a, words), diff = sum;
                        laAddModWords(sum.data(), bw.data(), mw.data(), static_cast<LaWordLen>(words));
                        laSubModWords(diff.data(), bw.data(), mw.data(), static_cast<LaWordLen>(words));
                        const Bn s = bnOfWords(sum.data(), words), d = bnOfWords(diff.data(), words);
                        const bool reduced = a < m && b < m;
                        EXPECT_LT(s, reduced ? m : bound) << a.hex() << " + " << b.hex();
                        EXPECT_LT(d, reduced ? m : bound) << a.hex() << " - " << b.hex();
                        EXPECT_EQ(s % m, (a + b) % m) << a.hex() << " + " << b.hex();
                        EXPECT_EQ((d + b) % m, a % m) << a.hex() << " - " << b.hex();
                    }
                    std::vector<LaWord> twice = wordsOf(a, words), zero = twice;
                    laAddModWords(twice.data(), twice.data(), mw.data(), static_cast<LaWordLen>(words));
                    laSubModWords(zero.data(), zero.data(), mw.data(), static_cast<LaWordLen>(words));
                    EXPECT_EQ(bnOfWords(twice.data(), words) % m, (a + a) % m) << a.hex();
                    EXPECT_TRUE(bnOfWords(zero.data(), words).isZero()) << a.hex();
                    std::vector<LaWord> below = wordsOf(a, words);
                    laReduceBelow(below.data(), mw.data(), static_cast<LaWordLen>(words));
                    EXPECT_EQ(bnOfWords(below.data(), words), a % m) << a.hex();
                }
            }
        }
    }
}

TEST(LaZn, CrtCombineAgreesWithOracle) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int count = 1; count <= 4; ++count) {
        for (int bits : {17, 64, 200, 1024}) {
            std::vector<Bn> primes;
            while (static_cast<int>(primes.size()) < count) {
                const Bn p = randomPrime(rng, bits);
                bool fresh = true;
                for (const Bn &q : primes) fresh = fresh && q != p;
                if (fresh) primes.push_back(p);
            }
            // Mixed representations: the moduli need not share one.
            std::vector<LaModulus> ms;
            ms.reserve(primes.size());
            for (std::size_t i = 0; i < primes.size(); ++i) ms.emplace_back(toLaN(primes[i]), i % 2 ? 16 : 8);
            Bn product(1);
            for (const Bn &p : primes) product = product * p;
            const Bn x = Bn::randomBelow(rng, product);
            std::vector<LaZn> results;
            for (const LaModulus &m : ms) results.push_back(residue(x, m));
            EXPECT_EQ(toBn(crtCombine(results.data(), static_cast<unsigned int>(results.size()))), x);
        }
    }
    EXPECT_TRUE(crtCombine(nullptr, 0) == 0u);
}

void expectRoot(const LaZn &x, const Bn &p) {
    const Bn a = value(x);
    const Bn r = value(sqrtMod(x));
    EXPECT_EQ(r * r % p, a) << "root of " << a.hex() << " modulo " << p.hex();
}

TEST(LaZn, SquareRootsModuloPrimes) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    struct Shape {
        unsigned int modulus, residue;
    };
    // p = 3 mod 4 (a power), p = 5 mod 8 and p = 1 mod 8 (Tonelli-Shanks,
    // with S of 2, 3 and more), p = 1 mod 64 (a long loop).
    for (const Shape s : {Shape{4, 3}, Shape{8, 5}, Shape{16, 9}, Shape{16, 1}, Shape{64, 1}}) {
        for (int bits : {20, 64, 65, 192, 256, 521, 1024}) {
            for (const Representation &r : representations()) {
                const Bn p = randomPrime(rng, bits, s.modulus, s.residue);
                SCOPED_TRACE(p.hex() + " " + r.name);
                const LaModulus m(toLaN(p), r.option);
                for (int k = 0; k < 3; ++k) {
                    const Bn y = Bn::randomBelow(rng, p);
                    expectRoot(residue(y * y % p, m), p);
                }
                expectRoot(LaZn(&m), p);
                expectRoot(LaZn(1, &m), p);
                expectRoot(LaZn(-1, &m) * LaZn(-1, &m), p);
            }
        }
    }
    const LaModulus seven("7", 8), thirteen("13", 8), two("2", 0);
    EXPECT_EQ(value(sqrtMod(LaZn(4, &seven))), Bn(2));
    EXPECT_EQ(value(sqrtMod(LaZn(10, &thirteen))), Bn(7));
    EXPECT_EQ(value(sqrtMod(LaZn(2, &thirteen))), Bn(4));  // not a square: where the loop stops
    EXPECT_EQ(value(sqrtMod(LaZn(1, &two))), Bn(1));
    // The special prime of P-224 takes the Tonelli-Shanks path.
    const Bn p224 = Bn::powerOfTwo(224) - Bn::powerOfTwo(96) + Bn(1);
    const LaModulus m224(toLaN(p224), 41);
    for (int k = 0; k < 5; ++k) {
        const Bn y = Bn::randomBelow(rng, p224);
        expectRoot(residue(y * y % p224, m224), p224);
    }
}

// A modulus that is not prime must not keep the search for a non-residue
// going: a perfect square has none.
TEST(LaZn, SquareRootModuloNonPrimeFails) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn p = randomPrime(rng, 256, 4, 1);
    // Squares of primes above the search bound, squares of small primes
    // (a prime factor shows up as a symbol of 0) and an even modulus.
    const std::vector<Bn> notPrime = {p * p, p * p * p * p, Bn(65537) * Bn(65537), Bn(25), Bn(9), Bn(12)};
    for (const Bn &n : notPrime) {
        SCOPED_TRACE(n.hex());
        for (int option : {0, 8, 16}) {
            const LaModulus m(toLaN(n), option);
            const LaZn x = residue(Bn(4), m);
            const std::string text = thrownText<LaArgumentRangeException>([&] { (void)sqrtMod(x); });
            EXPECT_TRUE(isSiteText(text.c_str(), "LaArgumentRangeException",
                                   "Modulus is not prime: no quadratic non-residue found.",
                                   "LaZn sqrtMod(const LaZn &x)", "libalispp/laalgebra/lanumbers/zn_sqrt.cpp"));
            EXPECT_EQ(value(x), Bn(4));
        }
    }
}

}  // namespace
