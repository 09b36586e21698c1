#pragma once

// Fast reduction by a published decomposition on 32-bit words: T, read as
// 32-bit words c0, c1, ..., is congruent to a signed sum of terms, each term
// a coefficient times a vector of those words. The sum is accumulated column
// by column with a signed carry, then settled into [0, p).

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
// written). For any words of T the sum lies in (-2^k + 2^(k-32), 4*2^k), k
// the prime's bits (bounds from the weight of each word in the terms): its
// part above bit k is -1 at least, and then its low bits exceed d, so that
// settle's fold takes it into [0, 2^k + 3d), below 2p.
template <LaFixedPrime P, const auto &D> LA_KERNEL_INLINE void reduceByDecomposition(LaWord *t, LaWordLen used) {
    using S = Settling<P>;
    constexpr LaWordLen n = S::n;
    constexpr int cols = static_cast<int>(sizeof(D.terms[0].words));
    static_assert(32 * cols == S::bits, "the columns span the prime's bits");
    LaWord v[S::words] = {};
    std::int64_t acc = 0;
#pragma GCC unroll 12
    for (int k = 0; k < cols; ++k) {
#pragma GCC unroll 10
        for (const auto &term : D.terms) {
            const int i = term.words[cols - 1 - k];
            if (i != Z) acc += term.coefficient * word32(t, i);
        }
        v[k / 2] |= static_cast<LaWord>(static_cast<std::uint32_t>(acc)) << (32 * (k % 2));
        acc >>= 32;
    }
    // The carry, signed, fills the rest of the words: the upper half of the
    // top word or the word above the prime's.
    v[S::top] |= static_cast<LaWord>(acc) << S::shift;
    settle<P>(t, v);
    for (LaWordLen k = n; k < used; ++k) t[k] = 0;
}

}  // namespace lafixedprime
