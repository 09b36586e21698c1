// P-256 products with MULX, ADCX and ADOX: in each row the low halves of the
// partial products enter the running words through the carry flag and the
// high halves through the overflow flag, so the two chains do not wait for
// each other. The reduction is the portable one.

#include "laalgebra/lanumbers/fixedprime_p256.h"

#if defined(__x86_64__)

namespace lafixedprime::p256 {

namespace {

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

__attribute__((target("bmi2,adx"), always_inline)) inline void product(LaWord *t, const LaWord *a, const LaWord *b) {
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
    t[0] = t0;
    t[1] = t1;
    t[2] = t2;
    t[3] = t3;
    t[4] = t4;
    t[5] = t5;
    t[6] = t6;
    t[7] = t7;
}

#undef LA_P256_ROW

// The cross products a_i*a_j (i < j) once, then doubled (CF chain) while the
// squares a_i^2 join them (OF chain).
__attribute__((target("bmi2,adx"), always_inline)) inline void square(LaWord *t, const LaWord *a) {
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
    t[0] = t0;
    t[1] = t1;
    t[2] = t2;
    t[3] = t3;
    t[4] = t4;
    t[5] = t5;
    t[6] = t6;
    t[7] = t7;
}

// The five-word chains of the reduction as single ADD/ADC (SUB/SBB) runs, so
// that no flag has to be kept across the shifts that form the next term.
struct AsmChains {
    template <bool Subtract>
    static LA_KERNEL_INLINE void apply(LaWord *acc, LaWord s0, LaWord s1, LaWord s2, LaWord s3, LaWord s4) {
        if constexpr (Subtract)
            __asm__("sub %[s0], %[a0]\n\t"
                    "sbb %[s1], %[a1]\n\t"
                    "sbb %[s2], %[a2]\n\t"
                    "sbb %[s3], %[a3]\n\t"
                    "sbb %[s4], %[a4]\n\t"
                    : [a0] "+r"(acc[0]), [a1] "+r"(acc[1]), [a2] "+r"(acc[2]), [a3] "+r"(acc[3]), [a4] "+r"(acc[4])
                    : [s0] "re"(s0), [s1] "re"(s1), [s2] "re"(s2), [s3] "re"(s3), [s4] "re"(s4)
                    : "cc");
        else
            __asm__("add %[s0], %[a0]\n\t"
                    "adc %[s1], %[a1]\n\t"
                    "adc %[s2], %[a2]\n\t"
                    "adc %[s3], %[a3]\n\t"
                    "adc %[s4], %[a4]\n\t"
                    : [a0] "+r"(acc[0]), [a1] "+r"(acc[1]), [a2] "+r"(acc[2]), [a3] "+r"(acc[3]), [a4] "+r"(acc[4])
                    : [s0] "re"(s0), [s1] "re"(s1), [s2] "re"(s2), [s3] "re"(s3), [s4] "re"(s4)
                    : "cc");
    }
};

}  // namespace

__attribute__((target("bmi2,adx"))) void mulAdx(LaWord *r, const LaWord *a, const LaWord *b) {
    LaWord t[8];
    product(t, a, b);
    reduceWide<AsmChains>(r, t);
}

__attribute__((target("bmi2,adx"))) void sqrAdx(LaWord *r, const LaWord *a) {
    LaWord t[8];
    square(t, a);
    reduceWide<AsmChains>(r, t);
}

}  // namespace lafixedprime::p256

#endif
