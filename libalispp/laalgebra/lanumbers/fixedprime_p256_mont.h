#pragma once

// P-256 products in Montgomery form (R = 2^256): r = a*b/R mod p, with the
// MULX/ADCX/ADOX products of fixedprime_p256_adx.h (or, without MULX/ADX,
// a product by columns and a square with MUL) and a reduction shaped by
// p = 2^256 - 2^224 + 2^192 + 2^96 - 1. As p = -1 mod 2^64, the multiple of
// p that clears a word is that word m itself, and adding m*p one word up is
// adding m*2^32 and m*(2^64 - 2^32 + 1)*2^128: shifts, one subtraction and a
// carry chain, no product. The MULX forms are inline bodies for functions
// compiled with target("bmi2,adx"); everything else needs no more than
// x86-64.

#include "laalgebra/lanumbers/fixedprime_p256_adx.h"

#if defined(__x86_64__)

#include <immintrin.h>

namespace lafixedprime::p256 {

// R mod p, R^2 mod p and 1, least significant word first.
inline constexpr LaWord MONT_ONE[4] = {1, 0xFFFFFFFF00000000, 0xFFFFFFFFFFFFFFFF, 0x00000000FFFFFFFE};
inline constexpr LaWord MONT_R2[4] = {3, 0xFFFFFFFBFFFFFFFF, 0xFFFFFFFFFFFFFFFE, 0x00000004FFFFFFFD};
inline constexpr LaWord PLAIN_ONE[4] = {1, 0, 0, 0};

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

// m*p3 = m*(2^64 - 2^32 + 1) as two words without a product:
// (m - (m >> 32) - borrow, m - (m << 32)), the borrow that of the low word.
// With m*2^32 one word up, it is what clears a word m of the reduction.

// One word of the reduction of T's low half, m = the word at M: M cleared
// by m*p, which adds m*2^32 at A1..A2 and m*p3 at A3 and the word above,
// which no row has reached yet. That word is the high word of m*p3 plus the
// carry, below 2^64 - 2^32 + 2: no carry leaves the row. M's register ends
// as that word.
#define LA_P256_REDC_ROW(M, A1, A2, A3)    \
    "mov %[" M "], %[up]\n\t"            \
    "shl $32, %[up]\n\t"                 \
    "mov %[" M "], %[down]\n\t"          \
    "shr $32, %[down]\n\t"               \
    "mov %[" M "], %[lo]\n\t"            \
    "sub %[up], %[lo]\n\t"               \
    "sbb %[down], %[" M "]\n\t"          \
    "add %[up], %[" A1 "]\n\t"           \
    "adc %[down], %[" A2 "]\n\t"         \
    "adc %[lo], %[" A3 "]\n\t"           \
    "adc $0, %[" M "]\n\t"

// r = T/R mod p for T (8 words) below p*R; fully reduced. T/R is
// T_high + (T_low + M*p)/R with M the four words of the rows: the rows
// clear T_low alone, leaving U = (T_low + M*p)/R <= p in t0..t3, so that they
// need not wait for T_high, which joins U last (T_high + U < 2p). Shifts,
// additions and subtractions only; x86-64 without extensions.
LA_KERNEL_INLINE void montReduce(LaWord *r, const LaWord *t) {
    LaWord t0 = t[0], t1 = t[1], t2 = t[2], t3 = t[3], r0 = t[4], r1 = t[5], r2 = t[6], r3 = t[7], up, down, lo, top;
    __asm__(
        LA_P256_REDC_ROW("t0", "t1", "t2", "t3")
        LA_P256_REDC_ROW("t1", "t2", "t3", "t0")
        LA_P256_REDC_ROW("t2", "t3", "t0", "t1")
        LA_P256_REDC_ROW("t3", "t0", "t1", "t2")
        "xor %k[top], %k[top]\n\t"
        "add %[t0], %[r0]\n\t"
        "adc %[t1], %[r1]\n\t"
        "adc %[t2], %[r2]\n\t"
        "adc %[t3], %[r3]\n\t"
        "adc $0, %[top]\n\t"
        : [t0] "+r"(t0), [t1] "+r"(t1), [t2] "+r"(t2), [t3] "+r"(t3), [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2),
          [r3] "+r"(r3), [up] "=&r"(up), [down] "=&r"(down), [lo] "=&r"(lo), [top] "=&r"(top)
        :
        : "cc");
    settleBelow2p(r, r0, r1, r2, r3, top);
}

#undef LA_P256_REDC_ROW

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

// t (8 words) = a^2 with MUL alone: the six cross products a_i*a_j (i < j)
// once, doubled, then the four squares a_i^2 (the carry between them kept
// in c, as MUL overwrites the flags).
LA_KERNEL_INLINE void squareWithMul(LaWord *t, const LaWord *a) {
    LaWord t0, t1, t2, t3, t4, t5, t6, t7, c;
    __asm__(
        "mov (%[a]), %%rax\n\t"
        "mulq 8(%[a])\n\t"
        "mov %%rax, %[t1]\n\t"
        "mov %%rdx, %[t2]\n\t"
        "mov (%[a]), %%rax\n\t"
        "mulq 16(%[a])\n\t"
        "add %%rax, %[t2]\n\t"
        "adc $0, %%rdx\n\t"
        "mov %%rdx, %[t3]\n\t"
        "mov (%[a]), %%rax\n\t"
        "mulq 24(%[a])\n\t"
        "add %%rax, %[t3]\n\t"
        "adc $0, %%rdx\n\t"
        "mov %%rdx, %[t4]\n\t"
        "mov 8(%[a]), %%rax\n\t"
        "mulq 16(%[a])\n\t"
        "add %%rax, %[t3]\n\t"
        "adc $0, %%rdx\n\t"
        "mov %%rdx, %[c]\n\t"
        "mov 8(%[a]), %%rax\n\t"
        "mulq 24(%[a])\n\t"
        "add %[c], %%rax\n\t"
        "adc $0, %%rdx\n\t"
        "add %%rax, %[t4]\n\t"
        "adc $0, %%rdx\n\t"
        "mov %%rdx, %[t5]\n\t"
        "mov 16(%[a]), %%rax\n\t"
        "mulq 24(%[a])\n\t"
        "add %%rax, %[t5]\n\t"
        "adc $0, %%rdx\n\t"
        "mov %%rdx, %[t6]\n\t"
        "xor %k[t7], %k[t7]\n\t"
        "add %[t1], %[t1]\n\t"
        "adc %[t2], %[t2]\n\t"
        "adc %[t3], %[t3]\n\t"
        "adc %[t4], %[t4]\n\t"
        "adc %[t5], %[t5]\n\t"
        "adc %[t6], %[t6]\n\t"
        "adc $0, %[t7]\n\t"
        "mov (%[a]), %%rax\n\t"
        "mulq %%rax\n\t"
        "mov %%rax, %[t0]\n\t"
        "mov $0, %k[c]\n\t"
        "add %%rdx, %[t1]\n\t"
        "adc $0, %[c]\n\t"
        "mov 8(%[a]), %%rax\n\t"
        "mulq %%rax\n\t"
        "add %[c], %%rax\n\t"
        "adc $0, %%rdx\n\t"
        "mov $0, %k[c]\n\t"
        "add %%rax, %[t2]\n\t"
        "adc %%rdx, %[t3]\n\t"
        "adc $0, %[c]\n\t"
        "mov 16(%[a]), %%rax\n\t"
        "mulq %%rax\n\t"
        "add %[c], %%rax\n\t"
        "adc $0, %%rdx\n\t"
        "mov $0, %k[c]\n\t"
        "add %%rax, %[t4]\n\t"
        "adc %%rdx, %[t5]\n\t"
        "adc $0, %[c]\n\t"
        "mov 24(%[a]), %%rax\n\t"
        "mulq %%rax\n\t"
        "add %[c], %%rax\n\t"
        "adc $0, %%rdx\n\t"
        "add %%rax, %[t6]\n\t"
        "adc %%rdx, %[t7]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7), [c] "=&r"(c)
        : [a] "r"(a), "m"(*reinterpret_cast<const LaWord(*)[4]>(a))
        : "rax", "rdx", "cc");
    lakernels::storeRegisters(t, t0, t1, t2, t3, t4, t5, t6, t7);
}

// a_i*b_j added into the three words (C0, C1, C2) of a column sum.
#define LA_P256_COLUMN_TERM(I, J, C0, C1, C2) \
    "mov " #I "*8(%[a]), %%rax\n\t"         \
    "mulq " #J "*8(%[b])\n\t"               \
    "add %%rax, %[" #C0 "]\n\t"             \
    "adc %%rdx, %[" #C1 "]\n\t"             \
    "adc $0, %[" #C2 "]\n\t"

// t (8 words) = a*b with MUL alone, column by column in registers: column k
// sums its products into t_k, t_k+1 and t_k+2, the last zeroed first.
LA_KERNEL_INLINE void productWithMul(LaWord *t, const LaWord *a, const LaWord *b) {
    LaWord t0, t1, t2, t3, t4, t5, t6, t7;
    __asm__(
        "mov (%[a]), %%rax\n\t"
        "mulq (%[b])\n\t"
        "mov %%rax, %[t0]\n\t"
        "mov %%rdx, %[t1]\n\t"
        "xor %k[t2], %k[t2]\n\t"
        "xor %k[t3], %k[t3]\n\t"
        LA_P256_COLUMN_TERM(0, 1, t1, t2, t3)
        LA_P256_COLUMN_TERM(1, 0, t1, t2, t3)
        "xor %k[t4], %k[t4]\n\t"
        LA_P256_COLUMN_TERM(0, 2, t2, t3, t4)
        LA_P256_COLUMN_TERM(1, 1, t2, t3, t4)
        LA_P256_COLUMN_TERM(2, 0, t2, t3, t4)
        "xor %k[t5], %k[t5]\n\t"
        LA_P256_COLUMN_TERM(0, 3, t3, t4, t5)
        LA_P256_COLUMN_TERM(1, 2, t3, t4, t5)
        LA_P256_COLUMN_TERM(2, 1, t3, t4, t5)
        LA_P256_COLUMN_TERM(3, 0, t3, t4, t5)
        "xor %k[t6], %k[t6]\n\t"
        LA_P256_COLUMN_TERM(1, 3, t4, t5, t6)
        LA_P256_COLUMN_TERM(2, 2, t4, t5, t6)
        LA_P256_COLUMN_TERM(3, 1, t4, t5, t6)
        "xor %k[t7], %k[t7]\n\t"
        LA_P256_COLUMN_TERM(2, 3, t5, t6, t7)
        LA_P256_COLUMN_TERM(3, 2, t5, t6, t7)
        "mov 24(%[a]), %%rax\n\t"
        "mulq 24(%[b])\n\t"
        "add %%rax, %[t6]\n\t"
        "adc %%rdx, %[t7]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7)
        : [a] "r"(a), [b] "r"(b), "m"(*reinterpret_cast<const LaWord(*)[4]>(a)),
          "m"(*reinterpret_cast<const LaWord(*)[4]>(b))
        : "rax", "rdx", "cc");
    lakernels::storeRegisters(t, t0, t1, t2, t3, t4, t5, t6, t7);
}

#undef LA_P256_COLUMN_TERM

// The same products on processors without MULX/ADX.
struct MontgomeryPortableProducts {
    static LA_KERNEL_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        LaWord t[8];
        productWithMul(t, a, b);
        montReduce(r, t);
    }
    static LA_KERNEL_INLINE void sqr(LaWord *r, const LaWord *a) {
        LaWord t[8];
        squareWithMul(t, a);
        montReduce(r, t);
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
