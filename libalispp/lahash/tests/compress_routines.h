#pragma once

// The SHA-256 and SHA-512 compression routines a process can run, and a
// compression routine against the portable one of its algorithm.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "labasic/latypes.h"
#include "lahash/sha256_compress.h"
#include "lahash/sha512_routines.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"
#include "testsupport/vector_state.h"

// A compression routine of 32- or 64-bit words and its label.
template <typename Word> struct Routine {
    const char *name;
    void (*compress)(Word *, const LaOctet *, std::size_t);
};
using Sha256Routine = Routine<std::uint32_t>;
using Sha512Routine = Routine<std::uint64_t>;

// The SHA-256 and SHA-512 routines the processor (capped by the CPU tier)
// can run, the portable one first.
inline std::vector<Sha256Routine> sha256Routines() {
    std::vector<Sha256Routine> out{{"portable", laSha256CompressPortable}};
    if (laShaSse2Supported()) out.push_back({"sse2", laSha256CompressSse2});
    if (laShaExtSupported()) out.push_back({"sha-ext", laSha256CompressShaExt});
    return out;
}
inline std::vector<Sha512Routine> sha512Routines() {
    std::vector<Sha512Routine> out{{"portable", laSha512CompressPortable}};
    if (laSha512Avx2Supported()) out.push_back({"avx2", laSha512CompressAvx2});
    if (laSha512Bmi2Supported()) out.push_back({"bmi2", laSha512CompressBmi2});
    return out;
}

// `trials` calls of both routines from the same random chaining state over
// the same random blocks, blocksOf(i) blocks in call i; fails at the first
// call whose states differ, or that leaves the upper halves of the vector
// registers in use.
template <typename Word, std::size_t StateWords, typename BlocksOf>
void expectSameAsPortable(void (*portable)(Word *, const LaOctet *, std::size_t),
                          void (*routine)(Word *, const LaOctet *, std::size_t), std::size_t blockOctets, int trials,
                          orvalis::test::TestRandom &rng, BlocksOf blocksOf) {
    for (int i = 0; i < trials; ++i) {
        const std::size_t blocks = blocksOf(i);
        const orvalis::test::Bytes data = rng.bytes(blockOctets * blocks);
        const orvalis::test::Bytes seed = rng.bytes(sizeof(Word) * StateWords);
        Word expected[StateWords], actual[StateWords];
        std::memcpy(expected, seed.data(), sizeof expected);
        std::memcpy(actual, seed.data(), sizeof actual);
        portable(expected, data.data(), blocks);
        orvalis::test::clearUpperVectorState();
        routine(actual, data.data(), blocks);
        const bool dirty = orvalis::test::upperVectorStateInUse();
        ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected))
            << blocks << " blocks: " << orvalis::test::toHex(data);
        ASSERT_FALSE(dirty) << blocks << " blocks: the upper vector state is left in use";
    }
}
