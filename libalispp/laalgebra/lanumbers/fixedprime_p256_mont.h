#pragma once

// P-256 products in Montgomery form (R = 2^256): r = a*b/R mod p, with the
// MULX/ADCX/ADOX products of fixedprime_p256_adx.h (or, without MULX/ADX,
// products by columns) and a reduction shaped by
// p = 2^256 - 2^224 + 2^192 + 2^96 - 1. As p = -1 mod 2^64, the multiple of
// p that clears a word is that word m itself, and adding m*p one word up is
// adding m*2^32 and m*(2^64 - 2^32 + 1)*2^128: one MULX and a carry chain.
// The MULX forms are inline bodies for functions compiled with
// target("bmi2,adx"); the sum, difference and settling need no more than
// x86-64.

#include "laalgebra/lanumbers/fixedprime_p256_adx.h"
#include "laalgebra/lanumbers/kernels_columns.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace lafixedprime::p256 {

// R mod p, R^2 mod p and 1, least significant word first.
inline constexpr LaWord MONT_ONE[4] = {1, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFE};
inline constexpr LaWord MONT_R2[4] = {3, 0xFFFFFFFBFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0x00000004FFFFFFFD};
inline constexpr LaWord PLAIN_ONE[4] = {1, 0, 0, 0};

// r = (r0..r3, top), a value below 2p, less p unless that borrows
// (selected without a branch).
LA_KERNEL_INLINE void settleBelow2p(LaWord *r, LaWord r0, LaWord r1, LaWord r2, LaWord r3, LaWord top) {
    LaWord s0, s1, s2, s3;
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

// r = a + b mod p for a, b below p; r may be an operand.
LA_KERNEL_INLINE void addModP(LaWord *r, const LaWord *a, const LaWord *b) {
    LaWord r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], top;
    __asm__(
        "xor %k[top], %k[top]\n\t"
        "add (%[b]), %[r0]\n\t"
        "adc 8(%[b]), %[r1]\n\t"
        "adc 16(%[b]), %[r2]\n\t"
        "adc 24(%[b]), %[r3]\n\t"
        "adc $0, %[top]\n\t"
        : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [top] "=&r"(top)
        : [b] "r"(b), "m"(*reinterpret_cast<const LaWord(*)[4]>(b))
        : "cc");
    settleBelow2p(r, r0, r1, r2, r3, top);
}

// r = a - b mod p for a, b below p (p added back, masked, when a < b); r may
// be an operand.
LA_KERNEL_INLINE void subModP(LaWord *r, const LaWord *a, const LaWord *b) {
    LaWord r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], mask, m1, m3;
    __asm__(
        "sub (%[b]), %[r0]\n\t"
        "sbb 8(%[b]), %[r1]\n\t"
        "sbb 16(%[b]), %[r2]\n\t"
        "sbb 24(%[b]), %[r3]\n\t"
        "sbb %[mask], %[mask]\n\t"
        "mov %[mask], %[m1]\n\t"
        "mov %[mask], %[m3]\n\t"
        "shr $32, %[m1]\n\t"
        "and %[p3], %[m3]\n\t"
        "add %[mask], %[r0]\n\t"
        "adc %[m1], %[r1]\n\t"
        "adc $0, %[r2]\n\t"
        "adc %[m3], %[r3]\n\t"
        : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [mask] "=&r"(mask), [m1] "=&r"(m1),
          [m3] "=&r"(m3)
        : [b] "r"(b), "m"(*reinterpret_cast<const LaWord(*)[4]>(b)), [p3] "m"(PRIME<LaFixedPrime::P256>.words[3])
        : "cc");
    r[0] = r0;
    r[1] = r1;
    r[2] = r2;
    r[3] = r3;
}

// One word of the reduction, m = the word at M: M cleared by m*p, which
// adds m*2^32 at A1 and m*(2^64 - 2^32 + 1) at A3 (one MULX); the carry
// out of A4 (the word above the row) is left in c, and c of the row before
// (at A4's place) joins the high half of the product first, which cannot
// overflow.
#define LA_P256_REDC_ROW(M, A1, A2, A3, A4)     \
    "mov %[" M "], %%rdx\n\t"                  \
    "mulx %[p3], %[lo], %[hi]\n\t"             \
    "add %[c], %[hi]\n\t"                      \
    "shl $32, %%rdx\n\t"                       \
    "shr $32, %[" M "]\n\t"                    \
    "xor %k[c], %k[c]\n\t"                     \
    "add %%rdx, %[" A1 "]\n\t"                 \
    "adc %[" M "], %[" A2 "]\n\t"              \
    "adc %[lo], %[" A3 "]\n\t"                 \
    "adc %[hi], %[" A4 "]\n\t"                 \
    "adc $0, %[c]\n\t"

// r = T/R mod p for T (8 words) below p*R; fully reduced.
LA_ADX_INLINE void montReduce(LaWord *r, const LaWord *t) {
    LaWord t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], r0 = t[4], r1 = t[5], r2 = t[6], r3 = t[7], lo, hi, top;
    __asm__(
        "xor %k[c], %k[c]\n\t"
        LA_P256_REDC_ROW("t0", "t1", "t2", "t3", "r0")
        LA_P256_REDC_ROW("t1", "t2", "t3", "r0", "r1")
        LA_P256_REDC_ROW("t2", "t3", "r0", "r1", "r2")
        LA_P256_REDC_ROW("t3", "r0", "r1", "r2", "r3")
        : [t0] "+r"(t0), [t1] "+r"(t1), [t2] "+r"(t2), [t3] "+r"(t3), [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2),
          [r3] "+r"(r3), [lo] "=&r"(lo), [hi] "=&r"(hi), [c] "=&r"(top)
        : [p3] "m"(PRIME<LaFixedPrime::P256>.words[3])
        : "rdx", "cc");
    settleBelow2p(r, r0, r1, r2, r3, top);
}

#undef LA_P256_REDC_ROW

// montReduce with MUL: each word m of the reduction adds m*2^32 one word up
// and m*(2^64 - 2^32 + 1) three words up, the carry out of the row's top
// word kept in c.
LA_KERNEL_INLINE void redcWordPortable(LaWord m, LaWord &a1, LaWord &a2, LaWord &a3, LaWord &a4, LaWord &c) {
    LaWord hi;
    const LaWord lo = mulWord(m, PRIME<LaFixedPrime::P256>.words[3], &hi);
    hi += c;  // below 2^64 - 2^32: no carry
    unsigned char carry = 0;
    a1 = lakernels::addBit(a1, m << 32, &carry);
    a2 = lakernels::addBit(a2, m >> 32, &carry);
    a3 = lakernels::addBit(a3, lo, &carry);
    a4 = lakernels::addBit(a4, hi, &carry);
    c = carry;
}

LA_KERNEL_INLINE void montReducePortable(LaWord *r, const LaWord *t) {
    LaWord t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], r0 = t[4], r1 = t[5], r2 = t[6], r3 = t[7], c = 0;
    redcWordPortable(t0, t1, t2, t3, r0, c);
    redcWordPortable(t1, t2, t3, r0, r1, c);
    redcWordPortable(t2, t3, r0, r1, r2, c);
    redcWordPortable(t3, r0, r1, r2, r3, c);
    settleBelow2p(r, r0, r1, r2, r3, c);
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

// The same products on processors without MULX/ADX.
struct MontgomeryPortableProducts {
    static LA_KERNEL_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        LaWord t[8];
        lakernels::productColumns(t, a, b, 4);
        montReducePortable(r, t);
    }
    static LA_KERNEL_INLINE void sqr(LaWord *r, const LaWord *a) {
        LaWord t[8];
        lakernels::productColumns(t, a, a, 4);
        montReducePortable(r, t);
    }
};

// For the tests: the products, sum and difference above as functions (the
// Adx ones only where adxAvailable()).
void montMulAdx(LaWord *r, const LaWord *a, const LaWord *b);
void montSqrAdx(LaWord *r, const LaWord *a);
void montMulPortable(LaWord *r, const LaWord *a, const LaWord *b);
void montSqrPortable(LaWord *r, const LaWord *a);
void addModPAdx(LaWord *r, const LaWord *a, const LaWord *b);
void subModPAdx(LaWord *r, const LaWord *a, const LaWord *b);

}  // namespace lafixedprime::p256

#endif
