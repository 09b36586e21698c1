#pragma once

#include "labasic/latypes.h"

// Small bit helpers of the word layer.

// x hidden from the optimiser, so that masks made from secret values stay
// masks and are not turned back into branches.
inline LaWord laOpaqueWord(LaWord x) {
    __asm__("" : "+r"(x));
    return x;
}

// All ones when a == b, else 0, without a branch.
inline LaWord laEqualMask(LaWord a, LaWord b) {
    const LaWord d = laOpaqueWord(a ^ b);
    return ((d | (0 - d)) >> (LA_WORD_BITS - 1)) - 1;
}

// Words of `a` up to its highest non-zero word (0 for zero).
inline LaWordLen laSignificantWords(const LaWord *a, LaWordLen n) {
    while (n > 0 && a[n - 1] == 0) --n;
    return n;
}

// Bit length of one word (0 for zero).
inline unsigned int laWordBitLen(LaWord w) {
    return w == 0 ? 0 : 64u - static_cast<unsigned int>(__builtin_clzll(static_cast<unsigned long long>(w)));
}

// Trailing zero bits of a non-zero number of n words (0 for zero).
inline unsigned int laTrailingZeroBits(const LaWord *a, LaWordLen n) {
    for (LaWordLen i = 0; i < n; ++i)
        if (a[i] != 0) return i * LA_WORD_BITS + static_cast<unsigned int>(__builtin_ctzll(a[i]));
    return 0;
}
