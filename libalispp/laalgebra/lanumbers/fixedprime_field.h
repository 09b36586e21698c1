#pragma once

// The field operations of the fixed primes, written once for all six. Each
// fixedprime_<prime>.cpp defines its reduction and then instantiates these
// templates for its prime (LA_FIXED_PRIME_FIELD), so that multiplication and
// squaring inline the product and the reduction. The inline forms with a
// separate target also serve the point arithmetic of the optimised curves.

#include <array>
#include <bit>
#include <cstdint>

#include "laalgebra/lanumbers/fixedprime_base.h"

namespace lafixedprime {

// The final reduction of the primes of the form 2^k - d with d far below
// 2^k (all but P-256). Each prime's fold leaves a value V in the words of
// Settling<P>, read as a signed number: the prime's k bits and the part of V
// above them, which starts at bit `shift` of word `top` (for a prime of whole
// words, the word above the prime's). settle folds that part H back once, as
// V = L + H*2^k = L + H*d mod p (L the low k bits), which the range of V
// known for each prime brings into [0, 2p), and then subtracts p, kept by the
// borrow's mask, to end in [0, p). Nothing branches on V or indexes memory by
// it.
template <LaFixedPrime P> struct Settling {
    static constexpr LaWordLen n = PRIME<P>.n;
    static constexpr int bits = 64 * static_cast<int>(n - 1) + std::bit_width(PRIME<P>.words[n - 1]);
    static constexpr LaWordLen top = bits / 64, words = top + 1;
    static constexpr int shift = bits % 64;
    static constexpr LaWord lowMask = (LaWord{1} << shift) - 1;
    // d = 2^k - p.
    static constexpr std::array<LaWord, words> d = [] {
        std::array<LaWord, words> r{};
        r[top] = LaWord{1} << shift;
        unsigned char borrow = 0;
        for (LaWordLen k = 0; k < words; ++k) {
            const LaWord pk = k < n ? PRIME<P>.words[k] : 0;
            const LaWord diff = r[k] - pk - borrow;
            borrow = (r[k] < pk || (r[k] == pk && borrow)) ? 1 : 0;
            r[k] = diff;
        }
        return r;
    }();
};

// out (n words) = V mod p for V (in the words of Settling<P>, which it
// overwrites) with L + H*d in [0, 2p); H must fit in a signed word. out may
// be v.
template <LaFixedPrime P> LA_KERNEL_INLINE void settle(LaWord *out, LaWord *v) {
    using S = Settling<P>;
    const std::int64_t h = static_cast<std::int64_t>(v[S::top]) >> S::shift;
    v[S::top] &= S::lowMask;
    __int128 acc = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < S::words; ++k) {
        acc += static_cast<__int128>(v[k]) + static_cast<__int128>(h) * static_cast<__int128>(S::d[k]);
        v[k] = static_cast<LaWord>(acc);
        acc >>= LA_WORD_BITS;
    }
    LaWord above = 0;
    if constexpr (S::words > S::n) above = v[S::n];
    lakernels::reduceOnce(out, v, PRIME<P>.words, above, S::n);
}

template <LaFixedPrime P> LA_KERNEL_INLINE void reduce(LaWord *t) {
    if constexpr (P == LaFixedPrime::SECP160R1)
        reduceSecp160r1(t);
    else if constexpr (P == LaFixedPrime::P192)
        reduceP192(t);
    else if constexpr (P == LaFixedPrime::P224)
        reduceP224(t);
    else if constexpr (P == LaFixedPrime::P256)
        reduceP256(t);
    else if constexpr (P == LaFixedPrime::P384)
        reduceP384(t);
    else
        reduceP521(t);
}

// The operations on reduced elements of n words with a separate target,
// inlined into the table members below and into the point arithmetic of the
// optimised curves. r may be any of the operands; nothing branches on the
// values.

// r = -a mod p (0 for a = 0).
template <LaFixedPrime P> LA_KERNEL_INLINE void negTo(LaWord *r, const LaWord *a) {
    constexpr auto &prime = PRIME<P>;
    const LaWord mask = ~zeroRowsMask(a, prime.n);
    unsigned char borrow = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < prime.n; ++k) r[k] = lakernels::subBit(prime.words[k], a[k], &borrow) & mask;
}

// r = a + b, less p when that is at least p (decided by a trial subtraction,
// applied as a masked one). Returns -1 when p was not subtracted, else 1 if
// the sum carried out of n words and 0 if not.
template <LaFixedPrime P> LA_KERNEL_INLINE int addTo(LaWord *r, const LaWord *a, const LaWord *b) {
    constexpr auto &prime = PRIME<P>;
    constexpr LaWordLen n = prime.n;
    LaWord sum[n];
    unsigned char carry = 0, borrow = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) sum[k] = lakernels::addBit(a[k], b[k], &carry);
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) lakernels::subBit(sum[k], prime.words[k], &borrow);
    // The sum is at least p when it carried out or p could be taken from it.
    const LaWord mask = LaWord{0} - (carry | (borrow ^ 1u));
    borrow = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) r[k] = lakernels::subBit(sum[k], prime.words[k] & mask, &borrow);
    return static_cast<int>((carry + LaWord{1}) & mask) - 1;
}

// r = a - b, plus p when that borrowed (the addition then carries out);
// returns 1 when p was added, else 0.
template <LaFixedPrime P> LA_KERNEL_INLINE int subTo(LaWord *r, const LaWord *a, const LaWord *b) {
    constexpr auto &prime = PRIME<P>;
    unsigned char borrow = 0, carry = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < prime.n; ++k) r[k] = lakernels::subBit(a[k], b[k], &borrow);
    const LaWord mask = LaWord{0} - borrow;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < prime.n; ++k) r[k] = lakernels::addBit(r[k], prime.words[k] & mask, &carry);
    return borrow;
}

// r = a/2 mod p: a, plus p when odd, shifted right by one bit.
template <LaFixedPrime P> LA_KERNEL_INLINE void halfTo(LaWord *r, const LaWord *a) {
    constexpr auto &prime = PRIME<P>;
    constexpr LaWordLen n = prime.n;
    const LaWord mask = LaWord{0} - (a[0] & 1);
    LaWord sum[n];
    unsigned char carry = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) sum[k] = lakernels::addBit(a[k], prime.words[k] & mask, &carry);
#pragma GCC unroll 9
    for (LaWordLen k = 0; k + 1 < n; ++k) r[k] = (sum[k] >> 1) | (sum[k + 1] << (LA_WORD_BITS - 1));
    r[n - 1] = (sum[n - 1] >> 1) | (static_cast<LaWord>(carry) << (LA_WORD_BITS - 1));
}

// Products of the primes without routines of their own: the product kernel
// into a 2n-word buffer, then the reduction.
template <LaFixedPrime P> struct RowProducts {
    static LA_KERNEL_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        LaWord t[2 * PRIME<P>.n];
        lakernels::mulRows(t, a, b, PRIME<P>.n);
        reduce<P>(t);
        copyRows(r, t, PRIME<P>.n);
    }
    static LA_KERNEL_INLINE void sqr(LaWord *r, const LaWord *a) {
        LaWord t[2 * PRIME<P>.n];
        lakernels::sqrRows(t, a, PRIME<P>.n);
        reduce<P>(t);
        copyRows(r, t, PRIME<P>.n);
    }
};

}  // namespace lafixedprime

template <LaFixedPrime P> void specialMulFixed(LaWord *t, const LaWord *a, const LaWord *b) {
    lakernels::mulRows(t, a, b, lafixedprime::PRIME<P>.n);
    lafixedprime::reduce<P>(t);
}

template <LaFixedPrime P> void specialSqrFixed(LaWord *t, const LaWord *a) {
    lakernels::sqrRows(t, a, lafixedprime::PRIME<P>.n);
    lafixedprime::reduce<P>(t);
}

// 0 stays 0: negTo writes back the zero words it read.
template <LaFixedPrime P> void negModFixed(LaWord *x) { lafixedprime::negTo<P>(x, x); }

template <LaFixedPrime P> int addModFixed(LaWord *x, const LaWord *y) { return lafixedprime::addTo<P>(x, x, y); }

template <LaFixedPrime P> int subModFixed(LaWord *x, const LaWord *y) { return lafixedprime::subTo<P>(x, x, y); }

template <LaFixedPrime P> void mulModFixed(LaWord *x, const LaWord *y) {
    constexpr LaWordLen n = lafixedprime::PRIME<P>.n;
    specialMulFixed<P>(x + n, x, y);
    lafixedprime::copyRows(x, x + n, n);
}

template <LaFixedPrime P> void sqrModFixed(LaWord *x) {
    constexpr LaWordLen n = lafixedprime::PRIME<P>.n;
    specialSqrFixed<P>(x + n, x);
    lafixedprime::copyRows(x, x + n, n);
}

// Instantiates the operations of prime P in the file that defines its
// reduction; a prime with product routines of its own instantiates only the
// additive ones.
#define LA_FIXED_PRIME_ADDITIVE(P)                                                           \
    template void negModFixed<P>(LaWord *x);                                                \
    template int addModFixed<P>(LaWord *x, const LaWord *y);                                \
    template int subModFixed<P>(LaWord *x, const LaWord *y);
#define LA_FIXED_PRIME_FIELD(P)                                                              \
    LA_FIXED_PRIME_ADDITIVE(P)                                                               \
    template void specialMulFixed<P>(LaWord *t, const LaWord *a, const LaWord *b);          \
    template void specialSqrFixed<P>(LaWord *t, const LaWord *a);                           \
    template void mulModFixed<P>(LaWord *x, const LaWord *y);                               \
    template void sqrModFixed<P>(LaWord *x);
