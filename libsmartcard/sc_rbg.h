#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

class LaRbgDss32;

// The card library's random generator: LaRbgDss32 seeded from system
// randomness, clocks and the caller's seed data. Library failures are
// reported as false or null.

// `len` bytes of system randomness; false when the system gives none.
bool scSystemRandom(std::uint8_t *out, std::size_t len);
// A seeded generator; null when it cannot be made or seeded.
std::unique_ptr<LaRbgDss32> scRbgCreate(const std::uint8_t *seedData, std::size_t seedLen);
// Seeds `rbg`; false, leaving it unseeded, when no system randomness was obtained.
bool scRbgSeed(LaRbgDss32 &rbg, const std::uint8_t *seedData, std::size_t seedLen);
bool scRbgInit(LaRbgDss32 &rbg, const std::uint8_t *seed, std::size_t len);
bool scRbgGenerate(LaRbgDss32 &rbg, std::uint8_t *out, std::size_t len);
// `len` bytes from a generator made for this call.
bool scRandomBytes(std::uint8_t *out, std::size_t len, const std::uint8_t *seedData, std::size_t seedLen);
