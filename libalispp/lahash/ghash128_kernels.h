#pragma once

// Internal: the GHASH routines behind LaGhash128, one set per processor
// path. All sets give identical results; tests compare them directly.

#include <cstddef>

#include "lahash/ghash128.h"

struct LaGhashKernels {
    const char *name;
    // Fills the part of `table` this set reads for the 16 octets of H.
    void (*setKey)(LaGhashTable &table, const LaOctet *h);
    // Y = (Y xor B) * H for each of `count` consecutive 16-octet blocks B;
    // `y` is the 16-octet running value.
    void (*absorb)(const LaGhashTable &table, LaOctet *y, const LaOctet *blocks, std::size_t count);
};

// Table-driven; runs everywhere.
const LaGhashKernels &laGhashPortableKernels();
// PCLMULQDQ, or null when the processor lacks it.
const LaGhashKernels *laGhashClmulKernels();
// VPCLMULQDQ on 256-bit vectors for long runs, or null when unsupported.
const LaGhashKernels *laGhashVpclmulKernels();
// The fastest set this processor supports, chosen once per process.
const LaGhashKernels &laGhashKernels();
