#pragma once

// P-521 products: p = 2^521 - 1, so that 2^521 = 1 mod p and a double-length
// value T reduces as L + H (L its low 521 bits, H = T >> 521): one carry
// chain and a settling borrow. A portable form (the product and the square by
// columns, MUL alone) and one with MULX/ADCX/ADOX for processors with BMI2
// and ADX (inline, for functions compiled with
// __attribute__((target("bmi2,adx")))). Both give the same words; nothing
// branches on the values.

#include "laalgebra/lanumbers/fixedprime_base.h"
#include "laalgebra/lanumbers/kernels_columns.h"

namespace lafixedprime::p521 {

inline constexpr int TOP_BITS = 9;  // bits of the top word
inline constexpr LaWord TOP_MASK = (LaWord{1} << TOP_BITS) - 1;

// r = x + y mod p for x, y of 521 bits with x + y < 2p. With
// S = x + y + 1 < 2^522: S >= 2^521 exactly when x + y >= p, and then
// x + y - p is S less 2^521, else x + y is S - 1. So r is the low 521 bits
// of S less 1 - (S >> 521). r may be x or y.
LA_KERNEL_INLINE void sumMod(LaWord *r, const LaWord *x, const LaWord *y) {
    unsigned char carry = 1;
    LaWord s[9];
#pragma GCC unroll 9
    for (int i = 0; i < 9; ++i) s[i] = lakernels::addBit(x[i], y[i], &carry);
    unsigned char borrow = static_cast<unsigned char>(1 - (s[8] >> TOP_BITS));
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) r[i] = lakernels::subBit(s[i], 0, &borrow);
    r[8] = (s[8] - borrow) & TOP_MASK;
}

#if defined(__x86_64__)

// The reduction of reduceProduct on a product whose words 9..16 are in
// r0..r7 and whose low words start at byte LOW of the block: H = T >> 521
// by SHRD into lo, r0..r7, then S = L + H + 1 and S less 1 - (S >> 521),
// the result in lo, r0..r7 (top word masked).
#define LA_P521_SHIFT(X, Y) "shrd $9, %[" #Y "], %[" #X "]\n\t"
#define LA_P521_FOLD(LOW)                                                    \
    "mov " #LOW "+64(%[s]), %[lo]\n\t"                                      \
    "mov %[lo], %[hi]\n\t"                                                  \
    "and $0x1ff, %[hi]\n\t"                                                 \
    LA_P521_SHIFT(lo, r0) LA_P521_SHIFT(r0, r1) LA_P521_SHIFT(r1, r2)         \
    LA_P521_SHIFT(r2, r3) LA_P521_SHIFT(r3, r4) LA_P521_SHIFT(r4, r5)         \
    LA_P521_SHIFT(r5, r6) LA_P521_SHIFT(r6, r7)                               \
    "shr $9, %[r7]\n\t"                                                     \
    "stc\n\t"                                                               \
    "adc " #LOW "(%[s]), %[lo]\n\t"                                         \
    "adc " #LOW "+8(%[s]), %[r0]\n\t"                                       \
    "adc " #LOW "+16(%[s]), %[r1]\n\t"                                      \
    "adc " #LOW "+24(%[s]), %[r2]\n\t"                                      \
    "adc " #LOW "+32(%[s]), %[r3]\n\t"                                      \
    "adc " #LOW "+40(%[s]), %[r4]\n\t"                                      \
    "adc " #LOW "+48(%[s]), %[r5]\n\t"                                      \
    "adc " #LOW "+56(%[s]), %[r6]\n\t"                                      \
    "adc %[hi], %[r7]\n\t"                                                  \
    "mov %[r7], %%rdx\n\t"                                                  \
    "shr $9, %%rdx\n\t"                                                     \
    "xor $1, %%rdx\n\t"                                                     \
    "sub %%rdx, %[lo]\n\t"                                                  \
    "sbb $0, %[r0]\n\t"                                                     \
    "sbb $0, %[r1]\n\t"                                                     \
    "sbb $0, %[r2]\n\t"                                                     \
    "sbb $0, %[r3]\n\t"                                                     \
    "sbb $0, %[r4]\n\t"                                                     \
    "sbb $0, %[r5]\n\t"                                                     \
    "sbb $0, %[r6]\n\t"                                                     \
    "sbb $0, %[r7]\n\t"                                                     \
    "and $0x1ff, %[r7]\n\t"

#endif

// r (9 words) = T mod p for T (18 words) below p^2, whose word 17 is not
// read: L + H with both below p. r may be t (words 9..17 are then left as
// they were). On x86-64 by the fold above, whose carry chain runs unbroken.
LA_KERNEL_INLINE void reduceProduct(LaWord *r, const LaWord *t) {
#if defined(__x86_64__)
    LaWord r0, r1, r2, r3, r4, r5, r6, r7, lo, hi;
    __asm__(
        "mov 72(%[s]), %[r0]\n\t"
        "mov 80(%[s]), %[r1]\n\t"
        "mov 88(%[s]), %[r2]\n\t"
        "mov 96(%[s]), %[r3]\n\t"
        "mov 104(%[s]), %[r4]\n\t"
        "mov 112(%[s]), %[r5]\n\t"
        "mov 120(%[s]), %[r6]\n\t"
        "mov 128(%[s]), %[r7]\n\t"
        LA_P521_FOLD(0)
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4), [r5] "=&r"(r5),
          [r6] "=&r"(r6), [r7] "=&r"(r7), [lo] "=&r"(lo), [hi] "=&r"(hi)
        : [s] "r"(t), "m"(*reinterpret_cast<const LaWord(*)[17]>(t))
        : "rdx", "cc");
    lakernels::storeRegisters(r, lo, r0, r1, r2, r3, r4, r5, r6, r7);
#else
    LaWord l[9], h[9];
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) {
        l[i] = t[i];
        h[i] = (t[8 + i] >> TOP_BITS) | (t[9 + i] << (LA_WORD_BITS - TOP_BITS));
    }
    l[8] = t[8] & TOP_MASK;
    h[8] = t[16] >> TOP_BITS;
    sumMod(r, l, h);
#endif
}

// The additive operations on reduced elements; r may be an operand. As p is
// all ones, p - b is the complement of b in 521 bits, and halving is a
// rotation by one bit (2^521 = 1).
LA_KERNEL_INLINE void complement(LaWord *r, const LaWord *b) {
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) r[i] = ~b[i];
    r[8] = ~b[8] & TOP_MASK;
}

LA_KERNEL_INLINE void subTo(LaWord *r, const LaWord *a, const LaWord *b) {
    LaWord c[9];
    complement(c, b);
    sumMod(r, a, c);
}

// -0 is 0, not p.
LA_KERNEL_INLINE void negTo(LaWord *r, const LaWord *a) {
    const LaWord mask = ~zeroRowsMask(a, 9);
    complement(r, a);
#pragma GCC unroll 9
    for (int i = 0; i < 9; ++i) r[i] &= mask;
}

LA_KERNEL_INLINE void halfTo(LaWord *r, const LaWord *a) {
    const LaWord low = a[0] & 1;
#pragma GCC unroll 8
    for (int i = 0; i < 8; ++i) r[i] = (a[i] >> 1) | (a[i + 1] << (LA_WORD_BITS - 1));
    r[8] = (a[8] >> 1) | (low << (TOP_BITS - 1));
}

// t (18 words) = a^2, unrolled: the cross products a_i*a_j (i < j) once by
// columns, the whole sum doubled in one carry chain, then the squares on
// the diagonal added in another.
LA_KERNEL_INLINE void squareColumns(LaWord *t, const LaWord *a) {
    lakernels::Column acc;
    t[0] = 0;
    lakernels::forEachIndex<1, 16>([&](auto k) LA_LAMBDA_INLINE {
        constexpr LaWordLen K = decltype(k)::value, from = K < 9 ? 0 : K - 8;
        lakernels::addProductsTwoChains<(K - 2 * from + 1) / 2>(acc, a + from, a + K - from);
        t[K] = acc.shift();
    });
    t[16] = acc.shift();
    t[17] = acc.shift();
    unsigned char carry = 0;
#pragma GCC unroll 17
    for (int k = 1; k < 18; ++k) t[k] = lakernels::addBit(t[k], t[k], &carry);
    carry = 0;
#pragma GCC unroll 9
    for (int i = 0; i < 9; ++i) {
        LaWord hi;
        const LaWord lo = mulWord(a[i], a[i], &hi);
        t[2 * i] = lakernels::addBit(t[2 * i], lo, &carry);
        t[2 * i + 1] = lakernels::addBit(t[2 * i + 1], hi, &carry);
    }
}

// mul and sqr of reduced elements by columns (MUL alone); r may be an
// operand.
struct PortableProducts {
    static LA_KERNEL_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        LaWord t[18];
        lakernels::productColumnsFixed<9>(t, a, b);
        reduceProduct(r, t);
    }
    static LA_KERNEL_INLINE void sqr(LaWord *r, const LaWord *a) {
        LaWord t[18];
        squareColumns(t, a);
        reduceProduct(r, t);
    }
};

#if defined(__x86_64__)

// The operands and the low product words in one block, so that the product
// below addresses all of them from one register and keeps the running words
// in nine.
struct ProductBlock {
    LaWord a[9], b[9], low[9], zero;
};

// Row j of a*b (j >= 1): rdx = b[j]; T0..T8 hold words j..j+8 on entry; word
// j is final after the first product and is stored, and its register, zeroed
// by MOV (which leaves the flags alone), takes word j+9. Both chains end in
// the top word, which the value's bound keeps from carrying, so the flags
// are clear for the next row.
#define LA_P521_STEP(AOFF, X, Y)                 \
    "mulx " #AOFF "(%[s]), %[lo], %[hi]\n\t"     \
    "adcx %[lo], %[" #X "]\n\t"                 \
    "adox %[hi], %[" #Y "]\n\t"
#define LA_P521_ROW(J, T0, T1, T2, T3, T4, T5, T6, T7, T8)  \
    "mov 72+8*" #J "(%[s]), %%rdx\n\t"                      \
    LA_P521_STEP(0, T0, T1)                                  \
    "mov %[" #T0 "], 144+8*" #J "(%[s])\n\t"                \
    "mov $0, %k[" #T0 "]\n\t"                               \
    LA_P521_STEP(8, T1, T2)                                  \
    LA_P521_STEP(16, T2, T3)                                 \
    LA_P521_STEP(24, T3, T4)                                 \
    LA_P521_STEP(32, T4, T5)                                 \
    LA_P521_STEP(40, T5, T6)                                 \
    LA_P521_STEP(48, T6, T7)                                 \
    LA_P521_STEP(56, T7, T8)                                 \
    LA_P521_STEP(64, T8, T0)                                 \
    "adcx 216(%[s]), %[" #T0 "]\n\t"

// r = a*b mod p: the product by rows of MULX with the low halves on the
// carry chain and the high halves on the overflow chain (words 0..8 through
// the block, 9..17 in the nine registers, word 9 + i in r_i), then the fold.
// r may be an operand.
__attribute__((target("bmi2,adx"))) LA_KERNEL_INLINE void mulModAdx(LaWord *r, const LaWord *a, const LaWord *b) {
    ProductBlock blk;
    copyRows(blk.a, a, 9);
    copyRows(blk.b, b, 9);
    blk.zero = 0;
    LaWord r0, r1, r2, r3, r4, r5, r6, r7, r8, lo, hi;
    __asm__(
        // Row 0: a*b[0] on the carry chain alone.
        "mov 72(%[s]), %%rdx\n\t"
        "xor %k[r0], %k[r0]\n\t"
        "mulx 0(%[s]), %[lo], %[r1]\n\t"
        "mov %[lo], 144(%[s])\n\t"
        "mulx 8(%[s]), %[lo], %[r2]\n\t"
        "adcx %[lo], %[r1]\n\t"
        "mulx 16(%[s]), %[lo], %[r3]\n\t"
        "adcx %[lo], %[r2]\n\t"
        "mulx 24(%[s]), %[lo], %[r4]\n\t"
        "adcx %[lo], %[r3]\n\t"
        "mulx 32(%[s]), %[lo], %[r5]\n\t"
        "adcx %[lo], %[r4]\n\t"
        "mulx 40(%[s]), %[lo], %[r6]\n\t"
        "adcx %[lo], %[r5]\n\t"
        "mulx 48(%[s]), %[lo], %[r7]\n\t"
        "adcx %[lo], %[r6]\n\t"
        "mulx 56(%[s]), %[lo], %[r8]\n\t"
        "adcx %[lo], %[r7]\n\t"
        "mulx 64(%[s]), %[lo], %[r0]\n\t"
        "adcx %[lo], %[r8]\n\t"
        "adcx 216(%[s]), %[r0]\n\t"
        LA_P521_ROW(1, r1, r2, r3, r4, r5, r6, r7, r8, r0)
        LA_P521_ROW(2, r2, r3, r4, r5, r6, r7, r8, r0, r1)
        LA_P521_ROW(3, r3, r4, r5, r6, r7, r8, r0, r1, r2)
        LA_P521_ROW(4, r4, r5, r6, r7, r8, r0, r1, r2, r3)
        LA_P521_ROW(5, r5, r6, r7, r8, r0, r1, r2, r3, r4)
        LA_P521_ROW(6, r6, r7, r8, r0, r1, r2, r3, r4, r5)
        LA_P521_ROW(7, r7, r8, r0, r1, r2, r3, r4, r5, r6)
        LA_P521_ROW(8, r8, r0, r1, r2, r3, r4, r5, r6, r7)
        LA_P521_FOLD(144)
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4), [r5] "=&r"(r5),
          [r6] "=&r"(r6), [r7] "=&r"(r7), [r8] "=&r"(r8), [lo] "=&r"(lo), [hi] "=&r"(hi), "+m"(blk)
        : [s] "r"(&blk)
        : "rdx", "cc");
    lakernels::storeRegisters(r, lo, r0, r1, r2, r3, r4, r5, r6, r7);
}

// The cross products a[i]*a[k] (i < k) by rows, row i into words 2i+1 ..
// i+9 held in the nine registers (word w in r_(w mod 9)); a row's top word
// takes the register of word i, which an earlier row stored. After row i,
// words 2i+1 and 2i+2 are final and are stored. Then the doubling and the
// squares a[i]^2 through the block, and the fold.
#define LA_P521_STORE(W, R) "mov %[" #R "], 72+8*" #W "(%[s])\n\t"
#define LA_P521_SQR_ROW_HEAD(I, TOP) \
    "mov 8*" #I "(%[s]), %%rdx\n\t"  \
    "mov $0, %k[" #TOP "]\n\t"
// Words 2i and 2i+1 doubled (carry chain) with a[i]^2 added (overflow chain).
#define LA_P521_DOUBLE_ADD_SQUARE(I)               \
    "mov 8*" #I "(%[s]), %%rdx\n\t"                \
    "mulx %%rdx, %[lo], %[hi]\n\t"                 \
    "mov 72+16*" #I "(%[s]), %[r0]\n\t"            \
    "mov 80+16*" #I "(%[s]), %[r1]\n\t"            \
    "adcx %[r0], %[r0]\n\t"                        \
    "adcx %[r1], %[r1]\n\t"                        \
    "adox %[lo], %[r0]\n\t"                        \
    "adox %[hi], %[r1]\n\t"                        \
    "mov %[r0], 72+16*" #I "(%[s])\n\t"            \
    "mov %[r1], 80+16*" #I "(%[s])\n\t"

__attribute__((target("bmi2,adx"))) LA_KERNEL_INLINE void sqrModAdx(LaWord *r, const LaWord *a) {
    struct {
        LaWord a[9], t[18], zero;
    } blk;
    copyRows(blk.a, a, 9);
    blk.t[0] = blk.t[17] = blk.zero = 0;
    LaWord r0, r1, r2, r3, r4, r5, r6, r7, r8, lo, hi;
    __asm__(
        // Row 0: a[0]*a[1..8] on the carry chain alone (word 0 stays 0).
        "mov 0(%[s]), %%rdx\n\t"
        "xor %k[r0], %k[r0]\n\t"
        "mulx 8(%[s]), %[r1], %[r2]\n\t"
        "mulx 16(%[s]), %[lo], %[r3]\n\t"
        "adcx %[lo], %[r2]\n\t"
        "mulx 24(%[s]), %[lo], %[r4]\n\t"
        "adcx %[lo], %[r3]\n\t"
        "mulx 32(%[s]), %[lo], %[r5]\n\t"
        "adcx %[lo], %[r4]\n\t"
        "mulx 40(%[s]), %[lo], %[r6]\n\t"
        "adcx %[lo], %[r5]\n\t"
        "mulx 48(%[s]), %[lo], %[r7]\n\t"
        "adcx %[lo], %[r6]\n\t"
        "mulx 56(%[s]), %[lo], %[r8]\n\t"
        "adcx %[lo], %[r7]\n\t"
        "mulx 64(%[s]), %[lo], %[r0]\n\t"
        "adcx %[lo], %[r8]\n\t"
        "adcx 216(%[s]), %[r0]\n\t"
        LA_P521_STORE(1, r1) LA_P521_STORE(2, r2)
        LA_P521_SQR_ROW_HEAD(1, r1)
        LA_P521_STEP(16, r3, r4) LA_P521_STEP(24, r4, r5) LA_P521_STEP(32, r5, r6)
        LA_P521_STEP(40, r6, r7) LA_P521_STEP(48, r7, r8) LA_P521_STEP(56, r8, r0)
        LA_P521_STEP(64, r0, r1)
        "adcx 216(%[s]), %[r1]\n\t" LA_P521_STORE(3, r3) LA_P521_STORE(4, r4)
        LA_P521_SQR_ROW_HEAD(2, r2)
        LA_P521_STEP(24, r5, r6) LA_P521_STEP(32, r6, r7) LA_P521_STEP(40, r7, r8)
        LA_P521_STEP(48, r8, r0) LA_P521_STEP(56, r0, r1) LA_P521_STEP(64, r1, r2)
        "adcx 216(%[s]), %[r2]\n\t" LA_P521_STORE(5, r5) LA_P521_STORE(6, r6)
        LA_P521_SQR_ROW_HEAD(3, r3)
        LA_P521_STEP(32, r7, r8) LA_P521_STEP(40, r8, r0) LA_P521_STEP(48, r0, r1)
        LA_P521_STEP(56, r1, r2) LA_P521_STEP(64, r2, r3)
        "adcx 216(%[s]), %[r3]\n\t" LA_P521_STORE(7, r7) LA_P521_STORE(8, r8)
        LA_P521_SQR_ROW_HEAD(4, r4)
        LA_P521_STEP(40, r0, r1) LA_P521_STEP(48, r1, r2) LA_P521_STEP(56, r2, r3)
        LA_P521_STEP(64, r3, r4)
        "adcx 216(%[s]), %[r4]\n\t" LA_P521_STORE(9, r0) LA_P521_STORE(10, r1)
        LA_P521_SQR_ROW_HEAD(5, r5)
        LA_P521_STEP(48, r2, r3) LA_P521_STEP(56, r3, r4) LA_P521_STEP(64, r4, r5)
        "adcx 216(%[s]), %[r5]\n\t" LA_P521_STORE(11, r2) LA_P521_STORE(12, r3)
        LA_P521_SQR_ROW_HEAD(6, r6)
        LA_P521_STEP(56, r4, r5) LA_P521_STEP(64, r5, r6)
        "adcx 216(%[s]), %[r6]\n\t" LA_P521_STORE(13, r4) LA_P521_STORE(14, r5)
        LA_P521_SQR_ROW_HEAD(7, r7)
        LA_P521_STEP(64, r6, r7)
        "adcx 216(%[s]), %[r7]\n\t" LA_P521_STORE(15, r6) LA_P521_STORE(16, r7)
        "xor %k[lo], %k[lo]\n\t"
        LA_P521_DOUBLE_ADD_SQUARE(0) LA_P521_DOUBLE_ADD_SQUARE(1) LA_P521_DOUBLE_ADD_SQUARE(2)
        LA_P521_DOUBLE_ADD_SQUARE(3) LA_P521_DOUBLE_ADD_SQUARE(4) LA_P521_DOUBLE_ADD_SQUARE(5)
        LA_P521_DOUBLE_ADD_SQUARE(6) LA_P521_DOUBLE_ADD_SQUARE(7) LA_P521_DOUBLE_ADD_SQUARE(8)
        "mov 144(%[s]), %[r0]\n\t"
        "mov 152(%[s]), %[r1]\n\t"
        "mov 160(%[s]), %[r2]\n\t"
        "mov 168(%[s]), %[r3]\n\t"
        "mov 176(%[s]), %[r4]\n\t"
        "mov 184(%[s]), %[r5]\n\t"
        "mov 192(%[s]), %[r6]\n\t"
        "mov 200(%[s]), %[r7]\n\t"
        LA_P521_FOLD(72)
        : [r0] "=&r"(r0), [r1] "=&r"(r1), [r2] "=&r"(r2), [r3] "=&r"(r3), [r4] "=&r"(r4), [r5] "=&r"(r5),
          [r6] "=&r"(r6), [r7] "=&r"(r7), [r8] "=&r"(r8), [lo] "=&r"(lo), [hi] "=&r"(hi), "+m"(blk)
        : [s] "r"(&blk)
        : "rdx", "cc");
    lakernels::storeRegisters(r, lo, r0, r1, r2, r3, r4, r5, r6, r7);
}

#undef LA_P521_DOUBLE_ADD_SQUARE
#undef LA_P521_SQR_ROW_HEAD
#undef LA_P521_STORE
#undef LA_P521_ROW
#undef LA_P521_STEP
#undef LA_P521_FOLD
#undef LA_P521_SHIFT

// Only where adxAvailable().
struct AdxProducts {
    static __attribute__((target("bmi2,adx"))) LA_KERNEL_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        mulModAdx(r, a, b);
    }
    static __attribute__((target("bmi2,adx"))) LA_KERNEL_INLINE void sqr(LaWord *r, const LaWord *a) {
        sqrModAdx(r, a);
    }
};

#endif

// The products as routines: the portable ones, the ADX ones (only where
// lawords::adxAvailable()), and those chosen once per process for the
// processor, which the field kernels of the table run.
void mulPortable(LaWord *r, const LaWord *a, const LaWord *b);
void sqrPortable(LaWord *r, const LaWord *a);
void mulAdx(LaWord *r, const LaWord *a, const LaWord *b);
void sqrAdx(LaWord *r, const LaWord *a);
struct Routines {
    void (*mul)(LaWord *r, const LaWord *a, const LaWord *b);
    void (*sqr)(LaWord *r, const LaWord *a);
};
const Routines &routines();

}  // namespace lafixedprime::p521
