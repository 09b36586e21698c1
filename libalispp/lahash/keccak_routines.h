#pragma once

#include <cstdint>

// The Keccak-f[1600] permutation routines over the 25 lanes: the portable
// one (complemented lanes, no ANDN) and the same rounds on true lanes
// compiled for BMI1 and BMI2 (ANDN in chi, RORX); call the latter only when
// laKeccakPermuteBmiSupported(). keccakPermute runs the one chosen once per
// process.
void laKeccakPermutePortable(std::uint64_t *lanes);
void laKeccakPermuteBmi(std::uint64_t *lanes);
// Whether the processor (capped by the CPU tier) has BMI1 and BMI2.
bool laKeccakPermuteBmiSupported();
