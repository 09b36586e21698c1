/*
 * Makes test data from one seeded engine that all methods advance, so a run repeats only with the
 * same seed and the same order of calls.
 */
#include "testsupport/random_data.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace orvalis::test {

namespace {

constexpr std::uint64_t kDefaultSeed = 20240611;

std::uint64_t seedFromEnvironment() {
    const char *text = std::getenv("ORVALIS_TEST_SEED");
    if (text == nullptr || *text == '\0') return kDefaultSeed;
    char *end = nullptr;
    // Base 0 takes the base from the prefix: "0x10" is 16, "010" is 8.
    const unsigned long long seed = std::strtoull(text, &end, 0);
    // Trailing text such as "12x" is refused, so that a mistyped seed does not pass unnoticed.
    if (*end != '\0') throw std::invalid_argument(std::string("ORVALIS_TEST_SEED is not a number: ") + text);
    return seed;
}

}  // namespace

TestRandom::TestRandom() : TestRandom(seedFromEnvironment()) {}

TestRandom::TestRandom(std::uint64_t seed) : seed_(seed), engine_(seed) {}

std::string TestRandom::seedText() const { return "ORVALIS_TEST_SEED=" + std::to_string(seed_); }

Bytes TestRandom::bytes(std::size_t n) {
    Bytes out(n);
    // Each draw gives up to eight octets, lowest first; n = 10 takes two draws and drops six
    // octets of the second.
    for (std::size_t i = 0; i < n; i += 8) {
        std::uint64_t word = engine_();
        for (std::size_t j = i; j < n && j < i + 8; ++j, word >>= 8) out[j] = static_cast<std::uint8_t>(word);
    }
    return out;
}

std::size_t TestRandom::uniform(std::size_t lo, std::size_t hi) {
    if (lo > hi) throw std::invalid_argument("TestRandom::uniform: lo > hi");
    return std::uniform_int_distribution<std::size_t>(lo, hi)(engine_);
}

std::vector<std::size_t> TestRandom::splitPoints(std::size_t length, std::size_t maxPieces) {
    // A maxPieces of 0 counts as 1.
    const std::size_t pieceCount = uniform(1, std::max<std::size_t>(maxPieces, 1));
    // For length 10 and three pieces, draws of 7 and 3 give 0, 3, 7, 10; equal draws give empty
    // pieces.
    std::vector<std::size_t> points{0, length};
    for (std::size_t i = 1; i < pieceCount; ++i) points.push_back(uniform(0, length));
    std::sort(points.begin(), points.end());
    return points;
}

std::vector<std::span<const std::uint8_t>> TestRandom::pieces(const Bytes &data, std::size_t maxPieces) {
    // The spans point into `data`, which must outlive them unchanged.
    const std::vector<std::size_t> points = splitPoints(data.size(), maxPieces);
    std::vector<std::span<const std::uint8_t>> out;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
        out.emplace_back(data.data() + points[i], points[i + 1] - points[i]);
    return out;
}

}  // namespace orvalis::test
