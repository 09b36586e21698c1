// SHA-512 compression with BMI2's rotations, which need no copy of the
// rotated word.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "cpu/cpufeatures.h"
#include "labasic/latypes.h"
#include "lahash/laendian.h"
#include "lahash/sha512_routines.h"

bool laSha512Bmi2Supported() { return orvalis::platform::cpuFeatures().bmi2; }

// Everything below for BMI2, the shared rounds included (the headers they
// use are read above, so that none of their inline functions takes the
// target).
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi2")
#endif

#include "lahash/sha512_asm_rounds.h"

void laSha512CompressBmi2(std::uint64_t *state, const LaOctet *blocks, std::size_t count) {
#if defined(LA_SHA512_ASM_ROUNDS)
    lasha512::asmCompressBlocks<true>(state, blocks, count);
#else
    lasha512::compressBlocks<false>(state, blocks, count);
#endif
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
