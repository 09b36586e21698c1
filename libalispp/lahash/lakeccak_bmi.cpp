// Keccak-f[1600] on true lanes compiled for BMI1 and BMI2: chi takes one
// ANDN per lane, which beats the complemented lanes' NOT-free forms, and the
// rotations need no copies.

#include <array>
#include <bit>
#include <cstdint>

#include "cpu/cpufeatures.h"
#include "lahash/keccak_routines.h"

bool laKeccakPermuteBmiSupported() {
    const auto &cpu = orvalis::platform::cpuFeatures();
    return cpu.bmi1 && cpu.bmi2;
}

// Everything below for BMI1 and BMI2, the shared rounds included (the
// headers they use are read above, so that none of their inline functions
// takes the target).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi,bmi2")
#endif

#include "lahash/keccak_permute.h"

void laKeccakPermuteBmi(std::uint64_t *lanes) { lakeccak::permuteLanes<false>(lanes); }

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
