#pragma once

// Internal: the 128-bit carry-less GHASH helpers, shared by the GHASH
// routines and the GCM routines that interleave GHASH with AES. Blocks are
// byte-reversed on load, so that the coefficient of x^i sits at bit 127 - i
// (the bit-reflected form); the key is kept as H * y and products are
// reduced by a Montgomery step by y^128 (see ghash128_clmul.cpp).

#if defined(__x86_64__) || defined(__i386__)

#include <immintrin.h>

#include "lahash/ghash128.h"

#define LA_TARGET_CLMUL __attribute__((target("pclmul,ssse3")))

namespace laghash {

// powers[i] of the table holds H^(16 - i).
constexpr int POWERS = 16;

LA_TARGET_CLMUL inline __m128i byteReverse(__m128i v) {
    return _mm_shuffle_epi8(v, _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0));
}

LA_TARGET_CLMUL inline __m128i loadBlock(const LaOctet *p) {
    return byteReverse(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p)));
}

LA_TARGET_CLMUL inline void storeBlock(LaOctet *p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), byteReverse(v));
}

LA_TARGET_CLMUL inline __m128i loadPower(const LaGhashTable &t, int i) {
    return _mm_load_si128(reinterpret_cast<const __m128i *>(t.powers[i]));
}

// An unreduced 256-bit product (or sum of products): lo + mid * y^64 + hi * y^128.
struct Wide {
    __m128i lo, mid, hi;
};

LA_TARGET_CLMUL inline Wide multiply(__m128i a, __m128i b) {
    return {_mm_clmulepi64_si128(a, b, 0x00),
            _mm_xor_si128(_mm_clmulepi64_si128(a, b, 0x10), _mm_clmulepi64_si128(a, b, 0x01)),
            _mm_clmulepi64_si128(a, b, 0x11)};
}

LA_TARGET_CLMUL inline void accumulate(Wide &acc, __m128i a, __m128i b) {
    const Wide p = multiply(a, b);
    acc.lo = _mm_xor_si128(acc.lo, p.lo);
    acc.mid = _mm_xor_si128(acc.mid, p.mid);
    acc.hi = _mm_xor_si128(acc.hi, p.hi);
}

// Montgomery reduction: (lo + hi * y^128) * y^-128 modulo the reflected polynomial.
LA_TARGET_CLMUL inline __m128i reduce(Wide w) {
    __m128i lo = _mm_xor_si128(w.lo, _mm_slli_si128(w.mid, 8));
    const __m128i hi = _mm_xor_si128(w.hi, _mm_srli_si128(w.mid, 8));
    const __m128i poly = _mm_set_epi64x(0, static_cast<long long>(0xC200000000000000ull));
    lo = _mm_xor_si128(_mm_shuffle_epi32(lo, 0x4E), _mm_clmulepi64_si128(lo, poly, 0x00));
    lo = _mm_xor_si128(_mm_shuffle_epi32(lo, 0x4E), _mm_clmulepi64_si128(lo, poly, 0x00));
    return _mm_xor_si128(hi, lo);
}

// The XOR of the two halves of `v` in its low half: Karatsuba's middle factor.
LA_TARGET_CLMUL inline __m128i foldHalves(__m128i v) { return _mm_xor_si128(v, _mm_shuffle_epi32(v, 0x4E)); }

// Karatsuba step: `keyFold` is foldHalves of `key`; the middle term is
// completed (minus lo and hi) by finishKaratsuba once per sum.
LA_TARGET_CLMUL inline void accumulateKaratsuba(Wide &acc, __m128i a, __m128i key, __m128i keyFold) {
    acc.lo = _mm_xor_si128(acc.lo, _mm_clmulepi64_si128(a, key, 0x00));
    acc.hi = _mm_xor_si128(acc.hi, _mm_clmulepi64_si128(a, key, 0x11));
    acc.mid = _mm_xor_si128(acc.mid, _mm_clmulepi64_si128(foldHalves(a), keyFold, 0x00));
}

LA_TARGET_CLMUL inline Wide finishKaratsuba(Wide acc) {
    return {acc.lo, _mm_xor_si128(acc.mid, _mm_xor_si128(acc.lo, acc.hi)), acc.hi};
}

}  // namespace laghash

#endif
