#pragma once

// The card manager's random generator: LaRbgDss32 always seeded from the
// system's random source (getrandom) and the clocks; caller bytes are mixed
// in, never used alone. Salts, nonces and generated codes come from it.

#include <cstddef>
#include <cstdint>
#include <memory>

class LaRbg;
class LaRbgDss32;

namespace tokendesk {

// A seeded generator, null when the system gives no randomness.
std::unique_ptr<LaRbgDss32> CreateSeededRandom(const std::uint8_t *seed = nullptr, std::size_t seedLength = 0);

}  // namespace tokendesk

// `length` random bytes from a generator made for the call; `seed` (may be
// null) is mixed into its seeding. False when it cannot be made.
bool FillRandomFromSeed(std::uint8_t *buffer, std::size_t length, const std::uint8_t *seed, std::size_t seedLength);

// Fills `length` bytes from the generator, none of them zero.
void fillNonZeroRandom(LaRbg &rbg, std::uint8_t *out, std::size_t length);
