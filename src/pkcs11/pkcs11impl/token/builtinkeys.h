#pragma once

#include <cstdint>

#include "libsmartcard/sc_secretbytes.h"

// One built-in secure-messaging key set.
struct SCSymKeySet {
    int kind = 0;               // SC_BC_ALGO_*
    std::int32_t number = 0;
    std::int32_t reference = -1;
    std::int32_t flags = 0;
    std::uint32_t keyLength = 0;  // of the first key value
    SCSecretBytes key;
    SCSecretBytes key2;
    SCSecretBytes further[4];   // not filled for the built-in sets
};

// The first built-in key set of that kind after `after` (from the first
// when null), or none. The sets are made on first use from the key values
// the build was configured with; a set whose values were not configured is
// not there.
const SCSymKeySet *FindBuiltinKeySet(int kind, const SCSymKeySet *after);
