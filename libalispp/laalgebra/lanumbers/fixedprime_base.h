#pragma once

// The fixed primes as word arrays and the word loops their kernels share.

#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/lafixedprime.h"

static_assert(LA_WORD_BITS == 64, "the fixed primes are held as 64-bit words");

namespace lafixedprime {

struct PrimeData {
    LaWordLen n;
    LaWord words[9];
};

// In the order of LaFixedPrime.
inline constexpr PrimeData PRIMES[] = {
    {3, {0xFFFFFFFF7FFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFF}},
    {3, {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0xFFFFFFFFFFFFFFFF}},
    {4, {0x0000000000000001, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFF}},
    {4, {0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFF, 0x0000000000000000, 0xFFFFFFFF00000001}},
    {6, {0x00000000FFFFFFFF, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFE, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
         0xFFFFFFFFFFFFFFFF}},
    {9, {0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF,
         0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0xFFFFFFFFFFFFFFFF, 0x00000000000001FF}},
};

template <LaFixedPrime P> inline constexpr const PrimeData &PRIME = PRIMES[static_cast<int>(P)];

// a += b over n words; returns the carry out. b may be a.
LA_KERNEL_INLINE LaWord addRows(LaWord *a, const LaWord *b, LaWordLen n) {
    unsigned char carry = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) a[k] = lakernels::addBit(a[k], b[k], &carry);
    return carry;
}

// a -= b over n words; returns the borrow out. b may be a.
LA_KERNEL_INLINE LaWord subRows(LaWord *a, const LaWord *b, LaWordLen n) {
    unsigned char borrow = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) a[k] = lakernels::subBit(a[k], b[k], &borrow);
    return borrow;
}

LA_KERNEL_INLINE void copyRows(LaWord *dst, const LaWord *src, LaWordLen n) {
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) dst[k] = src[k];
}

// The OR of the n words at a: zero exactly when they all are.
LA_KERNEL_INLINE LaWord orOfRows(const LaWord *a, LaWordLen n) {
    LaWord any = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) any |= a[k];
    return any;
}

LA_KERNEL_INLINE bool isZeroRows(const LaWord *a, LaWordLen n) { return orOfRows(a, n) == 0; }

// All ones when the n words at a are all zero, else 0, without a branch.
LA_KERNEL_INLINE LaWord zeroRowsMask(const LaWord *a, LaWordLen n) { return laEqualMask(orOfRows(a, n), 0); }

}  // namespace lafixedprime
