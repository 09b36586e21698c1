/*
 * Checks that TestRandom gives a repeatable stream for a seed, takes the seed from
 * ORVALIS_TEST_SEED when none is passed, and keeps to the bounds it is given. The tests that draw
 * with the environment's seed put seedText in the trace, so a failing run can be repeated.
 */
#include "testsupport/random_data.h"

#include <cstdlib>
#include <algorithm>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace orvalis::test {
namespace {

TEST(TestRandom, SameSeedSameStreamOtherSeedOtherStream) {
    TestRandom a(42), b(42), c(43);
    const Bytes fromA = a.bytes(37);
    EXPECT_EQ(fromA, b.bytes(37));
    EXPECT_NE(fromA, c.bytes(37));
    // Both have drawn 37 bytes by now, so equal use must leave them at the same place in the
    // stream.
    EXPECT_EQ(a.uniform(0, 1000000), b.uniform(0, 1000000));
    EXPECT_EQ(a.seedText(), "ORVALIS_TEST_SEED=42");
}

TEST(TestRandom, SeedComesFromEnvironment) {
    const char *given = std::getenv("ORVALIS_TEST_SEED");
    // Copied into a string, since the pointer from getenv may become invalid once setenv or
    // unsetenv runs.
    const std::optional<std::string> saved = given ? std::optional<std::string>(given) : std::nullopt;
    ASSERT_EQ(setenv("ORVALIS_TEST_SEED", "0x10", 1), 0);
    EXPECT_EQ(TestRandom().seed(), 16u);
    // Trailing letters are refused; the seed does not become 12.
    ASSERT_EQ(setenv("ORVALIS_TEST_SEED", "12abc", 1), 0);
    EXPECT_THROW(TestRandom(), std::invalid_argument);
    ASSERT_EQ(unsetenv("ORVALIS_TEST_SEED"), 0);
    EXPECT_EQ(TestRandom().seed(), TestRandom().seed());  // the fixed default
    if (saved) setenv("ORVALIS_TEST_SEED", saved->c_str(), 1);
}

TEST(TestRandom, UniformStaysInsideAndReachesBothBounds) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    bool sawLo = false, sawHi = false;
    // Seven values are possible, so 2000 even draws practically cannot miss one of the bounds.
    for (int i = 0; i < 2000; ++i) {
        const std::size_t v = rng.uniform(3, 9);
        ASSERT_GE(v, 3u);
        ASSERT_LE(v, 9u);
        sawLo |= v == 3;
        sawHi |= v == 9;
    }
    EXPECT_TRUE(sawLo && sawHi);
    EXPECT_EQ(rng.uniform(5, 5), 5u);
    EXPECT_THROW(rng.uniform(6, 5), std::invalid_argument);
}

TEST(TestRandom, PiecesCoverTheDataInOrder) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    for (std::size_t length : {0u, 1u, 15u, 16u, 17u, 1000u}) {
        const Bytes data = rng.bytes(length);
        for (int round = 0; round < 50; ++round) {
            const std::vector<std::size_t> points = rng.splitPoints(length, 8);
            // At most 8 pieces need at most 9 points, and even a length of 0 keeps both ends, as
            // {0, 0}.
            ASSERT_GE(points.size(), 2u);
            ASSERT_LE(points.size(), 9u);
            EXPECT_EQ(points.front(), 0u);
            EXPECT_EQ(points.back(), length);
            EXPECT_TRUE(std::is_sorted(points.begin(), points.end()));

            Bytes joined;
            for (auto piece : rng.pieces(data, 8)) joined.insert(joined.end(), piece.begin(), piece.end());
            EXPECT_EQ(joined, data);
        }
    }
    EXPECT_EQ(rng.splitPoints(10, 1), (std::vector<std::size_t>{0, 10}));
}

}  // namespace
}  // namespace orvalis::test
