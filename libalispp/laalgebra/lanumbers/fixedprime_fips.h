#pragma once

// Fast reduction by a published decomposition on 32-bit words: T, read as
// 32-bit words c0, c1, ..., is congruent to a signed sum of terms, each term
// a coefficient times a vector of those words. The sum is accumulated column
// by column with a signed carry, then brought into [0, p) by adding or
// subtracting p.

#include <cstdint>

#include "laalgebra/lanumbers/fixedprime_field.h"

namespace lafixedprime {

inline constexpr signed char Z = -1;  // a zero entry of a term

// Cols 32-bit entries, most significant first as published; entry i names
// the word c_i of T, or Z.
template <int Cols> struct Term {
    int coefficient;
    signed char words[Cols];
};

template <int Cols, int Terms> struct Decomposition {
    Term<Cols> terms[Terms];
};

LA_KERNEL_INLINE std::int64_t word32(const LaWord *t, int i) {
    return static_cast<std::uint32_t>(t[i / 2] >> (32 * (i % 2)));
}

// T (2n words) = T mod p by the decomposition D of the prime P: the result in
// t[0..n-1], words n..used-1 cleared (those above are neither read nor
// written). Returns the last comparison (-1).
template <LaFixedPrime P, const auto &D> LA_KERNEL_INLINE int reduceByDecomposition(LaWord *t, LaWordLen used) {
    constexpr LaWordLen n = PRIME<P>.n;
    constexpr int cols = static_cast<int>(sizeof(D.terms[0].words));
    LaWord r[n] = {};
    std::int64_t acc = 0;
#pragma GCC unroll 12
    for (int k = 0; k < cols; ++k) {
#pragma GCC unroll 10
        for (const auto &term : D.terms) {
            const int i = term.words[cols - 1 - k];
            if (i != Z) acc += term.coefficient * word32(t, i);
        }
        r[k / 2] |= static_cast<LaWord>(static_cast<std::uint32_t>(acc)) << (32 * (k % 2));
        acc >>= 32;
    }
    if constexpr (cols % 2 != 0) {
        // The carry fills the upper half of the top word as a signed value.
        r[n - 1] |= static_cast<LaWord>(acc) << 32;
        acc >>= 32;
    }
    const int cmp = settle(r, acc, PRIME<P>.words, n);
    copyRows(t, r, n);
    for (LaWordLen k = n; k < used; ++k) t[k] = 0;
    return cmp;
}

}  // namespace lafixedprime
