// CIOS rows with MULX, ADCX and ADOX. Each row is two passes over the
// running value: one adds a[i]*b, one adds m*n and moves every word down by
// one. In a pass the low halves of the products enter through the carry
// flag and the high halves through the overflow flag, so the two chains do
// not wait for each other.

#include <cstring>

#include "laalgebra/lanumbers/cios.h"
#include "laalgebra/lanumbers/lawords.h"

#if defined(__x86_64__)

namespace {

// out[j] = in[j] + x[j]*w for j < n (n >= 1), with the carries running up;
// returns the carry word. out may be in, or one word below it.
inline LaWord mulAddPass(LaWord *out, const LaWord *in, const LaWord *x, LaWord w, LaWordLen n) {
    LaWord count = n / 4;
    const LaWord rest = n % 4;
    LaWord hi, lo, tmp;
    __asm__(
        "xor %k[hi], %k[hi]\n\t"  // hi = 0, CF = OF = 0
        "1:\n\t"
        "jrcxz 2f\n\t"
        "mulx (%[x]), %[lo], %[tmp]\n\t"
        "adcx (%[in]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], (%[out])\n\t"
        "mulx 8(%[x]), %[lo], %[hi]\n\t"
        "adcx 8(%[in]), %[lo]\n\t"
        "adox %[tmp], %[lo]\n\t"
        "mov %[lo], 8(%[out])\n\t"
        "mulx 16(%[x]), %[lo], %[tmp]\n\t"
        "adcx 16(%[in]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], 16(%[out])\n\t"
        "mulx 24(%[x]), %[lo], %[hi]\n\t"
        "adcx 24(%[in]), %[lo]\n\t"
        "adox %[tmp], %[lo]\n\t"
        "mov %[lo], 24(%[out])\n\t"
        "lea 32(%[x]), %[x]\n\t"
        "lea 32(%[in]), %[in]\n\t"
        "lea 32(%[out]), %[out]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "mov %[rest], %%rcx\n\t"
        "3:\n\t"
        "jrcxz 4f\n\t"
        "mulx (%[x]), %[lo], %[tmp]\n\t"
        "adcx (%[in]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], (%[out])\n\t"
        "mov %[tmp], %[hi]\n\t"
        "lea 8(%[x]), %[x]\n\t"
        "lea 8(%[in]), %[in]\n\t"
        "lea 8(%[out]), %[out]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jmp 3b\n\t"
        "4:\n\t"
        "mov $0, %k[lo]\n\t"  // leaves the flags alone
        "adox %[lo], %[hi]\n\t"
        "adcx %[lo], %[hi]\n\t"
        : [out] "+r"(out), [in] "+r"(in), [x] "+r"(x), [hi] "=&r"(hi), [lo] "=&r"(lo), [tmp] "=&r"(tmp),
          "+c"(count)
        : "d"(w), [rest] "r"(rest)
        : "cc", "memory");
    return hi;
}

}  // namespace

namespace lacios {

LaWord rowsAdx(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len) {
    // The running value lives one word up, so that the shifting pass can
    // drop its zero low word into t[0]; t has at least len + 1 words.
    LaWord *r = t + 1;
    zeroWords(r, len);
    LaWord c = 0;
    for (LaWordLen i = 0; i < len; ++i) {
        const LaWord k1 = mulAddPass(r, r, b, a[i], len);
        const LaWord m = nPrime * r[0];
        const LaWord k2 = mulAddPass(r - 1, r, n, m, len);
        r[len - 1] = addWordsCarry(k1, k2, &c);
    }
    std::memmove(t, r, std::size_t{len} * sizeof(LaWord));
    return c;
}

}  // namespace lacios

#else

namespace lacios {

// Never selected without x86-64.
LaWord rowsAdx(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len) {
    return rowsPortable(t, a, b, n, nPrime, len);
}

}  // namespace lacios

#endif
