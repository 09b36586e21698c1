// Exponentiation of residues against OpenSSL's BIGNUM under every reduction
// kind (classical, Montgomery, Montgomery with an extra word, even moduli,
// special primes), through the CRT data of an RSA-style modulus (with and
// without the exponent kept beside it) and through a factorisation alone; the window widths of the fixed-window method; the
// windows of zeros and the masked table select of the fixed window; the
// paired radix-2^52 exponentiation and the sizes it takes.

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cpu/cpufeatures.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/modexp_ifma.h"
#include "laalgebra/lanumbers/zn_select.h"
#include "laalgebra/lanumbers/znexp.h"
#include "lan_testing.h"
#include "zn_testing.h"
#include "testsupport/vector_state.h"

namespace {

using orvalis::test::Bn;
using orvalis::test::modExp;
using orvalis::test::modInverse;
using orvalis::test::moduli;
using orvalis::test::ModulusCase;
using orvalis::test::randomPrime;
using orvalis::test::residue;
using orvalis::test::TestRandom;
using orvalis::test::toLaN;
using orvalis::test::value;

TEST(LaZnExp, WindowWidths) {
    struct Case {
        unsigned int bits, width;
    };
    for (const Case c : {Case{1, 1}, Case{5, 1}, Case{6, 2}, Case{33, 2}, Case{160, 3}, Case{256, 4}, Case{512, 4},
                         Case{1024, 5}, Case{2048, 6}, Case{3072, 6}, Case{4096, 6}, Case{8192, 7}})
        EXPECT_EQ(laExpWindowWidth(c.bits), c.width) << c.bits;
    // Widths never fall as exponents grow, apart from a few alternations at the limits.
    unsigned int falls = 0;
    for (unsigned int k = 2; k < 9000; ++k) falls += laExpWindowWidth(k) < laExpWindowWidth(k - 1);
    EXPECT_LT(falls, 20u);
}

// Exponents of every path: 0, 1, small ones (the binary method), 2^32 and
// above (the fixed window), modulus-sized and longer ones, all ones.
std::vector<Bn> exponents(TestRandom &rng, int modulusBits) {
    return {Bn(0),
            Bn(1),
            Bn(2),
            Bn(3),
            Bn(65537),
            Bn(0xffffffffu),
            Bn::powerOfTwo(32),
            Bn::powerOfTwo(32) + Bn(1),
            Bn::randomBits(rng, 33),
            Bn::randomBits(rng, 160),
            Bn::randomBits(rng, modulusBits),
            Bn::randomBits(rng, modulusBits + 70),
            Bn::powerOfTwo(modulusBits) - Bn(1)};
}

TEST(LaZnExp, AgreesWithOracleInEveryRepresentation) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const ModulusCase &c : moduli(rng)) {
        if (c.n.bitLength() > 2100) continue;  // the 4096-bit cases follow below, fewer of them
        SCOPED_TRACE(c.name);
        const LaModulus m(toLaN(c.n), c.option);
        for (const Bn &e : exponents(rng, c.n.bitLength())) {
            SCOPED_TRACE("e = " + e.hex());
            for (const Bn &x : {Bn::randomBelow(rng, c.n), c.n - Bn(1)}) {
                LaZn z = residue(x, m);
                z ^= toLaN(e);
                EXPECT_EQ(value(z), modExp(x, e, c.n));
            }
        }
    }
}

// The fixed window starts from the table entry of the top window: exponent
// lengths just below, at and above a multiple of the width (2 at 33 bits, 3
// at 160, 4 at 512, 5 at 1024), each as a random value, a lone top bit and
// all ones (every table entry, even and odd, reached).
TEST(LaZnExp, TopWindowOfEveryFill) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn n = orvalis::test::randomOdd(rng, 1024);
    for (int option : {8, 16}) {
        const LaModulus m(toLaN(n), option);
        const Bn x = Bn::randomBelow(rng, n);
        for (int bits : {33, 34, 35, 159, 160, 161, 511, 512, 513, 1024, 1025, 1026}) {
            const Bn top = Bn::powerOfTwo(bits - 1);
            for (const Bn &e : {top + Bn::randomBelow(rng, top), top, top + top - Bn(1)}) {
                EXPECT_EQ(value(residue(x, m) ^ toLaN(e)), modExp(x, e, n))
                    << bits << " bits, option " << option << ", e = " << e.hex();
            }
        }
    }
}

TEST(LaZnExp, LargeModuli) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {3072, 4096}) {
        for (int option : {8, 16}) {
            const Bn n = orvalis::test::randomOdd(rng, bits);
            const LaModulus m(toLaN(n), option);
            const Bn x = Bn::randomBelow(rng, n), e = Bn::randomBits(rng, bits);
            EXPECT_EQ(value(residue(x, m) ^ toLaN(e)), modExp(x, e, n)) << bits << " bits, option " << option;
        }
    }
}

TEST(LaZnExp, SmallCases) {
    const LaModulus m("1000003", 8), plain("1000003", 0);
    for (const LaModulus *mod : {&m, &plain}) {
        EXPECT_TRUE((LaZn(mod) ^ 0) == 1);  // 0^0 = 1
        EXPECT_TRUE((LaZn(mod) ^ LaN()) == 1);
        EXPECT_TRUE((LaZn(mod) ^ 5) == 0);
        EXPECT_TRUE((LaZn(12345, mod) ^ 1) == LaZn(12345, mod));
        EXPECT_TRUE((LaZn(12345, mod) ^ LaN("1")) == LaZn(12345, mod));
        EXPECT_EQ(value(LaZn(2, mod) ^ 19), Bn(524288));
        EXPECT_EQ(value(LaZn(2, mod) ^ LaN("0x100000000")), modExp(Bn(2), Bn::powerOfTwo(32), Bn(1000003)));
        LaZn self(3, mod);
        self ^= LaN("1000002");  // Fermat
        EXPECT_TRUE(self == 1);
    }
}

struct RsaLike {
    Bn p, q, n, d;
};

RsaLike rsaLike(TestRandom &rng, int bits) {
    RsaLike k;
    k.p = randomPrime(rng, bits / 2);
    do k.q = randomPrime(rng, bits / 2);
    while (k.q == k.p);
    k.n = k.p * k.q;
    const Bn phi = (k.p - Bn(1)) * (k.q - Bn(1));
    for (Bn e(65537);; e = e + Bn(2)) {
        if (orvalis::test::gcd(e, phi) == Bn(1)) {
            k.d = modInverse(e, phi);
            break;
        }
    }
    return k;
}

LaModulus crtModulus(const RsaLike &k) {
    LaModulus m(toLaN(k.n), 8);
    const LaModulus p(toLaN(k.p), 9), q(toLaN(k.q), 9);
    m.setCrt(p, q, toLaN(modInverse(k.q, k.p)));
    return m;
}

TEST(LaZnExp, CrtAgreesWithDirectExponentiation) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    // The halves of 2048 to 4096 bits run the unrolled kernels of 17, 25 and 33 words.
    for (int bits : {256, 512, 1024, 2048, 3072, 4096}) {
        SCOPED_TRACE(bits);
        const RsaLike k = rsaLike(rng, bits);
        const LaModulus crt = crtModulus(k);
        ASSERT_NE(crt.getCrtP(), nullptr);
        const LaModulus direct(toLaN(k.n), 8);
        const int rounds = bits > 2048 ? 1 : (bits > 1024 ? 2 : 6);
        for (int r = 0; r < rounds; ++r) {
            const Bn x = Bn::randomBelow(rng, k.n);
            const Bn e = r == 0 ? k.d : Bn::randomBits(rng, r % 2 ? bits : 40);
            const LaZn viaCrt = residue(x, crt) ^ toLaN(e);
            EXPECT_EQ(value(viaCrt), modExp(x, e, k.n));
            EXPECT_EQ(value(residue(x, direct) ^ toLaN(e)), value(viaCrt));
        }
    }
}

// Residues sharing a factor with n, and exponents that are multiples of
// p - 1 or q - 1: the halves must still give 0 for such residues.
TEST(LaZnExp, CrtWithResiduesSharingAFactor) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const RsaLike k = rsaLike(rng, 512);
    const LaModulus crt = crtModulus(k);
    const Bn pm1 = k.p - Bn(1), qm1 = k.q - Bn(1);
    const Bn multiples[] = {pm1 * Bn(0x1234567891), qm1 * Bn::randomBits(rng, 100), pm1 * qm1, k.d};
    for (const Bn &x : {k.p * Bn(3), k.q * Bn(5), Bn(0), Bn(1), k.n - Bn(1), Bn::randomBelow(rng, k.n)}) {
        for (const Bn &e : multiples) {
            SCOPED_TRACE("x = " + x.hex() + ", e = " + e.hex());
            EXPECT_EQ(value(residue(x, crt) ^ toLaN(e)), modExp(x, e, k.n));
        }
    }
}

TEST(LaZnExp, FactorisationWithoutCrt) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (int bits : {128, 512, 1024}) {
        const RsaLike k = rsaLike(rng, bits);
        for (int option : {8, 16}) {
            LaModulus m(toLaN(k.n), option);
            m.setFactor(toLaN(k.p));
            ASSERT_EQ(m.getFactorCount(), 2u);
            ASSERT_EQ(m.getCrtP(), nullptr);
            for (int r = 0; r < 4; ++r) {
                const Bn x = r == 0 ? k.p * Bn(7) : Bn::randomBelow(rng, k.n);
                const Bn e = r == 1 ? k.d : Bn::randomBits(rng, bits);
                EXPECT_EQ(value(residue(x, m) ^ toLaN(e)), modExp(x, e, k.n)) << bits << " bits, option " << option;
            }
        }
    }
}

// The exponent kept with the CRT data (its halves precomputed) against the
// oracle: balanced factors and factors of unequal word lengths either way
// round (the reduction width and the lift of the bases and of x_q into p),
// the bases 0, 1, n - 1 and multiples of a factor, exponents that only look
// like the kept one, and a kept exponent whose halves shrink to a few bits.
TEST(LaZnExp, CrtWithKeptExponent) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    struct Sizes {
        int pBits, qBits;
    };
    for (const Sizes s : {Sizes{512, 512}, Sizes{1024, 1024}, Sizes{1536, 1536}, Sizes{1024, 640}, Sizes{600, 1100},
                         Sizes{70, 1000}}) {
        SCOPED_TRACE(std::to_string(s.pBits) + " x " + std::to_string(s.qBits) + " bits");
        RsaLike k;
        k.p = randomPrime(rng, s.pBits);
        do k.q = randomPrime(rng, s.qBits);
        while (k.q == k.p);
        k.n = k.p * k.q;
        const Bn lambda = (k.p - Bn(1)) * (k.q - Bn(1));
        const Bn shrinking = lambda * Bn(3) + Bn(5);
        for (const Bn &kept : {Bn::randomBelow(rng, k.n), shrinking}) {
            LaModulus m = crtModulus(k);
            m.setCrtExponent(toLaN(kept));
            const Bn longer = kept + Bn::powerOfTwo(64 * ((kept.bitLength() + 63) / 64));
            for (const Bn &x : {Bn(0), Bn(1), k.n - Bn(1), k.p, k.q * Bn(3), Bn::randomBelow(rng, k.n)}) {
                for (const Bn &e : {kept, kept + Bn(2), longer}) {
                    SCOPED_TRACE("x = " + x.hex() + ", e = " + e.hex());
                    EXPECT_EQ(value(residue(x, m) ^ toLaN(e)), modExp(x, e, k.n));
                }
            }
        }
    }
}

// The kept exponent travels with copies and goes with the CRT data: a
// modulus given another key's CRT data must not use the old halves.
TEST(LaZnExp, KeptExponentFollowsTheCrtData) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const RsaLike a = rsaLike(rng, 1024), b = rsaLike(rng, 1024);
    LaModulus m = crtModulus(a);
    m.setCrtExponent(toLaN(a.d));
    const Bn x = Bn::randomBelow(rng, a.n);
    const LaModulus copy(m);
    LaModulus assigned;
    assigned = m;
    for (const LaModulus *c : {&copy, static_cast<const LaModulus *>(&assigned)}) EXPECT_EQ(value(residue(x, *c) ^ toLaN(a.d)), modExp(x, a.d, a.n));

    m = crtModulus(b);
    const Bn y = Bn::randomBelow(rng, b.n);
    EXPECT_EQ(value(residue(y, m) ^ toLaN(a.d)), modExp(y, a.d, b.n));
    // Without CRT data there is nothing to keep it with.
    LaModulus plain(toLaN(b.n), 8);
    plain.setCrtExponent(toLaN(b.d));
    EXPECT_EQ(value(residue(y, plain) ^ toLaN(b.d)), modExp(y, b.d, b.n));
}

// Exponents whose windows are mostly zero (each multiplies by the entry for
// 1) in every representation, and CRT exponents whose halves reduce to a few
// bits, so that the padded top windows are zero and the power starts from 1.
TEST(LaZnExp, ZeroWindows) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    const Bn n = orvalis::test::randomOdd(rng, 1024);
    const Bn top = Bn::powerOfTwo(1023);
    const Bn sparse[] = {top, top + Bn(1), top + Bn::powerOfTwo(500), top + Bn::powerOfTwo(5) + Bn(1),
                         Bn::powerOfTwo(40) + Bn(0x1f)};
    for (int option : {0, 8, 16}) {
        const LaModulus m(toLaN(n), option);
        const Bn x = Bn::randomBelow(rng, n);
        for (const Bn &e : sparse)
            EXPECT_EQ(value(residue(x, m) ^ toLaN(e)), modExp(x, e, n)) << "option " << option << ", e = " << e.hex();
    }
    const RsaLike k = rsaLike(rng, 2048);
    const LaModulus crt = crtModulus(k);
    const Bn lambda = (k.p - Bn(1)) * (k.q - Bn(1));
    for (const Bn &e : {lambda + Bn(3), lambda * Bn(5) + Bn::powerOfTwo(64) + Bn(1), lambda + lambda - Bn(1)}) {
        const Bn x = Bn::randomBelow(rng, k.n);
        EXPECT_EQ(value(residue(x, crt) ^ toLaN(e)), modExp(x, e, k.n)) << "e = " << e.hex();
    }
}

// Lengths of every strip of the vector scan (8, 4, 2 and 1 vectors, odd
// words; 8 and 12 words are the curve points), over an even and an odd
// count of entries; an index past the entries (the curves' digit 0) reads
// zeros.
TEST(LaZnExp, MaskedSelectReturnsEachEntry) {
    for (const unsigned int entries : {2u, 3u, 16u, 64u}) {
        for (const LaWordLen len : {1u, 3u, 8u, 12u, 16u, 17u, 24u, 25u, 33u, 47u, 64u}) {
            std::vector<LaWord> table(entries * len);
            for (std::size_t i = 0; i < table.size(); ++i) table[i] = ~LaWord{0} - i * 0x9e3779b97f4a7c15u;
            std::vector<LaWord> out(len + 1, 0x5555);
            for (unsigned int j = 0; j < entries; ++j) {
                laSelectEntry(out.data(), table.data(), entries, len, j);
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + len, table.begin() + j * len))
                    << entries << " entries of " << len << " words, entry " << j;
                EXPECT_EQ(out[len], 0x5555u);
            }
            for (const unsigned int past : {entries, ~0u}) {
                laSelectEntry(out.data(), table.data(), entries, len, past);
                EXPECT_TRUE(std::all_of(out.begin(), out.begin() + len, [](LaWord x) { return x == 0; }))
                    << entries << " entries of " << len << " words, index " << past;
            }
        }
    }
}

// The tier's masked read and each vector form that this processor runs
// (whatever the tier chose) against the plain SSE2 strips, on the
// point-sized entries that have their own routines and on their neighbours,
// over even and odd counts: tables of all-ones, zero and random words,
// every index and indices past the entries. Each returns with the upper
// halves of the vector registers clean.
TEST(LaZnExp, MaskedSelectFormsAgree) {
    using Routine = void (*)(LaWord *, const LaWord *, unsigned int, LaWordLen, unsigned int);
    const auto plain = [](LaWord *out, const LaWord *table, unsigned int entries, LaWordLen len, unsigned int index) {
        laselect::selectEntryBy<laselect::Vector2>(out, table, entries, len, index);
    };
    std::vector<std::pair<std::string, Routine>> forms{{"tier", laSelectEntry}};
#if defined(__x86_64__)
    const orvalis::platform::CpuFeatures &f = orvalis::platform::cpuFeatures();
    if (f.sse41) forms.emplace_back("sse4.1", laselect::selectEntrySse41);
    if (f.avx2) forms.emplace_back("avx2", laselect::selectEntryAvx2);
    if (f.avx512f) forms.emplace_back("avx512", laselect::selectEntryAvx512);
#endif
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const unsigned int entries : {1u, 2u, 3u, 16u, 63u, 64u}) {
        for (const LaWordLen len : {7u, 8u, 9u, 12u}) {
            for (const int fill : {0, 1, 2}) {
                std::vector<LaWord> table(std::size_t{entries} * len);
                for (LaWord &w : table) {
                    w = fill == 0 ? ~LaWord{0} : 0;
                    if (fill == 2)
                        for (const std::uint8_t o : rng.bytes(sizeof w)) w = w << 8 | o;
                }
                std::vector<unsigned int> indices{entries, entries + 1, ~0u, 0x80000000u};
                for (unsigned int j = 0; j < entries; ++j) indices.push_back(j);
                for (const unsigned int index : indices) {
                    std::vector<LaWord> want(len + 1, 0x5555), got(len + 1, 0x5555);
                    plain(want.data(), table.data(), entries, len, index);
                    for (const auto &[name, routine] : forms) {
                        std::fill(got.begin(), got.end(), 0x5555);
                        orvalis::test::clearUpperVectorState();
                        routine(got.data(), table.data(), entries, len, index);
                        const bool dirty = orvalis::test::upperVectorStateInUse();
                        EXPECT_EQ(got, want) << name << ": " << entries << " entries of " << len << " words, fill "
                                             << fill << ", index " << index;
                        EXPECT_FALSE(dirty) << name << " leaves the upper vector state in use: " << entries
                                            << " entries of " << len << " words";
                    }
                }
            }
        }
    }
}

TEST(LaZnExp, IfmaPairSizes) {
    struct Case {
        unsigned int bits0, bits1;
        bool served;
    };
    for (const Case c : {Case{830, 830, false}, Case{831, 831, true}, Case{1024, 900, true}, Case{1038, 1039, false},
                         Case{1536, 1536, true}, Case{2048, 2048, true}, Case{2078, 2078, true},
                         Case{2079, 2079, false}, Case{1024, 1536, false}})
        EXPECT_EQ(laExpPairIfmaServes(c.bits0, c.bits1), c.served) << c.bits0 << ", " << c.bits1;

    if (!laIfmaAvailable()) GTEST_SKIP() << "processor without AVX-512 IFMA";
    // Even moduli and unserved sizes are refused, the results untouched.
    TestRandom rng;
    const Bn odd = orvalis::test::randomOdd(rng, 1024), small = orvalis::test::randomOdd(rng, 512);
    for (const Bn &other : {odd + Bn(1), small}) {
        const LaN m[2] = {toLaN(odd), toLaN(other)}, x[2] = {LaN("5"), LaN("5")}, e[2] = {LaN("3"), LaN("3")};
        LaN out[2] = {LaN("77"), LaN("77")};
        EXPECT_FALSE(laExpPairIfma(out, x, e, m));
        EXPECT_TRUE(out[0] == 77u && out[1] == 77u);
    }
}

// Both halves against the oracle at the edges of each limb count, with
// exponents of unequal lengths (the shorter one's top windows are zero) and
// the bases 0, 1 and m - 1, on 256-bit and on 512-bit registers whatever the
// routine table chooses.
TEST(LaZnExp, IfmaPairAgreesWithOracle) {
    if (!laIfmaAvailable()) GTEST_SKIP() << "processor without AVX-512 IFMA";
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const LaIfmaWidth width : {LaIfmaWidth::bits256, LaIfmaWidth::bits512}) {
        for (int bits : {831, 1024, 1038, 1039, 1246, 1247, 1454, 1536, 1662, 1870, 2048, 2078}) {
            SCOPED_TRACE(std::to_string(width == LaIfmaWidth::bits512 ? 512 : 256) + "-bit registers, " +
                         std::to_string(bits) + " bits");
            const Bn m0 = orvalis::test::randomOdd(rng, bits);
            // The second modulus one bit shorter (all ones at 2048 bits) within the same limb count: as
            // long at the first length of a count (831 + 208k bits).
            const Bn m1 = bits == 2048 ? Bn::powerOfTwo(bits) - Bn(1)
                                       : orvalis::test::randomOdd(rng, bits % 208 == 207 ? bits : bits - 1);
            const Bn ones = Bn::powerOfTwo(bits) - Bn(1);
            const std::pair<Bn, Bn> exps[] = {{Bn(0), Bn(1)},
                                              {Bn(2), Bn(65537)},
                                              {Bn::randomBits(rng, bits), Bn::randomBits(rng, 40)},
                                              {Bn::randomBits(rng, 7), ones},
                                              {ones, Bn::randomBits(rng, bits + 3)}};
            const std::pair<Bn, Bn> bases[] = {{Bn::randomBelow(rng, m0), Bn::randomBelow(rng, m1)},
                                               {Bn(0), m1 - Bn(1)},
                                               {m0 - Bn(1), Bn(1)}};
            for (const auto &[e0, e1] : exps) {
                for (const auto &[x0, x1] : bases) {
                    SCOPED_TRACE("e = " + e0.hex() + ", " + e1.hex() + "; x = " + x0.hex() + ", " + x1.hex());
                    const LaN m[2] = {toLaN(m0), toLaN(m1)}, x[2] = {toLaN(x0), toLaN(x1)},
                              e[2] = {toLaN(e0), toLaN(e1)};
                    LaN out[2];
                    ASSERT_TRUE(laExpPairIfma(out, x, e, m, width));
                    EXPECT_EQ(orvalis::test::toBn(out[0]), modExp(x0, e0, m0));
                    EXPECT_EQ(orvalis::test::toBn(out[1]), modExp(x1, e1, m1));
                }
            }
        }
    }
}

}  // namespace
