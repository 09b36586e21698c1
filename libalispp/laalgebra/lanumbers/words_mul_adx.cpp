// Product rows with MULX, ADCX and ADOX: the low halves of the products
// enter the running words through the carry flag, the high halves through
// the overflow flag, so the two chains do not wait for each other.

#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

namespace lawords {

LaWord mulAddRowAdx(LaWord *out, const LaWord *b, LaWordLen n, LaWord a) {
    LaWord blocks = n / 4;
    LaWord rest = n % 4;
    LaWord carry, lo, hi;
    // Loop counters live in rcx so that JRCXZ can test them without touching the flags.
    __asm__(
        "xor %k[carry], %k[carry]\n\t"  // carry = 0, CF = OF = 0
        "1:\n\t"
        "jrcxz 2f\n\t"
        "mulx (%[b]), %[lo], %[hi]\n\t"
        "adcx (%[out]), %[lo]\n\t"
        "adox %[carry], %[lo]\n\t"
        "mov %[lo], (%[out])\n\t"
        "mulx 8(%[b]), %[lo], %[carry]\n\t"
        "adcx 8(%[out]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], 8(%[out])\n\t"
        "mulx 16(%[b]), %[lo], %[hi]\n\t"
        "adcx 16(%[out]), %[lo]\n\t"
        "adox %[carry], %[lo]\n\t"
        "mov %[lo], 16(%[out])\n\t"
        "mulx 24(%[b]), %[lo], %[carry]\n\t"
        "adcx 24(%[out]), %[lo]\n\t"
        "adox %[hi], %[lo]\n\t"
        "mov %[lo], 24(%[out])\n\t"
        "lea 32(%[b]), %[b]\n\t"
        "lea 32(%[out]), %[out]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        "mov %[rest], %%rcx\n\t"
        "3:\n\t"
        "jrcxz 4f\n\t"
        "mulx (%[b]), %[lo], %[hi]\n\t"
        "adcx (%[out]), %[lo]\n\t"
        "adox %[carry], %[lo]\n\t"
        "mov %[lo], (%[out])\n\t"
        "mov %[hi], %[carry]\n\t"
        "lea 8(%[b]), %[b]\n\t"
        "lea 8(%[out]), %[out]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jmp 3b\n\t"
        "4:\n\t"
        "mov $0, %k[lo]\n\t"  // MOV leaves the flags alone
        "adcx %[lo], %[carry]\n\t"
        "adox %[lo], %[carry]\n\t"
        : [out] "+r"(out), [b] "+r"(b), [carry] "=&r"(carry), [lo] "=&r"(lo), [hi] "=&r"(hi), "+c"(blocks)
        : "d"(a), [rest] "r"(rest)
        : "cc", "memory");
    return carry;
}

}  // namespace lawords

#endif
