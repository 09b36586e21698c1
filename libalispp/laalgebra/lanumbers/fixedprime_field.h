#pragma once

// The field operations of the fixed primes, written once for all six. Each
// fixedprime_<prime>.cpp defines its reduction and then instantiates these
// templates for its prime (LA_FIXED_PRIME_FIELD), so that multiplication and
// squaring inline the product and the reduction.

#include <cstdint>

#include "laalgebra/lanumbers/fixedprime_base.h"

namespace lafixedprime {

// Brings r + count*2^(64n) into [0, p): adds p while the count is negative,
// subtracts it while the count is positive, then while r >= p. Returns the
// last comparison (-1).
LA_KERNEL_INLINE int settle(LaWord *r, std::int64_t count, const LaWord *p, LaWordLen n) {
    while (count < 0) count += static_cast<std::int64_t>(addRows(r, p, n));
    while (count > 0) count -= static_cast<std::int64_t>(subRows(r, p, n));
    int cmp;
    while ((cmp = lakernels::compareRows(r, p, n)) >= 0) subRows(r, p, n);
    return cmp;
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

}  // namespace lafixedprime

template <LaFixedPrime P> void specialMulFixed(LaWord *t, const LaWord *a, const LaWord *b) {
    lakernels::mulRows(t, a, b, lafixedprime::PRIME<P>.n);
    lafixedprime::reduce<P>(t);
}

template <LaFixedPrime P> void specialSqrFixed(LaWord *t, const LaWord *a) {
    lakernels::sqrRows(t, a, lafixedprime::PRIME<P>.n);
    lafixedprime::reduce<P>(t);
}

template <LaFixedPrime P> void negModFixed(LaWord *x) {
    constexpr auto &prime = lafixedprime::PRIME<P>;
    if (lafixedprime::isZeroRows(x, prime.n)) return;
    unsigned char borrow = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < prime.n; ++k) x[k] = lakernels::subBit(prime.words[k], x[k], &borrow);
}

// x + y, less p when that is at least p; decided by a trial subtraction and
// applied as a masked one, so that nothing branches on the values.
template <LaFixedPrime P> int addModFixed(LaWord *x, const LaWord *y) {
    constexpr auto &prime = lafixedprime::PRIME<P>;
    constexpr LaWordLen n = prime.n;
    LaWord sum[n];
    unsigned char carry = 0, borrow = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) sum[k] = lakernels::addBit(x[k], y[k], &carry);
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) lakernels::subBit(sum[k], prime.words[k], &borrow);
    // The sum is at least p when it carried out or p could be taken from it.
    const LaWord mask = LaWord{0} - (carry | (borrow ^ 1u));
    borrow = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < n; ++k) x[k] = lakernels::subBit(sum[k], prime.words[k] & mask, &borrow);
    return static_cast<int>((carry + LaWord{1}) & mask) - 1;  // -1 unless p was subtracted
}

// x - y, plus p when that borrowed (the addition then carries out).
template <LaFixedPrime P> int subModFixed(LaWord *x, const LaWord *y) {
    constexpr auto &prime = lafixedprime::PRIME<P>;
    unsigned char borrow = 0, carry = 0;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < prime.n; ++k) x[k] = lakernels::subBit(x[k], y[k], &borrow);
    const LaWord mask = LaWord{0} - borrow;
#pragma GCC unroll 9
    for (LaWordLen k = 0; k < prime.n; ++k) x[k] = lakernels::addBit(x[k], prime.words[k] & mask, &carry);
    return borrow;
}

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
