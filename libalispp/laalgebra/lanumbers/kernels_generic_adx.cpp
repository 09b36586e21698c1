// REDC rows with MULX, ADCX and ADOX: the low halves of the products enter
// the running words through the carry flag, the high halves through the
// overflow flag, so the two chains do not wait for each other.

#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lawords.h"

#if defined(__x86_64__)

namespace {

// t[0..n-1] += a[0..n-1]*w; returns the carry word.
inline LaWord mulAddRow(LaWord *t, const LaWord *a, LaWord w, LaWordLen n) {
    LaWord blocks = n / 4;
    const LaWord rest = n % 4;
    LaWord hi, lo, tmp;
    __asm__(
        "xor %k[hi], %k[hi]\n\t"  // hi = 0, CF = OF = 0
        "1:\n\t"
        "jrcxz 2f\n\t"
        "mulx (%[a]), %[lo], %[tmp]\n\t"
        "adcx (%[t]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], (%[t])\n\t"
        "mulx 8(%[a]), %[lo], %[hi]\n\t"
        "adcx 8(%[t]), %[lo]\n\t"
        "adox %[tmp], %[lo]\n\t"
        "mov %[lo], 8(%[t])\n\t"
        "mulx 16(%[a]), %[lo], %[tmp]\n\t"
        "adcx 16(%[t]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], 16(%[t])\n\t"
        "mulx 24(%[a]), %[lo], %[hi]\n\t"
        "adcx 24(%[t]), %[lo]\n\t"
        "adox %[tmp], %[lo]\n\t"
        "mov %[lo], 24(%[t])\n\t"
        "lea 32(%[a]), %[a]\n\t"
        "lea 32(%[t]), %[t]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "mov %[rest], %%rcx\n\t"
        "3:\n\t"
        "jrcxz 4f\n\t"
        "mulx (%[a]), %[lo], %[tmp]\n\t"
        "adcx (%[t]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], (%[t])\n\t"
        "mov %[tmp], %[hi]\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 8(%[t]), %[t]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jmp 3b\n\t"
        "4:\n\t"
        "mov $0, %k[lo]\n\t"  // leaves the flags alone
        "adox %[lo], %[hi]\n\t"
        "adcx %[lo], %[hi]\n\t"
        : [t] "+r"(t), [a] "+r"(a), [hi] "=&r"(hi), [lo] "=&r"(lo), [tmp] "=&r"(tmp), "+c"(blocks)
        : "d"(w), [rest] "r"(rest)
        : "cc", "memory");
    return hi;
}

}  // namespace

namespace lakernels {

LaWord montRowsAdx(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    LaWord top = 0;
    for (LaWordLen i = 0; i < n; ++i) {
        const LaWord u = t[i] * mPrime;
        const LaWord carry = mulAddRow(t + i, m, u, n);
        t[i] = u;
        const LaDoubleWord sum = static_cast<LaDoubleWord>(t[i + n]) + carry + top;
        t[i + n] = static_cast<LaWord>(sum);
        top = static_cast<LaWord>(sum >> LA_WORD_BITS);
    }
    return top;
}

}  // namespace lakernels

#else

namespace lakernels {

// Never selected without x86-64.
LaWord montRowsAdx(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) { return montRowsPortable(t, m, mPrime, n); }

}  // namespace lakernels

#endif
