#pragma once

#include <cstddef>
#include <cstdint>

#include "labasic/latypes.h"

// The SHA-512 compression routines over `count` 128-octet blocks: the
// portable one, the same compiled for BMI2, and one that computes the
// message schedules of four blocks at a time with AVX2 (call those only when
// their laSha512...Supported() says so). The library runs the one chosen
// once per process.
void laSha512CompressPortable(std::uint64_t *state, const LaOctet *blocks, std::size_t count);
void laSha512CompressAvx2(std::uint64_t *state, const LaOctet *blocks, std::size_t count);
// The portable routine compiled for BMI2 (its three-operand rotations).
void laSha512CompressBmi2(std::uint64_t *state, const LaOctet *blocks, std::size_t count);
// Whether the processor (capped by the CPU tier) has AVX2 and BMI2, or BMI2.
bool laSha512Avx2Supported();
bool laSha512Bmi2Supported();
