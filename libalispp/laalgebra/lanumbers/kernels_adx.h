#pragma once

// Row building blocks of the word products and Montgomery reductions for
// x86-64 processors with BMI2 and ADX (internal; callers check
// lawords::adxAvailable() first). In every row the low halves of the
// products enter the running words through the carry flag (ADCX) and the
// high halves through the overflow flag (ADOX), so the two chains do not
// wait for each other. Each row is one asm statement: the flags never cross
// statements. A row of a length known at compile time is unrolled whole;
// one of any length runs its odd 1, 2 and 4 words first, then 8 per turn.

#include "labasic/latypes.h"

#if defined(__x86_64__)

namespace laadx {

#define LA_ADX_INLINE inline __attribute__((always_inline))

// One word of a row at byte offset OFF: out[OFF] += lo(rdx*b[OFF]) + C with
// the high half of the product into H (C held the high half of the word
// before). H and C swap from one word to the next.
#define LA_ADX_STEP(OFF, H, C)                         \
    "mulx " OFF "(%[b]), %[lo], %[" H "]\n\t"          \
    "adcx " OFF "(%[out]), %[lo]\n\t"                  \
    "adox %[" C "], %[lo]\n\t"                         \
    "mov %[lo], " OFF "(%[out])\n\t"
#define LA_ADX_STEP2(OFF) LA_ADX_STEP(OFF, "hi", "c") LA_ADX_STEP(OFF "+8", "c", "hi")
#define LA_ADX_STEP4(OFF) LA_ADX_STEP2(OFF) LA_ADX_STEP2(OFF "+16")
#define LA_ADX_STEP8(OFF) LA_ADX_STEP4(OFF) LA_ADX_STEP4(OFF "+32")
#define LA_ADX_ADVANCE(BYTES) "lea " BYTES "(%[b]), %[b]\n\t" "lea " BYTES "(%[out]), %[out]\n\t"

// The words of a row of n words (b and out advanced past them). Starts with
// c = 0 and both flags clear; ends with the high half of the top product in
// c and both chains' carries pending in CF and OF. JRCXZ and LEA leave the
// flags alone, so the counts travel through rcx.
#define LA_ADX_ROW_ANY                                 \
    "xor %k[c], %k[c]\n\t"                             \
    "mov (%[counts]), %%rcx\n\t"                       \
    "jrcxz 1f\n\t"                                     \
    LA_ADX_STEP("0", "hi", "c")                        \
    "mov %[hi], %[c]\n\t"                              \
    LA_ADX_ADVANCE("8")                                \
    "1:\n\t"                                           \
    "mov 8(%[counts]), %%rcx\n\t"                      \
    "jrcxz 2f\n\t"                                     \
    LA_ADX_STEP2("0")                                  \
    LA_ADX_ADVANCE("16")                               \
    "2:\n\t"                                           \
    "mov 16(%[counts]), %%rcx\n\t"                     \
    "jrcxz 3f\n\t"                                     \
    LA_ADX_STEP4("0")                                  \
    LA_ADX_ADVANCE("32")                               \
    "3:\n\t"                                           \
    "mov 24(%[counts]), %%rcx\n\t"                     \
    "jmp 5f\n\t"                                       \
    "4:\n\t"                                           \
    LA_ADX_STEP8("0")                                  \
    LA_ADX_ADVANCE("64")                               \
    "lea -1(%%rcx), %%rcx\n\t"                         \
    "5:\n\t"                                           \
    "jrcxz 6f\n\t"                                     \
    "jmp 4b\n\t"                                       \
    "6:\n\t"

// The same for a length fixed at compile time (%c[pairs] pairs of words,
// then one more word when %c[odd] is 1), unrolled by the assembler.
#define LA_ADX_ROW_FIXED                               \
    "xor %k[c], %k[c]\n\t"                             \
    ".rept %c[pairs]\n\t"                              \
    LA_ADX_STEP2("0")                                  \
    LA_ADX_ADVANCE("16")                               \
    ".endr\n\t"                                        \
    ".rept %c[odd]\n\t"                                \
    LA_ADX_STEP("0", "hi", "c")                        \
    "mov %[hi], %[c]\n\t"                              \
    LA_ADX_ADVANCE("8")                                \
    ".endr\n\t"

// Row closings. Carry word out: c = c + CF + OF (never overflows).
#define LA_ADX_CLOSE_CARRY                             \
    "mov $0, %k[lo]\n\t"                               \
    "adcx %[lo], %[c]\n\t"                             \
    "adox %[lo], %[c]\n\t"
// Word above the row: out[0] = next + c + top + CF + OF, top = its carry out
// (0 or 1 while the whole sum fits one more word).
#define LA_ADX_CLOSE_TOP                               \
    "mov %[next], %[lo]\n\t"                           \
    "adox %[c], %[lo]\n\t"                             \
    "adcx %[top], %[lo]\n\t"                           \
    "mov %[lo], (%[out])\n\t"                          \
    "mov $0, %k[top]\n\t"                              \
    "adcx %[top], %[top]\n\t"                          \
    "mov $0, %k[lo]\n\t"                               \
    "adox %[lo], %[top]\n\t"

// The same when b's word above the row is zero (a modulus extended by a
// zero word, whose rows stop one word early): out[0] += c + CF + OF, then
// out[1] = next + the carries of that word + top, top = its carry out.
#define LA_ADX_CLOSE_TOP2                              \
    "mov $0, %k[hi]\n\t"                               \
    "mov (%[out]), %[lo]\n\t"                          \
    "adox %[c], %[lo]\n\t"                             \
    "adcx %[hi], %[lo]\n\t"                            \
    "mov %[lo], (%[out])\n\t"                          \
    "mov %[next], %[lo]\n\t"                           \
    "adox %[top], %[lo]\n\t"                           \
    "adcx %[hi], %[lo]\n\t"                            \
    "mov %[lo], 8(%[out])\n\t"                         \
    "mov $0, %k[top]\n\t"                              \
    "adcx %[top], %[top]\n\t"                          \
    "adox %[hi], %[top]\n\t"

#define LA_ADX_ROW_OUTPUTS \
    [out] "+r"(out), [b] "+r"(b), [c] "=&r"(c), [lo] "=&r"(lo), [hi] "=&r"(hi)
// The counts of a row of any length: words of 1, 2 and 4 (0 or not) and
// turns of 8. Read through a pointer (like every operand, held in a
// register), since the asm moves out and b before it reads them.
struct RowCounts {
    LaWord c1, c2, c4, c8;
    explicit RowCounts(LaWordLen n) : c1(n & 1), c2(n & 2), c4(n & 4), c8(n >> 3) {}
};
#define LA_ADX_ANY_COUNTS [counts] "r"(&counts), "m"(counts)
#define LA_ADX_FIXED_COUNTS [pairs] "i"(N / 2), [odd] "i"(N % 2)

// out[0..n-1] += a*b[0..n-1]; returns the carry word.
LA_ADX_INLINE LaWord mulAddRow(LaWord *out, const LaWord *b, LaWordLen n, LaWord a) {
    LaWord c, lo, hi, count;
    const RowCounts counts(n);
    __asm__ volatile(LA_ADX_ROW_ANY LA_ADX_CLOSE_CARRY
                     : LA_ADX_ROW_OUTPUTS, "=&c"(count)
                     : "d"(a), LA_ADX_ANY_COUNTS
                     : "cc", "memory");
    return c;
}

template <LaWordLen N> LA_ADX_INLINE LaWord mulAddRowFixed(LaWord *out, const LaWord *b, LaWord a) {
    LaWord c, lo, hi;
    __asm__ volatile(LA_ADX_ROW_FIXED LA_ADX_CLOSE_CARRY
                     : LA_ADX_ROW_OUTPUTS
                     : "d"(a), LA_ADX_FIXED_COUNTS
                     : "cc", "memory");
    return c;
}

// out[0..n-1] += a*b[0..n-1], and out[n] = next + the row's carry + *top
// with *top (0 or 1) taking the carry out of that word: one row of a
// Montgomery reduction or of CIOS. next is out[n]'s old value or a carry
// word of the caller; out[n] is written only after the row.
LA_ADX_INLINE void mulAddRowTop(LaWord *out, const LaWord *b, LaWordLen n, LaWord a, LaWord next, LaWord *top) {
    LaWord c, lo, hi, count, t = *top;
    const RowCounts counts(n);
    __asm__ volatile(LA_ADX_ROW_ANY LA_ADX_CLOSE_TOP
                     : LA_ADX_ROW_OUTPUTS, "=&c"(count), [top] "+r"(t)
                     : "d"(a), [next] "r"(next), LA_ADX_ANY_COUNTS
                     : "cc", "memory");
    *top = t;
}

template <LaWordLen N>
LA_ADX_INLINE void mulAddRowTopFixed(LaWord *out, const LaWord *b, LaWord a, LaWord next, LaWord *top) {
    LaWord c, lo, hi, t = *top;
    __asm__ volatile(LA_ADX_ROW_FIXED LA_ADX_CLOSE_TOP
                     : LA_ADX_ROW_OUTPUTS, [top] "+r"(t)
                     : "d"(a), [next] "r"(next), LA_ADX_FIXED_COUNTS
                     : "cc", "memory");
    *top = t;
}

// mulAddRowTop for b of n + 1 words whose top word is zero: the row runs
// over b[0..n-1], out[n] gains its carries and out[n+1] = next + the carry
// out of out[n] + *top.
LA_ADX_INLINE void mulAddRowTop2(LaWord *out, const LaWord *b, LaWordLen n, LaWord a, LaWord next, LaWord *top) {
    LaWord c, lo, hi, count, t = *top;
    const RowCounts counts(n);
    __asm__ volatile(LA_ADX_ROW_ANY LA_ADX_CLOSE_TOP2
                     : LA_ADX_ROW_OUTPUTS, "=&c"(count), [top] "+r"(t)
                     : "d"(a), [next] "r"(next), LA_ADX_ANY_COUNTS
                     : "cc", "memory");
    *top = t;
}

template <LaWordLen N>
LA_ADX_INLINE void mulAddRowTop2Fixed(LaWord *out, const LaWord *b, LaWord a, LaWord next, LaWord *top) {
    LaWord c, lo, hi, t = *top;
    __asm__ volatile(LA_ADX_ROW_FIXED LA_ADX_CLOSE_TOP2
                     : LA_ADX_ROW_OUTPUTS, [top] "+r"(t)
                     : "d"(a), [next] "r"(next), LA_ADX_FIXED_COUNTS
                     : "cc", "memory");
    *top = t;
}

// out[0..2n-1] = 2*out + the squares a[i]^2 at words 2i, 2i+1: the doubling
// runs on the carry chain, the squares on the overflow chain. The value
// must fit 2n words (as a square's cross products doubled plus its
// diagonal do). n >= 1.
LA_ADX_INLINE void doubleAddSquares(LaWord *out, const LaWord *a, LaWordLen n) {
    LaWord lo, hi, x0, x1, count = n;
    __asm__ volatile(
        "xor %k[lo], %k[lo]\n\t"
        "1:\n\t"
        "mov (%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "mov (%[out]), %[x0]\n\t"
        "mov 8(%[out]), %[x1]\n\t"
        "adcx %[x0], %[x0]\n\t"
        "adcx %[x1], %[x1]\n\t"
        "adox %[lo], %[x0]\n\t"
        "adox %[hi], %[x1]\n\t"
        "mov %[x0], (%[out])\n\t"
        "mov %[x1], 8(%[out])\n\t"
        "lea 8(%[a]), %[a]\n\t"
        "lea 16(%[out]), %[out]\n\t"
        "lea -1(%%rcx), %%rcx\n\t"
        "jrcxz 2f\n\t"
        "jmp 1b\n\t"
        "2:\n\t"
        : [out] "+r"(out), [a] "+r"(a), [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1),
          "+c"(count)
        :
        : "rdx", "cc", "memory");
}

}  // namespace laadx

#endif
