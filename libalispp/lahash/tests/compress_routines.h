#pragma once

// A compression routine against the portable one of its algorithm.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "labasic/latypes.h"
#include "testsupport/hex.h"
#include "testsupport/random_data.h"

// `trials` calls of both routines from the same random chaining state over
// the same random blocks, blocksOf(i) blocks in call i; fails at the first
// call whose states differ.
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
        routine(actual, data.data(), blocks);
        ASSERT_EQ(0, std::memcmp(expected, actual, sizeof expected))
            << blocks << " blocks: " << orvalis::test::toHex(data);
    }
}
