#pragma once

// P-256's additive operations that the point formulas chain, each one asm
// block on x86-64 without extensions: the operands are read once, the
// intermediate values stay in registers and every output is fully reduced
// (below p) for operands below p. Outputs are written after every operand
// has been read, so any output may be any operand. No branch or memory
// index depends on the values.

#include "laalgebra/lanumbers/fixedprime_p256_mont.h"

#if defined(__x86_64__)

namespace lafixedprime::p256 {

// (R0..R3, TOP), below 2p, less p unless that borrows, with S0..S3 as
// scratch; TOP is consumed.
#define LA_P256_SETTLE(R0, R1, R2, R3, TOP, S0, S1, S2, S3) \
    "mov %[" R0 "], %[" S0 "]\n\t"                          \
    "mov %[" R1 "], %[" S1 "]\n\t"                          \
    "mov %[" R2 "], %[" S2 "]\n\t"                          \
    "mov %[" R3 "], %[" S3 "]\n\t"                          \
    "sub $-1, %[" S0 "]\n\t"                                \
    "sbb %[p1], %[" S1 "]\n\t"                              \
    "sbb $0, %[" S2 "]\n\t"                                 \
    "sbb %[p3], %[" S3 "]\n\t"                              \
    "sbb $0, %[" TOP "]\n\t"                                \
    "cmovnc %[" S0 "], %[" R0 "]\n\t"                       \
    "cmovnc %[" S1 "], %[" R1 "]\n\t"                       \
    "cmovnc %[" S2 "], %[" R2 "]\n\t"                       \
    "cmovnc %[" S3 "], %[" R3 "]\n\t"

// R0..R3 plus p where the flags hold a borrow (from a subtraction of
// values below p), M0, M1 and M3 as scratch: the result is below p.
#define LA_P256_ADD_BACK(R0, R1, R2, R3, M0, M1, M3) \
    "sbb %[" M0 "], %[" M0 "]\n\t"                   \
    "mov %[" M0 "], %[" M1 "]\n\t"                   \
    "mov %[" M0 "], %[" M3 "]\n\t"                   \
    "shr $32, %[" M1 "]\n\t"                         \
    "and %[p3], %[" M3 "]\n\t"                       \
    "add %[" M0 "], %[" R0 "]\n\t"                   \
    "adc %[" M1 "], %[" R1 "]\n\t"                   \
    "adc $0, %[" R2 "]\n\t"                          \
    "adc %[" M3 "], %[" R3 "]\n\t"

#define LA_P256_PRIME_OPERANDS \
    [p1] "m"(PRIME<LaFixedPrime::P256>.words[1]), [p3] "m"(PRIME<LaFixedPrime::P256>.words[3])

#define LA_P256_WORDS(x) "m"(*reinterpret_cast<const LaWord(*)[4]>(x))

// r0..r3 := 2 (r0..r3) mod p, with top and s0..s3 as scratch.
#define LA_P256_DOUBLE_SETTLED                              \
    "xor %k[top], %k[top]\n\t"                              \
    "add %[r0], %[r0]\n\t"                                  \
    "adc %[r1], %[r1]\n\t"                                  \
    "adc %[r2], %[r2]\n\t"                                  \
    "adc %[r3], %[r3]\n\t"                                  \
    "adc $0, %k[top]\n\t"                                   \
    LA_P256_SETTLE("r0", "r1", "r2", "r3", "top", "s0", "s1", "s2", "s3")

// r = 2a mod p.
LA_KERNEL_INLINE void twiceModP(LaWord *r, const LaWord *a) {
    LaWord r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], top, s0, s1, s2, s3;
    __asm__(
        LA_P256_DOUBLE_SETTLED
        : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [top] "=&r"(top), [s0] "=&r"(s0),
          [s1] "=&r"(s1), [s2] "=&r"(s2), [s3] "=&r"(s3)
        : LA_P256_PRIME_OPERANDS
        : "cc");
    lakernels::storeRegisters(r, r0, r1, r2, r3);
}

// r = 3a mod p: 2a reduced, then a added and reduced again.
LA_KERNEL_INLINE void thriceModP(LaWord *r, const LaWord *a) {
    LaWord r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], top, s0, s1, s2, s3;
    __asm__(
        LA_P256_DOUBLE_SETTLED
        "xor %k[top], %k[top]\n\t"
        "add (%[a]), %[r0]\n\t"
        "adc 8(%[a]), %[r1]\n\t"
        "adc 16(%[a]), %[r2]\n\t"
        "adc 24(%[a]), %[r3]\n\t"
        "adc $0, %k[top]\n\t"
        LA_P256_SETTLE("r0", "r1", "r2", "r3", "top", "s0", "s1", "s2", "s3")
        : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [top] "=&r"(top), [s0] "=&r"(s0),
          [s1] "=&r"(s1), [s2] "=&r"(s2), [s3] "=&r"(s3)
        : [a] "r"(a), LA_P256_WORDS(a), LA_P256_PRIME_OPERANDS
        : "cc");
    lakernels::storeRegisters(r, r0, r1, r2, r3);
}

// r = a/2 mod p: a, plus p when odd, shifted right by one bit.
LA_KERNEL_INLINE void halfModP(LaWord *r, const LaWord *a) {
    LaWord r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], m0, m1, m3;
    __asm__(
        "mov %[r0], %[m0]\n\t"
        "and $1, %[m0]\n\t"
        "neg %[m0]\n\t"
        "mov %[m0], %[m1]\n\t"
        "mov %[m0], %[m3]\n\t"
        "shr $32, %[m1]\n\t"
        "and %[p3], %[m3]\n\t"
        "add %[m0], %[r0]\n\t"
        "adc %[m1], %[r1]\n\t"
        "adc $0, %[r2]\n\t"
        "adc %[m3], %[r3]\n\t"
        "setc %b[m0]\n\t"
        "movzbl %b[m0], %k[m0]\n\t"
        "shrd $1, %[r1], %[r0]\n\t"
        "shrd $1, %[r2], %[r1]\n\t"
        "shrd $1, %[r3], %[r2]\n\t"
        "shrd $1, %[m0], %[r3]\n\t"
        : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [m0] "=&r"(m0), [m1] "=&r"(m1),
          [m3] "=&r"(m3)
        : LA_P256_PRIME_OPERANDS
        : "cc");
    lakernels::storeRegisters(r, r0, r1, r2, r3);
}

// s = a + b mod p and d = a - b mod p. The sum is reduced by subtracting p
// and adding it back where that borrowed, which needs fewer registers than
// the copy that LA_P256_SETTLE keeps.
LA_KERNEL_INLINE void sumAndDifferenceModP(LaWord *s, LaWord *d, const LaWord *a, const LaWord *b) {
    LaWord s0 = a[0], s1 = a[1], s2 = a[2], s3 = a[3], d0 = s0, d1 = s1, d2 = s2, d3 = s3, top, m1, m3;
    __asm__(
        "xor %k[top], %k[top]\n\t"
        "add (%[b]), %[s0]\n\t"
        "adc 8(%[b]), %[s1]\n\t"
        "adc 16(%[b]), %[s2]\n\t"
        "adc 24(%[b]), %[s3]\n\t"
        "adc $0, %k[top]\n\t"
        "sub $-1, %[s0]\n\t"
        "sbb %[p1], %[s1]\n\t"
        "sbb $0, %[s2]\n\t"
        "sbb %[p3], %[s3]\n\t"
        "sbb $0, %[top]\n\t"
        LA_P256_ADD_BACK("s0", "s1", "s2", "s3", "top", "m1", "m3")
        "sub (%[b]), %[d0]\n\t"
        "sbb 8(%[b]), %[d1]\n\t"
        "sbb 16(%[b]), %[d2]\n\t"
        "sbb 24(%[b]), %[d3]\n\t"
        LA_P256_ADD_BACK("d0", "d1", "d2", "d3", "top", "m1", "m3")
        : [s0] "+r"(s0), [s1] "+r"(s1), [s2] "+r"(s2), [s3] "+r"(s3), [d0] "+r"(d0), [d1] "+r"(d1), [d2] "+r"(d2),
          [d3] "+r"(d3), [top] "=&r"(top), [m1] "=&r"(m1), [m3] "=&r"(m3)
        : [b] "r"(b), LA_P256_WORDS(b), LA_P256_PRIME_OPERANDS
        : "cc");
    lakernels::storeRegisters(s, s0, s1, s2, s3);
    lakernels::storeRegisters(d, d0, d1, d2, d3);
}

// x = a - 2b mod p and d = b - x mod p (the doubling's X' = M^2 - 2S and
// S - X', the addition's X' and U0 H^2 - X').
LA_KERNEL_INLINE void subTwiceAndDifferenceModP(LaWord *x, LaWord *d, const LaWord *a, const LaWord *b) {
    LaWord x0 = b[0], x1 = b[1], x2 = b[2], x3 = b[3], d0, d1, d2, d3, t0, t1, t2;
    __asm__(
        // t = 2b mod p in x
        "xor %k[t0], %k[t0]\n\t"
        "add %[x0], %[x0]\n\t"
        "adc %[x1], %[x1]\n\t"
        "adc %[x2], %[x2]\n\t"
        "adc %[x3], %[x3]\n\t"
        "adc $0, %k[t0]\n\t"
        LA_P256_SETTLE("x0", "x1", "x2", "x3", "t0", "d0", "d1", "d2", "d3")
        // x = a - t
        "mov (%[a]), %[d0]\n\t"
        "mov 8(%[a]), %[d1]\n\t"
        "mov 16(%[a]), %[d2]\n\t"
        "mov 24(%[a]), %[d3]\n\t"
        "sub %[x0], %[d0]\n\t"
        "sbb %[x1], %[d1]\n\t"
        "sbb %[x2], %[d2]\n\t"
        "sbb %[x3], %[d3]\n\t"
        LA_P256_ADD_BACK("d0", "d1", "d2", "d3", "t0", "t1", "t2")
        "mov %[d0], %[x0]\n\t"
        "mov %[d1], %[x1]\n\t"
        "mov %[d2], %[x2]\n\t"
        "mov %[d3], %[x3]\n\t"
        // d = b - x
        "mov (%[b]), %[d0]\n\t"
        "mov 8(%[b]), %[d1]\n\t"
        "mov 16(%[b]), %[d2]\n\t"
        "mov 24(%[b]), %[d3]\n\t"
        "sub %[x0], %[d0]\n\t"
        "sbb %[x1], %[d1]\n\t"
        "sbb %[x2], %[d2]\n\t"
        "sbb %[x3], %[d3]\n\t"
        LA_P256_ADD_BACK("d0", "d1", "d2", "d3", "t0", "t1", "t2")
        : [x0] "+r"(x0), [x1] "+r"(x1), [x2] "+r"(x2), [x3] "+r"(x3), [d0] "=&r"(d0), [d1] "=&r"(d1),
          [d2] "=&r"(d2), [d3] "=&r"(d3), [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2)
        : [a] "r"(a), [b] "r"(b), LA_P256_WORDS(a), LA_P256_WORDS(b), LA_P256_PRIME_OPERANDS
        : "cc");
    lakernels::storeRegisters(x, x0, x1, x2, x3);
    lakernels::storeRegisters(d, d0, d1, d2, d3);
}

// r = -a mod p where mask is all ones, a where it is 0 (0 stays 0).
LA_KERNEL_INLINE void negateWhereModP(LaWord *r, const LaWord *a, LaWord mask) {
    LaWord r0 = a[0], r1 = a[1], r2 = a[2], r3 = a[3], n0, n1, n2, n3, m0, m1, m3;
    __asm__(
        "xor %k[n0], %k[n0]\n\t"
        "xor %k[n1], %k[n1]\n\t"
        "xor %k[n2], %k[n2]\n\t"
        "xor %k[n3], %k[n3]\n\t"
        "sub %[r0], %[n0]\n\t"
        "sbb %[r1], %[n1]\n\t"
        "sbb %[r2], %[n2]\n\t"
        "sbb %[r3], %[n3]\n\t"
        LA_P256_ADD_BACK("n0", "n1", "n2", "n3", "m0", "m1", "m3")
        "test %[mask], %[mask]\n\t"
        "cmovnz %[n0], %[r0]\n\t"
        "cmovnz %[n1], %[r1]\n\t"
        "cmovnz %[n2], %[r2]\n\t"
        "cmovnz %[n3], %[r3]\n\t"
        : [r0] "+r"(r0), [r1] "+r"(r1), [r2] "+r"(r2), [r3] "+r"(r3), [n0] "=&r"(n0), [n1] "=&r"(n1),
          [n2] "=&r"(n2), [n3] "=&r"(n3), [m0] "=&r"(m0), [m1] "=&r"(m1), [m3] "=&r"(m3)
        : [mask] "r"(mask), LA_P256_PRIME_OPERANDS
        : "cc");
    lakernels::storeRegisters(r, r0, r1, r2, r3);
}

#undef LA_P256_WORDS
#undef LA_P256_PRIME_OPERANDS
#undef LA_P256_ADD_BACK
#undef LA_P256_SETTLE
#undef LA_P256_DOUBLE_SETTLED

// For the tests: the operations above as functions.
void twiceModPOf(LaWord *r, const LaWord *a);
void thriceModPOf(LaWord *r, const LaWord *a);
void halfModPOf(LaWord *r, const LaWord *a);
void sumAndDifferenceModPOf(LaWord *s, LaWord *d, const LaWord *a, const LaWord *b);
void subTwiceAndDifferenceModPOf(LaWord *x, LaWord *d, const LaWord *a, const LaWord *b);
void negateWhereModPOf(LaWord *r, const LaWord *a, LaWord mask);

}  // namespace lafixedprime::p256

#endif
