#pragma once

#include <cstdint>
#include <memory>

#include "labasic/latypes.h"

// Keccak-f[1600] sponge record (FIPS 202). Lane (x, y) is lanes[x + 5y];
// octet i of a rate block goes into lane i / 8 at bit 8 * (i % 8), and
// output octets leave the lanes in the same order. All records share one
// table of round constants.
struct LaKeccak {
    std::uint64_t lanes[25];
    std::int32_t rateWords;     // rate in 64-bit words
    LaOctet queue[200];         // a partial rate block
    std::int32_t queued;        // octets waiting in queue
    std::int32_t outputOctets;
    LaOctet suffix;             // domain bits with the first padding bit
};

// A record with every field zero.
void keccakInit(LaKeccak &k);
// Lanes and queue to zero, nothing queued; rate, output length and suffix stay.
void keccakReset(LaKeccak &k);
// The SHA-3 parameters for a 224-, 256-, 384- or 512-bit digest; any other
// value is taken as 256.
void keccakSetSha3(LaKeccak &k, int bits);
void keccakSetRate(LaKeccak &k, int words);
// Whole rate blocks straight from `data`; only a partial block is queued.
void keccakAbsorb(LaKeccak &k, const LaOctet *data, unsigned int octets);
// Pads the queued octets with the suffix and the final bit and absorbs them.
void keccakPad(LaKeccak &k);
void keccakSqueeze(LaKeccak &k, LaOctet *out, unsigned int octets);
// The 24 rounds of Keccak-f[1600] on the lanes, in place.
void keccakPermute(LaKeccak &k);

// Wipes a sponge, then frees it.
struct LaKeccakDeleter {
    void operator()(LaKeccak *k) const noexcept;
};
using LaKeccakPtr = std::unique_ptr<LaKeccak, LaKeccakDeleter>;

// A new record from keccakInit.
LaKeccakPtr laKeccakCreate();
// A new record copied whole from `k`.
LaKeccakPtr laKeccakCopy(const LaKeccak &k);
