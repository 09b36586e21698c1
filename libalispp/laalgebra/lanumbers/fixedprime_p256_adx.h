#pragma once

// P-256 products with MULX, ADCX and ADOX: in each row the low halves of the
// partial products enter the running words through the carry flag and the
// high halves through the overflow flag, so the two chains do not wait for
// each other. The reduction is reduceWide's, written out for these
// processors. Inline bodies for functions compiled with
// __attribute__((target("bmi2,adx"))), run only where adxAvailable().

#include "laalgebra/lanumbers/fixedprime_p256.h"

#if defined(__x86_64__)

#define LA_ADX_INLINE __attribute__((target("bmi2,adx"), always_inline)) inline

namespace lafixedprime::p256 {

// Row j of the product: rdx = b[j], words t_j .. t_j+3 gain a*b[j], the new
// word t_j+4 (zeroed here, which also clears CF and OF) takes the top.
#define LA_P256_ROW(J, T0, T1, T2, T3, T4)              \
    "mov " #J "*8(%[b]), %%rdx\n\t"                     \
    "xor %k[" #T4 "], %k[" #T4 "]\n\t"                  \
    "mulx (%[a]), %[lo], %[hi]\n\t"                     \
    "adcx %[lo], %[" #T0 "]\n\t"                        \
    "adox %[hi], %[" #T1 "]\n\t"                        \
    "mulx 8(%[a]), %[lo], %[hi]\n\t"                    \
    "adcx %[lo], %[" #T1 "]\n\t"                        \
    "adox %[hi], %[" #T2 "]\n\t"                        \
    "mulx 16(%[a]), %[lo], %[hi]\n\t"                   \
    "adcx %[lo], %[" #T2 "]\n\t"                        \
    "adox %[hi], %[" #T3 "]\n\t"                        \
    "mulx 24(%[a]), %[lo], %[hi]\n\t"                   \
    "adcx %[lo], %[" #T3 "]\n\t"                        \
    "adox %[hi], %[" #T4 "]\n\t"                        \
    "adc $0, %[" #T4 "]\n\t"

LA_ADX_INLINE void productAdx(LaWord *t, const LaWord *a, const LaWord *b) {
    LaWord t0, t1, t2, t3, t4, t5, t6, t7, lo, hi;
    __asm__(
        "mov (%[b]), %%rdx\n\t"
        "mulx (%[a]), %[t0], %[t1]\n\t"
        "mulx 8(%[a]), %[lo], %[t2]\n\t"
        "add %[lo], %[t1]\n\t"
        "mulx 16(%[a]), %[lo], %[t3]\n\t"
        "adc %[lo], %[t2]\n\t"
        "mulx 24(%[a]), %[lo], %[t4]\n\t"
        "adc %[lo], %[t3]\n\t"
        "adc $0, %[t4]\n\t"
        LA_P256_ROW(1, t1, t2, t3, t4, t5)
        LA_P256_ROW(2, t2, t3, t4, t5, t6)
        LA_P256_ROW(3, t3, t4, t5, t6, t7)
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [a] "r"(a), [b] "r"(b), "m"(*reinterpret_cast<const LaWord(*)[4]>(a)),
          "m"(*reinterpret_cast<const LaWord(*)[4]>(b))
        : "rdx", "cc");
    lakernels::storeRegisters(t, t0, t1, t2, t3, t4, t5, t6, t7);
}

#undef LA_P256_ROW

// The cross products a_i*a_j (i < j) once, then doubled (CF chain) while the
// squares a_i^2 join them (OF chain).
LA_ADX_INLINE void squareAdx(LaWord *t, const LaWord *a) {
    LaWord t0, t1, t2, t3, t4, t5, t6, t7, lo, hi;
    __asm__(
        "mov (%[a]), %%rdx\n\t"
        "mulx 8(%[a]), %[t1], %[t2]\n\t"
        "mulx 16(%[a]), %[lo], %[t3]\n\t"
        "add %[lo], %[t2]\n\t"
        "mulx 24(%[a]), %[lo], %[t4]\n\t"
        "adc %[lo], %[t3]\n\t"
        "adc $0, %[t4]\n\t"
        "mov 8(%[a]), %%rdx\n\t"
        "xor %k[t5], %k[t5]\n\t"
        "mulx 16(%[a]), %[lo], %[hi]\n\t"
        "adcx %[lo], %[t3]\n\t"
        "adox %[hi], %[t4]\n\t"
        "mulx 24(%[a]), %[lo], %[hi]\n\t"
        "adcx %[lo], %[t4]\n\t"
        "adox %[hi], %[t5]\n\t"
        "adc $0, %[t5]\n\t"
        "mov 16(%[a]), %%rdx\n\t"
        "mulx 24(%[a]), %[lo], %[t6]\n\t"
        "add %[lo], %[t5]\n\t"
        "adc $0, %[t6]\n\t"
        "xor %k[t7], %k[t7]\n\t"
        "mov (%[a]), %%rdx\n\t"
        "mulx %%rdx, %[t0], %[hi]\n\t"
        "adcx %[t1], %[t1]\n\t"
        "adox %[hi], %[t1]\n\t"
        "mov 8(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "adcx %[t2], %[t2]\n\t"
        "adox %[lo], %[t2]\n\t"
        "adcx %[t3], %[t3]\n\t"
        "adox %[hi], %[t3]\n\t"
        "mov 16(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "adcx %[t4], %[t4]\n\t"
        "adox %[lo], %[t4]\n\t"
        "adcx %[t5], %[t5]\n\t"
        "adox %[hi], %[t5]\n\t"
        "mov 24(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "adcx %[t6], %[t6]\n\t"
        "adox %[lo], %[t6]\n\t"
        "adcx %[t7], %[t7]\n\t"
        "adox %[hi], %[t7]\n\t"
        : [t0] "=&r"(t0), [t1] "=&r"(t1), [t2] "=&r"(t2), [t3] "=&r"(t3), [t4] "=&r"(t4), [t5] "=&r"(t5),
          [t6] "=&r"(t6), [t7] "=&r"(t7), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [a] "r"(a), "m"(*reinterpret_cast<const LaWord(*)[4]>(a))
        : "rdx", "cc");
    lakernels::storeRegisters(t, t0, t1, t2, t3, t4, t5, t6, t7);
}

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

// The reduction of reduceWide in two blocks: the nine terms accumulated into
// a0..a3 and the signed top word a4, then the fold of a4 and the final
// correction; no branch or memory index depends on the value. The terms'
// 32-bit halves are gathered with SHRD and SHLD between the carry chains, so
// that no flag has to be kept across them.
LA_ADX_INLINE void reduceAdx(LaWord *r, LaWord a0, LaWord a1, LaWord a2, LaWord a3, LaWord t4, LaWord t5, LaWord t6,
                             LaWord t7) {
    LaWord a4, x0, x1, x2, x3;
    __asm__(
        // u = s2 + s3 = (t7, t6, hi(t5):0, 0) + (t7 >> 32, lo(t7):hi(t6), lo(t6):0, 0), added twice
        "xor %k[a4], %k[a4]\n\t"
        "mov %[t5], %[x1]\n\t"
        "shr $32, %[x1]\n\t"
        "shl $32, %[x1]\n\t"
        "mov %[t6], %[x0]\n\t"
        "shl $32, %[x0]\n\t"
        "mov %[t6], %[x2]\n\t"
        "shrd $32, %[t7], %[x2]\n\t"
        "mov %[t7], %[x3]\n\t"
        "shr $32, %[x3]\n\t"
        "add %[x0], %[x1]\n\t"
        "adc %[t6], %[x2]\n\t"
        "adc %[t7], %[x3]\n\t"
        "mov $0, %k[x0]\n\t"
        "adc $0, %k[x0]\n\t"
        "add %[x1], %[a1]\n\t"
        "adc %[x2], %[a2]\n\t"
        "adc %[x3], %[a3]\n\t"
        "adc %[x0], %[a4]\n\t"
        "add %[x1], %[a1]\n\t"
        "adc %[x2], %[a2]\n\t"
        "adc %[x3], %[a3]\n\t"
        "adc %[x0], %[a4]\n\t"
        // + s4 = (t7, 0, lo(t5), t4)
        "mov %k[t5], %k[x1]\n\t"
        "add %[t4], %[a0]\n\t"
        "adc %[x1], %[a1]\n\t"
        "adc $0, %[a2]\n\t"
        "adc %[t7], %[a3]\n\t"
        "adc $0, %[a4]\n\t"
        // + s5 = (lo(t4):hi(t6), t7, hi(t6):hi(t5), lo(t5):hi(t4))
        "mov %[t4], %[x0]\n\t"
        "shrd $32, %[t5], %[x0]\n\t"
        "mov %[t6], %[x1]\n\t"
        "shr $32, %[x1]\n\t"
        "shld $32, %[t5], %[x1]\n\t"
        "mov %[t6], %[x3]\n\t"
        "shrd $32, %[t4], %[x3]\n\t"
        "add %[x0], %[a0]\n\t"
        "adc %[x1], %[a1]\n\t"
        "adc %[t7], %[a2]\n\t"
        "adc %[x3], %[a3]\n\t"
        "adc $0, %[a4]\n\t"
        // - s6 = (lo(t5):lo(t4), 0, hi(t6), lo(t6):hi(t5))
        "mov %[t5], %[x0]\n\t"
        "shrd $32, %[t6], %[x0]\n\t"
        "mov %[t6], %[x1]\n\t"
        "shr $32, %[x1]\n\t"
        "mov %[t4], %[x3]\n\t"
        "shl $32, %[x3]\n\t"
        "shrd $32, %[t5], %[x3]\n\t"
        "sub %[x0], %[a0]\n\t"
        "sbb %[x1], %[a1]\n\t"
        "sbb $0, %[a2]\n\t"
        "sbb %[x3], %[a3]\n\t"
        "sbb $0, %[a4]\n\t"
        // - s7 = (hi(t5):hi(t4), 0, t7, t6)
        "mov %[t5], %[x3]\n\t"
        "shr $32, %[x3]\n\t"
        "shld $32, %[t4], %[x3]\n\t"
        "sub %[t6], %[a0]\n\t"
        "sbb %[t7], %[a1]\n\t"
        "sbb $0, %[a2]\n\t"
        "sbb %[x3], %[a3]\n\t"
        "sbb $0, %[a4]\n\t"
        // - s8 = (lo(t6):0, lo(t5):hi(t4), lo(t4):hi(t7), lo(t7):hi(t6))
        "mov %[t6], %[x0]\n\t"
        "shrd $32, %[t7], %[x0]\n\t"
        "mov %[t7], %[x1]\n\t"
        "shrd $32, %[t4], %[x1]\n\t"
        "mov %[t4], %[x2]\n\t"
        "shrd $32, %[t5], %[x2]\n\t"
        "mov %[t6], %[x3]\n\t"
        "shl $32, %[x3]\n\t"
        "sub %[x0], %[a0]\n\t"
        "sbb %[x1], %[a1]\n\t"
        "sbb %[x2], %[a2]\n\t"
        "sbb %[x3], %[a3]\n\t"
        "sbb $0, %[a4]\n\t"
        // - s9 = (hi(t6):0, t5, hi(t4):0, t7)
        "mov %[t4], %[x1]\n\t"
        "shr $32, %[x1]\n\t"
        "shl $32, %[x1]\n\t"
        "mov %[t6], %[x3]\n\t"
        "shr $32, %[x3]\n\t"
        "shl $32, %[x3]\n\t"
        "sub %[t7], %[a0]\n\t"
        "sbb %[x1], %[a1]\n\t"
        "sbb %[t5], %[a2]\n\t"
        "sbb %[x3], %[a3]\n\t"
        "sbb $0, %[a4]\n\t"
        : [a0] "+r"(a0), [a1] "+r"(a1), [a2] "+r"(a2), [a3] "+r"(a3), [a4] "=&r"(a4), [x0] "=&r"(x0),
          [x1] "=&r"(x1), [x2] "=&r"(x2), [x3] "=&r"(x3)
        : [t4] "r"(t4), [t5] "r"(t5), [t6] "r"(t6), [t7] "r"(t7)
        : "cc");
    // x = a + the fold of the top word, in [0, 2p).
    const Fold f = foldOfTop(a4);
    LaWord top;
    __asm__(
        "xor %k[top], %k[top]\n\t"
        "add %[f0], %[a0]\n\t"
        "adc %[f1], %[a1]\n\t"
        "adc %[f2], %[a2]\n\t"
        "adc %[f3], %[a3]\n\t"
        "adc $0, %k[top]\n\t"
        : [a0] "+r"(a0), [a1] "+r"(a1), [a2] "+r"(a2), [a3] "+r"(a3), [top] "=&r"(top)
        : [f0] "r"(f.w[0]), [f1] "r"(f.w[1]), [f2] "r"(f.w[2]), [f3] "r"(f.w[3])
        : "cc");
    settleBelow2p(r, a0, a1, a2, a3, top);
}

struct AdxProducts {
    static LA_ADX_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        LaWord t[8];
        productAdx(t, a, b);
        reduceAdx(r, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    }
    static LA_ADX_INLINE void sqr(LaWord *r, const LaWord *a) {
        LaWord t[8];
        squareAdx(t, a);
        reduceAdx(r, t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]);
    }
};

}  // namespace lafixedprime::p256

#endif
