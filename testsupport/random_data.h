#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "testsupport/hex.h"

namespace orvalis::test {

// Reproducible pseudo-random test data. The seed is a fixed default, or the
// environment variable ORVALIS_TEST_SEED (decimal or 0x-hex) when set; put
// SCOPED_TRACE(rng.seedText()) in a test so that a failure names the seed.
class TestRandom {
public:
    TestRandom();                              // default or ORVALIS_TEST_SEED
    explicit TestRandom(std::uint64_t seed);   // explicit seed

    std::uint64_t seed() const { return seed_; }
    std::string seedText() const;              // "ORVALIS_TEST_SEED=<seed>"

    Bytes bytes(std::size_t n);
    std::size_t uniform(std::size_t lo, std::size_t hi);  // inclusive bounds, lo <= hi

    // Boundaries for feeding `length` octets in 1..maxPieces pieces: a sorted
    // vector that starts with 0 and ends with `length`; piece i is
    // [p[i], p[i+1]). Pieces may be empty (empty step calls are part of the test).
    std::vector<std::size_t> splitPoints(std::size_t length, std::size_t maxPieces);

    // `data` cut at splitPoints(data.size(), maxPieces).
    std::vector<std::span<const std::uint8_t>> pieces(const Bytes &data, std::size_t maxPieces);

private:
    std::uint64_t seed_;
    std::mt19937_64 engine_;
};

}  // namespace orvalis::test
