#pragma once

// Row building blocks of the word products and Montgomery reductions for
// x86-64 processors with BMI2 and ADX (internal; callers check
// lawords::adxAvailable() first). In every row the low halves of the
// products enter the running words through the carry flag (ADCX) and the
// high halves through the overflow flag (ADOX), so the two chains do not
// wait for each other. Each row is one asm statement: the flags never cross
// statements. A row of a length known at compile time is unrolled whole;
// one of any length runs its odd 1, 2 and 4 words first, then 8 per turn.

#include <utility>

#include "labasic/latypes.h"
#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/lawords.h"

#if defined(__x86_64__)

namespace laadx {

#define LA_ADX_INLINE inline __attribute__((always_inline))
#define LA_ADX_INLINE_LAMBDA __attribute__((always_inline))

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

// The same over a[First..First+Count-1] and out[2First..2(First+Count)-1]
// alone, unrolled by the assembler: the two chains' carries come in through
// *cf and *of (0 or 1; read when CarryIn) and leave through them, so that a
// square can be doubled in parts.
template <LaWordLen First, LaWordLen Count, bool CarryIn>
LA_ADX_INLINE void doubleAddSquaresPart(LaWord *out, const LaWord *a, LaWord *cf, LaWord *of) {
    LaWord lo, hi, x0, x1, c = *cf, o = *of;
    __asm__ volatile(
        "xor %k[lo], %k[lo]\n\t"
        ".if %c[carryIn]\n\t"
        "mov $-1, %[lo]\n\t"
        "adcx %[c], %[lo]\n\t"
        "mov $-1, %[lo]\n\t"
        "adox %[o], %[lo]\n\t"
        ".endif\n\t"
        ".set .Lla_dbl_i, %c[first]\n\t"
        ".rept %c[n]\n\t"
        "mov .Lla_dbl_i(%[a]), %%rdx\n\t"
        "mulx %%rdx, %[lo], %[hi]\n\t"
        "mov 2*.Lla_dbl_i(%[out]), %[x0]\n\t"
        "mov 2*.Lla_dbl_i+8(%[out]), %[x1]\n\t"
        "adcx %[x0], %[x0]\n\t"
        "adcx %[x1], %[x1]\n\t"
        "adox %[lo], %[x0]\n\t"
        "adox %[hi], %[x1]\n\t"
        "mov %[x0], 2*.Lla_dbl_i(%[out])\n\t"
        "mov %[x1], 2*.Lla_dbl_i+8(%[out])\n\t"
        ".set .Lla_dbl_i, .Lla_dbl_i+8\n\t"
        ".endr\n\t"
        "mov $0, %k[c]\n\t"
        "setc %b[c]\n\t"
        "mov $0, %k[o]\n\t"
        "seto %b[o]\n\t"
        : [lo] "=&r"(lo), [hi] "=&r"(hi), [x0] "=&r"(x0), [x1] "=&r"(x1), [c] "+&q"(c), [o] "+&q"(o)
        : [out] "r"(out), [a] "r"(a), [first] "i"(8 * First), [n] "i"(Count), [carryIn] "i"(CarryIn ? 1 : 0)
        : "rdx", "cc", "memory");
    *cf = c;
    *of = o;
}

// doubleAddSquares for n = N fixed at compile time.
template <LaWordLen N> LA_ADX_INLINE void doubleAddSquaresFixed(LaWord *out, const LaWord *a) {
    LaWord cf = 0, of = 0;
    doubleAddSquaresPart<0, N, false>(out, a, &cf, &of);
}

// The cross products of a square of N + 1 words (out[0..2N-1], those of
// the low N words) gain the top word's: a[N]*a[0..N-1] at word N; out[2N]
// and out[2N+1] are set. The same rows whatever the top word holds.
template <LaWordLen N> LA_ADX_INLINE void addTopCrossRow(LaWord *out, const LaWord *a) {
    out[2 * N] = mulAddRowFixed<N>(out + N, a, a[N]);
    out[2 * N + 1] = 0;
}

// out[N..2N+1] of a product of N + 1 words (out[0..2N-1] holding that of
// the low N words): the rows of the top words, a[N]*b[0..N-1] and
// b[N]*a[0..N], added at word N; out[2N] and out[2N+1] are set. The same
// rows whatever the top words hold.
template <LaWordLen N> LA_ADX_INLINE void addTopRows(LaWord *out, const LaWord *a, const LaWord *b) {
    out[2 * N] = mulAddRowFixed<N>(out + N, b, a[N]);
    out[2 * N + 1] = mulAddRowFixed<N + 1>(out + N, a, b[N]);
}

// Blocks of eight REDC rows for a modulus whose row length NM is a multiple
// of 8: the running words of eight positions stay in registers (w0..w7)
// while the rows' products stream through them, eight words of m at a time
// (chunk c: m[8c..8c+7]), so that memory is read and written once per eight
// products. Each row: x = w0 + lo(u*m[8c]) is the finished word of the
// position leaving the window, w_k = hi(u*m[8c+k]) + w_(k+1) +
// lo(u*m[8c+k+1]), w7 = hi(u*m[8c+7]) + the two carries: the overflow flag
// first, then the carry flag by ADC, whose write of all flags keeps the next
// row's chains (which start from XOR) apart, about 5 % faster on Zen 3 than
// ADCX there. Row r of a block uses u_r, which the block's first chunk
// computes and keeps in t[r].
#define LA_TILE_ROW(MOFF)                                                                   \
    "mulx " MOFF "(%[m]), %[lo], %[w0]\n\t" "adcx %[lo], %[x]\n\t" "adox %[w1], %[w0]\n\t"     \
    "mulx " MOFF "+8(%[m]), %[lo], %[w1]\n\t" "adcx %[lo], %[w0]\n\t" "adox %[w2], %[w1]\n\t"  \
    "mulx " MOFF "+16(%[m]), %[lo], %[w2]\n\t" "adcx %[lo], %[w1]\n\t" "adox %[w3], %[w2]\n\t" \
    "mulx " MOFF "+24(%[m]), %[lo], %[w3]\n\t" "adcx %[lo], %[w2]\n\t" "adox %[w4], %[w3]\n\t" \
    "mulx " MOFF "+32(%[m]), %[lo], %[w4]\n\t" "adcx %[lo], %[w3]\n\t" "adox %[w5], %[w4]\n\t" \
    "mulx " MOFF "+40(%[m]), %[lo], %[w5]\n\t" "adcx %[lo], %[w4]\n\t" "adox %[w6], %[w5]\n\t" \
    "mulx " MOFF "+48(%[m]), %[lo], %[w6]\n\t" "adcx %[lo], %[w5]\n\t" "adox %[w7], %[w6]\n\t" \
    "mulx " MOFF "+56(%[m]), %[lo], %[w7]\n\t" "adcx %[lo], %[w6]\n\t"                        \
    "adox %[zero], %[w7]\n\t" "adc $0, %[w7]\n\t"

// The window plus the eight memory words at byte offset OFF of t (an add
// chain whose carry-in is CF).
#define LA_TILE_ADD_MEMORY(OFF, FIRST)                                                                    \
    FIRST " " OFF "(%[t]), %[w0]\n\t" "adc " OFF "+8(%[t]), %[w1]\n\t" "adc " OFF "+16(%[t]), %[w2]\n\t" \
    "adc " OFF "+24(%[t]), %[w3]\n\t" "adc " OFF "+32(%[t]), %[w4]\n\t" "adc " OFF "+40(%[t]), %[w5]\n\t" \
    "adc " OFF "+48(%[t]), %[w6]\n\t" "adc " OFF "+56(%[t]), %[w7]\n\t"

#define LA_TILE_OUTPUTS                                                                                    \
    [w0] "+r"(w.w[0]), [w1] "+r"(w.w[1]), [w2] "+r"(w.w[2]), [w3] "+r"(w.w[3]), [w4] "+r"(w.w[4]),        \
        [w5] "+r"(w.w[5]), [w6] "+r"(w.w[6]), [w7] "+r"(w.w[7]), [lo] "=&r"(lo), [x] "=&r"(x), "=&d"(u)

// A zero word in memory: the rows' closes add the overflow flag from it, so
// that no register has to be cleared for them.
constexpr LaWord ZERO_WORD = 0;

struct TileWindow {
    LaWord w[8];
};

// The rows of a block's first chunk at t: the eight rows with m[0..7] over
// the window (t[0..7] loaded by the caller), each choosing u_r = the
// window's low word times mPrime (kept in t[r]). They read t[0..7] alone:
// the words above wait for tileHeadTail or tileAddNext.
LA_ADX_INLINE void tileHeadRows(LaWord *t, const LaWord *m, const LaWord &mPrime, TileWindow &w) {
    LaWord lo, x, u;
    __asm__ volatile(
        ".set .Lla_tile_r, 0\n\t"
        ".rept 8\n\t"
        "mov %[w0], %%rdx\n\t"
        "imul %[mp], %%rdx\n\t"
        "mov %%rdx, .Lla_tile_r(%[t])\n\t"
        "mov %[w0], %[x]\n\t"
        "xor %k[lo], %k[lo]\n\t"
        LA_TILE_ROW("0")
        ".set .Lla_tile_r, .Lla_tile_r+8\n\t"
        ".endr\n\t"
        : LA_TILE_OUTPUTS
        : [t] "r"(t), [m] "r"(m), [mp] "m"(mPrime), [zero] "m"(ZERO_WORD)
        : "cc", "memory");
}

// The window plus t[8..15]; returns the carry out of its top word (0 or
// 1), which belongs to t[16] (left to the caller).
LA_ADX_INLINE LaWord tileAddNext(const LaWord *t, TileWindow &w) {
    LaWord lo, x, u;
    __asm__ volatile(LA_TILE_ADD_MEMORY("64", "add") "sbb %[lo], %[lo]\n\t"
                     : LA_TILE_OUTPUTS
                     : [t] "r"(t)
                     : "cc", "memory");
    return lo & 1;
}

// The window plus t[8..15] with the carry into t[16]. Returns the carry
// out of t[16].
LA_ADX_INLINE LaWord tileHeadTail(LaWord *t, TileWindow &w) {
    LaWord lo, x, u;
    __asm__ volatile(LA_TILE_ADD_MEMORY("64", "add") "adcq $0, 128(%[t])\n\t" "sbb %[lo], %[lo]\n\t"
                     : LA_TILE_OUTPUTS
                     : [t] "r"(t)
                     : "cc", "memory");
    return lo;
}

// First chunk of a block at t: loads the window t[0..7], runs its rows,
// then adds t[8..15] and the carry into t[16]. Returns the carry out of
// t[16].
LA_ADX_INLINE LaWord tileHead(LaWord *t, const LaWord *m, const LaWord &mPrime, TileWindow &w) {
    w = TileWindow{{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]}};
    tileHeadRows(t, m, mPrime, w);
    return tileHeadTail(t, w);
}

// Rows r = 0..7 of the products within a block of eight words m[0..7]
// (those of a square's cross products, the triangle of the block): row r
// adds u = m[r] times m[r+1..7] over the window, whose words below the
// diagonal only move down; the finished word of row r into t[r]. The
// window's words sit in nine registers whose names turn by one per row
// (a0: the word leaving, a1..a8 the window after it, a8 the new top word,
// cleared with the flags), so that the words below the diagonal move by no
// instruction; after the eight rows word j is in v[(j + 8) % 9].
#define LA_TRI_ROW_MACRO                                                                                   \
    ".macro la_tri_row r, a0, a1, a2, a3, a4, a5, a6, a7, a8\n\t"                                         \
    "mov \\a0, 8*\\r(%[t])\n\t" "mov 8*\\r(%[m]), %%rdx\n\t" "xor \\a8, \\a8\n\t"                             \
    ".if \\r < 1\n\t" "mulx 8(%[m]), %[lo], %[hi]\n\t" "adcx %[lo], \\a1\n\t" "adox %[hi], \\a2\n\t" ".endif\n\t" \
    ".if \\r < 2\n\t" "mulx 16(%[m]), %[lo], %[hi]\n\t" "adcx %[lo], \\a2\n\t" "adox %[hi], \\a3\n\t" ".endif\n\t" \
    ".if \\r < 3\n\t" "mulx 24(%[m]), %[lo], %[hi]\n\t" "adcx %[lo], \\a3\n\t" "adox %[hi], \\a4\n\t" ".endif\n\t" \
    ".if \\r < 4\n\t" "mulx 32(%[m]), %[lo], %[hi]\n\t" "adcx %[lo], \\a4\n\t" "adox %[hi], \\a5\n\t" ".endif\n\t" \
    ".if \\r < 5\n\t" "mulx 40(%[m]), %[lo], %[hi]\n\t" "adcx %[lo], \\a5\n\t" "adox %[hi], \\a6\n\t" ".endif\n\t" \
    ".if \\r < 6\n\t" "mulx 48(%[m]), %[lo], %[hi]\n\t" "adcx %[lo], \\a6\n\t" "adox %[hi], \\a7\n\t" ".endif\n\t" \
    ".if \\r < 7\n\t" "mulx 56(%[m]), %[lo], %[hi]\n\t" "adcx %[lo], \\a7\n\t" "adox %[hi], \\a8\n\t" ".endif\n\t" \
    ".if \\r < 7\n\t" "adc $0, \\a8\n\t" ".endif\n\t"                                                           \
    ".endm\n\t"
LA_ADX_INLINE void tileTriangleRows(LaWord *t, const LaWord *m, TileWindow &w) {
    LaWord v[9] = {w.w[0], w.w[1], w.w[2], w.w[3], w.w[4], w.w[5], w.w[6], w.w[7], 0};
    LaWord lo, hi;
    __asm__ volatile(
        LA_TRI_ROW_MACRO
        "la_tri_row 0, %[v0], %[v1], %[v2], %[v3], %[v4], %[v5], %[v6], %[v7], %[v8]\n\t"
        "la_tri_row 1, %[v1], %[v2], %[v3], %[v4], %[v5], %[v6], %[v7], %[v8], %[v0]\n\t"
        "la_tri_row 2, %[v2], %[v3], %[v4], %[v5], %[v6], %[v7], %[v8], %[v0], %[v1]\n\t"
        "la_tri_row 3, %[v3], %[v4], %[v5], %[v6], %[v7], %[v8], %[v0], %[v1], %[v2]\n\t"
        "la_tri_row 4, %[v4], %[v5], %[v6], %[v7], %[v8], %[v0], %[v1], %[v2], %[v3]\n\t"
        "la_tri_row 5, %[v5], %[v6], %[v7], %[v8], %[v0], %[v1], %[v2], %[v3], %[v4]\n\t"
        "la_tri_row 6, %[v6], %[v7], %[v8], %[v0], %[v1], %[v2], %[v3], %[v4], %[v5]\n\t"
        "la_tri_row 7, %[v7], %[v8], %[v0], %[v1], %[v2], %[v3], %[v4], %[v5], %[v6]\n\t"
        ".purgem la_tri_row\n\t"
        : [v0] "+r"(v[0]), [v1] "+r"(v[1]), [v2] "+r"(v[2]), [v3] "+r"(v[3]), [v4] "+r"(v[4]), [v5] "+r"(v[5]),
          [v6] "+r"(v[6]), [v7] "+r"(v[7]), [v8] "+r"(v[8]), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [t] "r"(t), [m] "r"(m)
        : "rdx", "cc", "memory");
    w = TileWindow{{v[8], v[0], v[1], v[2], v[3], v[4], v[5], v[6]}};
}

// Where row r of a chunk finds its multiplier u_r: in t[r] (the REDC
// rows, which keep there the u_r the block's first chunk chose), in the
// eight words just below m's first word (product rows: u = m - 8, as when
// the rows of a[i..i+7] run over a[i+8..]), or in eight words of their own
// (product rows of a[i..i+7] over another number).
enum class TileU { InT, BelowM, Own };
#define LA_TILE_U_IN_T "mov .Lla_tile_r(%[t]), %%rdx\n\t"
#define LA_TILE_U_BELOW_M "mov .Lla_tile_r-64(%[m]), %%rdx\n\t"
#define LA_TILE_U_OWN "mov .Lla_tile_r(%[us]), %%rdx\n\t"

// The asm statement of chunk Off's rows followed by TAIL, the multipliers
// where U says (us: the eight words of TileU::Own).
#define LA_TILE_CHUNK_INPUTS [t] "r"(t), [m] "r"(m), [off] "i"(Off), [zero] "m"(ZERO_WORD)
#define LA_TILE_CHUNK_ASM(TAIL)                                                                    \
    if constexpr (U == TileU::InT)                                                                 \
        __asm__ volatile(LA_TILE_CHUNK_ROWS(LA_TILE_U_IN_T) TAIL                                   \
                         : LA_TILE_OUTPUTS                                                         \
                         : LA_TILE_CHUNK_INPUTS                                                    \
                         : "cc", "memory");                                                        \
    else if constexpr (U == TileU::BelowM)                                                         \
        __asm__ volatile(LA_TILE_CHUNK_ROWS(LA_TILE_U_BELOW_M) TAIL                                \
                         : LA_TILE_OUTPUTS                                                         \
                         : LA_TILE_CHUNK_INPUTS                                                    \
                         : "cc", "memory");                                                        \
    else                                                                                           \
        __asm__ volatile(LA_TILE_CHUNK_ROWS(LA_TILE_U_OWN) TAIL                                    \
                         : LA_TILE_OUTPUTS                                                         \
                         : LA_TILE_CHUNK_INPUTS, [us] "r"(us)                                      \
                         : "cc", "memory")

// The eight rows of chunk c (Off = 64c bytes) with m[8c..8c+7], the
// finished words into t[8c..8c+7].
#define LA_TILE_CHUNK_ROWS(USRC)                       \
    ".set .Lla_tile_r, 0\n\t"                         \
    ".rept 8\n\t"                                     \
    "xor %k[lo], %k[lo]\n\t"                          \
    USRC                                               \
    "mov %[w0], %[x]\n\t"                             \
    LA_TILE_ROW("%c[off]")                             \
    "mov %[x], %c[off]+.Lla_tile_r(%[t])\n\t"         \
    ".set .Lla_tile_r, .Lla_tile_r+8\n\t"             \
    ".endr\n\t"
#define LA_TILE_CHUNK_TAIL                             \
    LA_TILE_ADD_MEMORY("%c[off]+64", "add")            \
    "adcq $0, %c[off]+128(%[t])\n\t"                  \
    "sbb %[lo], %[lo]\n\t"
#define LA_TILE_LAST_TAIL                                                          \
    "btq $0, %[top]\n\t"                                                          \
    LA_TILE_ADD_MEMORY("%c[off]+64", "adc")                                        \
    "mov %[w0], %c[off]+64(%[t])\n\t" "mov %[w1], %c[off]+72(%[t])\n\t"          \
    "mov %[w2], %c[off]+80(%[t])\n\t" "mov %[w3], %c[off]+88(%[t])\n\t"          \
    "mov %[w4], %c[off]+96(%[t])\n\t" "mov %[w5], %c[off]+104(%[t])\n\t"         \
    "mov %[w6], %c[off]+112(%[t])\n\t" "mov %[w7], %c[off]+120(%[t])\n\t"        \
    "sbb %[lo], %[lo]\n\t"

// Chunk c of a block (not the last): its eight rows, then t[8c+8..8c+15]
// added and the carry into t[8c+16]. Returns the carry out of t[8c+16].
template <unsigned Off, TileU U = TileU::InT>
LA_ADX_INLINE LaWord tileChunk(LaWord *t, const LaWord *m, TileWindow &w, const LaWord *us = nullptr) {
    LaWord lo, x, u;
    LA_TILE_CHUNK_ASM(LA_TILE_CHUNK_TAIL);
    (void)us;
    return lo;
}

// The rows of chunk c (Off = 64c bytes) alone: the finished words into
// t[8c..8c+7], the window then holding the rows' part of t[8c+8..8c+15].
template <unsigned Off, TileU U = TileU::InT>
LA_ADX_INLINE void tileChunkRows(LaWord *t, const LaWord *m, TileWindow &w, const LaWord *us = nullptr) {
    LaWord lo, x, u;
    LA_TILE_CHUNK_ASM("");
    (void)us;
}

// The close of a block's last chunk (Off = 64c, 8c + 8 = NM, the row
// length): the window plus t[NM..NM+7] plus *top (the carry into t[NM]
// left by the block before) stored into t[NM..NM+7], *top = the carry out.
template <unsigned Off> LA_ADX_INLINE void tileLastTail(LaWord *t, TileWindow &w, LaWord *top) {
    LaWord lo, x, u;
    const LaWord carryIn = *top;
    __asm__ volatile(LA_TILE_LAST_TAIL
                     : LA_TILE_OUTPUTS
                     : [t] "r"(t), [off] "i"(Off), [top] "m"(carryIn)
                     : "cc", "memory");
    *top = lo & 1;
}

// The last chunk of a block: its rows, then its close.
template <unsigned Off, TileU U = TileU::InT>
LA_ADX_INLINE void tileLast(LaWord *t, const LaWord *m, TileWindow &w, LaWord *top, const LaWord *us = nullptr) {
    tileChunkRows<Off, U>(t, m, w, us);
    tileLastTail<Off>(t, w, top);
}

// Product rows in blocks of eight (the chunks with TileU::BelowM or Own):
// t[0..L+7] += the sum over r < 8 of u_r*m[0..L-1]*2^(64r), L = 8K words
// (K >= 1), u_r = m[r-8] or us[r]; a carry out of t[L+7] runs on through
// t[L+8..end-1] (dropped past end, where the caller's value has no words).
template <TileU U, unsigned... C>
LA_ADX_INLINE void productTileChunks(LaWord *t, const LaWord *m, LaWord *end, TileWindow &w, const LaWord *us,
                                     std::integer_sequence<unsigned, C...>) {
    [[maybe_unused]] const auto chunk = [&](auto c) LA_ADX_INLINE_LAMBDA {
        constexpr unsigned Chunk = decltype(c)::value;
        LaWord *next = t + 8 * Chunk + 17;
        if (tileChunk<64 * Chunk, U>(t, m, w, us) != 0) incWords(next, static_cast<LaWordLen>(end - next));
    };
    (chunk(std::integral_constant<unsigned, C>{}), ...);
}

// productTile with the window t[0..7] given in registers.
template <LaWordLen L, TileU U = TileU::BelowM>
LA_ADX_INLINE void productTileFrom(LaWord *t, const LaWord *m, LaWord *end, TileWindow &w, const LaWord *us = nullptr) {
    static_assert(L >= 8 && L % 8 == 0);
    productTileChunks<U>(t, m, end, w, us, std::make_integer_sequence<unsigned, L / 8 - 1>{});
    LaWord top = 0;
    tileLast<64 * (L / 8 - 1), U>(t, m, w, &top, us);
    if (top != 0 && t + L + 8 < end) incWords(t + L + 8, static_cast<LaWordLen>(end - t - L - 8));
}

template <LaWordLen L, TileU U = TileU::BelowM>
LA_ADX_INLINE void productTile(LaWord *t, const LaWord *m, LaWord *end, const LaWord *us = nullptr) {
    TileWindow w{{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]}};
    productTileFrom<L, U>(t, m, end, w, us);
}

// Block B of the cross products of a square of N words (a multiple of 8)
// in one pass through registers: the rows a[8B+r]*a[8B+r+1..N-1], r < 8,
// added at word 16B+2r+1 of out (2N words), first the triangle of the
// block, then the words above it eight at a time.
template <LaWordLen N, LaWordLen B> LA_ADX_INLINE void squareCrossBlock(LaWord *out, const LaWord *a) {
    LaWord *t = out + 16 * B, *end = out + 2 * N;
    const LaWord *m = a + 8 * B;
    TileWindow w{{t[0], t[1], t[2], t[3], t[4], t[5], t[6], t[7]}};
    tileTriangleRows(t, m, w);
    if constexpr (8 * B + 8 == N) {
        LaWord top = 0;
        tileLastTail<0>(t, w, &top);
    } else {
        if (tileHeadTail(t, w) != 0) incWords(t + 17, static_cast<LaWordLen>(end - t - 17));
        productTileFrom<N - 8 * B - 8>(t + 8, m + 8, end, w);
    }
}

// out[0..2N-1] = the cross products a[i]*a[j], i < j, of N words (a
// multiple of 8), block by block.
template <LaWordLen N, LaWordLen... B>
LA_ADX_INLINE void squareCross(LaWord *out, const LaWord *a, std::integer_sequence<LaWordLen, B...>) {
    zeroWords(out, 2 * N);
    (squareCrossBlock<N, B>(out, a), ...);
}

// out[0..2N-1] = a^2 at the tiled lengths (N a multiple of 8), or with
// Top out[0..2N+1] = a^2 of N + 1 words: the cross products of the low N
// words (and the top word's row), then doubled with the squares added.
template <LaWordLen N, bool Top> LA_ADX_INLINE void sqrTiled(LaWord *out, const LaWord *a) {
    squareCross<N>(out, a, std::make_integer_sequence<LaWordLen, N / 8>{});
    if constexpr (Top) {
        addTopCrossRow<N>(out, a);
        doubleAddSquaresFixed<N + 1>(out, a);
    } else {
        doubleAddSquaresFixed<N>(out, a);
    }
}

// out[0..2N-1] = a*b (N words each, a multiple of 8), or with Top
// out[0..2N+1] = a*b of N + 1 words: the top words' rows added at word N. Each block of
// eight words of a runs over b as eight rows.
template <LaWordLen N, bool Top> LA_ADX_INLINE void mulTiled(LaWord *out, const LaWord *a, const LaWord *b) {
    zeroWords(out, 2 * N);
    for (LaWordLen block = 0; block < N / 8; ++block)
        productTile<N, TileU::Own>(out + 8 * block, b, out + 2 * N, a + 8 * block);
    if constexpr (Top) addTopRows<N>(out, a, b);
}

// The final step of a Montgomery reduction of N words fixed at compile
// time: t[0..N-1] = t[N..2N-1] + overflow*R (below 2m) less m when that is
// not below m. The difference runs as one SUB/SBB chain into t[0..N-1]
// (the quotient words, no longer needed), so that no copy of the value is
// left elsewhere; its borrow and the overflow then choose each word by a
// mask. t[N..2N-1] keeps the value before the subtraction.
template <LaWordLen N> LA_ADX_INLINE void montFinishFixed(LaWord *t, const LaWord *m, LaWord overflow) {
    LaWord x, borrow;
    const LaWord *high = t + N;
    __asm__ volatile(
        "mov (%[high]), %[x]\n\t"
        "sub (%[m]), %[x]\n\t"
        "mov %[x], (%[d])\n\t"
        ".set .Lla_fin_i, 8\n\t"
        ".rept %c[n] - 1\n\t"
        "mov .Lla_fin_i(%[high]), %[x]\n\t"
        "sbb .Lla_fin_i(%[m]), %[x]\n\t"
        "mov %[x], .Lla_fin_i(%[d])\n\t"
        ".set .Lla_fin_i, .Lla_fin_i+8\n\t"
        ".endr\n\t"
        "sbb %[b], %[b]\n\t"
        : [x] "=&r"(x), [b] "=&r"(borrow)
        : [high] "r"(high), [m] "r"(m), [d] "r"(t), [n] "i"(N)
        : "cc", "memory");
    // All ones keeps the value: below m and no overflow.
    const LaWord keep = laOpaqueWord(borrow & (overflow - 1));
    for (LaWordLen k = 0; k < N; ++k) t[k] ^= (t[k] ^ high[k]) & keep;
}

}  // namespace laadx

#endif
