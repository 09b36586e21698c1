#pragma once

// P-256 products in Montgomery form (R = 2^256): r = a*b/R mod p, with the
// MULX/ADCX/ADOX products of fixedprime_p256_adx.h and a reduction shaped by
// p = 2^256 - 2^224 + 2^192 + 2^96 - 1. As p = -1 mod 2^64, the multiple of
// p that clears a word is that word m itself, and adding m*p one word up is
// adding m*2^32 and m*(2^64 - 2^32 + 1)*2^128: one MULX and a carry chain.
// Inline bodies for functions compiled with target("bmi2,adx").

#include "laalgebra/lanumbers/fixedprime_p256_adx.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace lafixedprime::p256 {

// R mod p, R^2 mod p and 1, least significant word first.
inline constexpr LaWord MONT_ONE[4] = {1, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFE};
inline constexpr LaWord MONT_R2[4] = {3, 0xFFFFFFFBFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0x00000004FFFFFFFD};
inline constexpr LaWord PLAIN_ONE[4] = {1, 0, 0, 0};

LA_ADX_INLINE unsigned char addCarry(unsigned char c, LaWord a, LaWord b, LaWord *out) {
    unsigned long long r;
    c = _addcarry_u64(c, a, b, &r);
    *out = r;
    return c;
}

// One word of the reduction: w[0] (m) cleared by m*p, which adds to w[1..4];
// the carry runs through w[5..last].
template <int Last> LA_ADX_INLINE void montWord(LaWord *w) {
    const LaWord m = w[0];
    unsigned long long hi;
    const LaWord lo = _mulx_u64(m, PRIME<LaFixedPrime::P256>.words[3], &hi);
    unsigned char c = addCarry(0, w[1], m << 32, &w[1]);
    c = addCarry(c, w[2], m >> 32, &w[2]);
    c = addCarry(c, w[3], lo, &w[3]);
    c = addCarry(c, w[4], hi, &w[4]);
    for (int k = 5; k <= Last; ++k) c = addCarry(c, w[k], 0, &w[k]);
}

// r = T/R mod p for T (8 words) below p*R; fully reduced.
LA_ADX_INLINE void montReduce(LaWord *r, const LaWord *t) {
    LaWord w[9] = {t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7], 0};
    montWord<8>(w);
    montWord<7>(w + 1);
    montWord<6>(w + 2);
    montWord<5>(w + 3);
    // w[4..8] is below 2p: less p unless that borrows (selected without a branch).
    LaWord r0 = w[4], r1 = w[5], r2 = w[6], r3 = w[7], top = w[8], s0, s1, s2, s3;
    const LaWord p1 = PRIME<LaFixedPrime::P256>.words[1], p3 = PRIME<LaFixedPrime::P256>.words[3];
    __asm__(
        "mov %[r0], %[s0]\n\t"
        "mov %[r1], %[s1]\n\t"
        "mov %[r2], %[s2]\n\t"
        "mov %[r3], %[s3]\n\t"
        "sub $-1, %[s0]\n\t"
        "sbb %[p1], %[s1]\n\t"
        "sbb $0, %[s2]\n\t"
        "sbb %[p3], %[s3]\n\t"
        "sbb $0, %[top]\n\t"
        "cmovnc %[s0], %[r0]\n\t"
        "cmovnc %[s1], %[r1]\n\t"
        "cmovnc %[s2], %[r2]\n\t"
        "cmovnc %[s3], %[r3]\n\t"
        : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [top] "+r"(top), [s0] "=&r"(s0),
          [s1] "=&r"(s1), [s2] "=&r"(s2), [s3] "=&r"(s3)
        : [p1] "r"(p1), [p3] "r"(p3)
        : "cc");
    r[0] = r0;
    r[1] = r1;
    r[2] = r2;
    r[3] = r3;
}

struct MontgomeryProducts {
    static LA_ADX_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        LaWord t[8];
        productAdx(t, a, b);
        montReduce(r, t);
    }
    static LA_ADX_INLINE void sqr(LaWord *r, const LaWord *a) {
        LaWord t[8];
        squareAdx(t, a);
        montReduce(r, t);
    }
};

// For the tests: the products above as functions (only where adxAvailable()).
void montMulAdx(LaWord *r, const LaWord *a, const LaWord *b);
void montSqrAdx(LaWord *r, const LaWord *a);

}  // namespace lafixedprime::p256

#endif
