/*
 * Checks the arithmetic and the hint decoder beneath the verifier directly. The NTT route is
 * compared with a slow product computed from the definition, on random polynomials whose seed is
 * traced on failure. The hint tests build encodings octet by octet, then check which are accepted
 * and which bits an accepted one sets.
 */
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

#include "../src/mldsa_encoding.h"
#include "../src/mldsa_ntt.h"
#include "testsupport/random_data.h"

namespace {

using mldsa::N;
using mldsa::Poly;
using mldsa::Q;

// The % operator keeps the sign of the dividend, so Q is added and the remainder taken again: -1
// becomes Q - 1.
std::int64_t modQ(std::int64_t a) { return ((a % Q) + Q) % Q; }

// Shifting the draw down by magnitude gives coefficients of both signs. For Q - 1 the doubled
// value is 16760832, well within 32 bits.
Poly randomPoly(orvalis::test::TestRandom &rng, std::int32_t magnitude) {
    Poly p;
    for (std::int32_t &x : p.c)
        x = static_cast<std::int32_t>(static_cast<std::int64_t>(rng.uniform(0, 2 * magnitude)) - magnitude);
    return p;
}

// a * b in Z_q[X] / (X^256 + 1), by the school method.
std::vector<std::int64_t> negacyclicProduct(const Poly &a, const Poly &b) {
    std::vector<std::int64_t> r(N, 0);
    for (int i = 0; i < N; ++i)
        for (int j = 0; j < N; ++j) {
            const std::int64_t t = modQ(static_cast<std::int64_t>(a.c[i]) * b.c[j]);
            // X^256 equals -1, so a term of degree 256 or more wraps round with its sign changed:
            // X^200 times X^100 gives -X^44.
            if (i + j < N)
                r[i + j] = modQ(r[i + j] + t);
            else
                r[i + j - N] = modQ(r[i + j - N] - t);
        }
    return r;
}

// Multiplication through the NTT as the verifier does it (Montgomery
// products, then the inverse) equals the school product, for the full
// input range (|coefficient| < q).
TEST(MlDsaNtt, ProductThroughNttEqualsSchoolProduct) {
    orvalis::test::TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (const std::int32_t magnitude : {1, 1 << 19, Q - 1}) {
        const Poly a = randomPoly(rng, magnitude), b = randomPoly(rng, Q - 1);
        Poly aHat = a, bHat = b, c;
        mldsa::ntt(aHat);
        mldsa::ntt(bHat);
        for (int j = 0; j < N; ++j) {
            ASSERT_LT(std::abs(aHat.c[j]), Q);
            c.c[j] = mldsa::montgomeryReduce(static_cast<std::int64_t>(aHat.c[j]) * bHat.c[j]);
        }
        mldsa::invNttFromMontgomery(c);
        const auto expected = negacyclicProduct(a, b);
        for (int j = 0; j < N; ++j) {
            ASSERT_LT(std::abs(c.c[j]), Q);
            // The inverse may leave negative representatives, while the school product lies in [0,
            // Q); freeze brings both to the same form before comparing.
            ASSERT_EQ(mldsa::freeze(c.c[j]), expected[j]) << "coefficient " << j << ", magnitude " << magnitude;
        }
    }
}

// HintBitUnpack on ML-DSA-44 (omega = 80, k = 4): y holds the positions of
// all rows, then the running count after each row.
struct HintCase {
    const char *name;
    std::vector<std::uint8_t> positions;  // the first octets of y, the rest 0
    std::uint8_t counts[4];
    bool wellFormed;
};

std::vector<std::uint8_t> hintOctets(const HintCase &c) {
    const mldsa::Params &p = mldsa::ML_DSA_44;
    std::vector<std::uint8_t> y(static_cast<std::size_t>(p.omega + p.k), 0);
    std::copy(c.positions.begin(), c.positions.end(), y.begin());
    // The counts fill the last four octets, at index 80 to 83, however few positions were given.
    std::copy(c.counts, c.counts + 4, y.begin() + p.omega);
    return y;
}

TEST(MlDsaHints, EncodingRules) {
    std::vector<std::uint8_t> allPositions(80);
    // Each row of 20 gets 0, 3, up to 57, so positions rise within a row and restart where the
    // counts 20, 40 and 60 divide them.
    for (int i = 0; i < 80; ++i) allPositions[i] = static_cast<std::uint8_t>(3 * (i % 20));
    const HintCase cases[] = {
        {"no hints", {}, {0, 0, 0, 0}, true},
        {"rows may restart low", {1, 5, 255, 0, 7, 200}, {2, 3, 3, 6}, true},
        {"omega hints", allPositions, {20, 40, 60, 80}, true},
        {"count above omega", {1}, {1, 1, 1, 81}, false},
        {"count decreasing", {1, 2}, {2, 1, 2, 2}, false},
        {"repeated position", {4, 4}, {2, 2, 2, 2}, false},
        {"decreasing position", {9, 4}, {2, 2, 2, 2}, false},
        {"nonzero unused octet", {1, 2, 3}, {2, 2, 2, 2}, false},
    };
    for (const HintCase &c : cases) {
        std::uint8_t h[4][N];
        EXPECT_EQ(mldsa::hintBitUnpack(h, hintOctets(c).data(), mldsa::ML_DSA_44), c.wellFormed) << c.name;
    }
    // The last unused octet (index omega - 1) is checked too.
    HintCase last{"", std::vector<std::uint8_t>(80, 0), {3, 3, 3, 3}, false};
    last.positions = {0, 1, 2};
    last.positions.resize(80, 0);
    // Octets 3 to 78 stay zero and row 0 is well formed, so only this octet can cause the refusal.
    last.positions[79] = 1;
    std::uint8_t h[4][N];
    EXPECT_FALSE(mldsa::hintBitUnpack(h, hintOctets(last).data(), mldsa::ML_DSA_44));
}

TEST(MlDsaHints, PositionsBecomeHintBits) {
    const HintCase c{"", {1, 5, 255, 0, 7, 200}, {2, 3, 3, 6}, true};
    std::uint8_t h[4][N];
    ASSERT_TRUE(mldsa::hintBitUnpack(h, hintOctets(c).data(), mldsa::ML_DSA_44));
    // The counts cut the six positions into the ranges [0, 2), [2, 3), [3, 3) and [3, 6), which
    // leaves the third row empty.
    const std::vector<std::vector<int>> expected = {{1, 5}, {255}, {}, {0, 7, 200}};
    for (int i = 0; i < 4; ++i) {
        std::vector<int> set;
        for (int j = 0; j < N; ++j)
            if (h[i][j]) set.push_back(j);
        EXPECT_EQ(set, expected[i]) << "row " << i;
    }
}

}  // namespace
