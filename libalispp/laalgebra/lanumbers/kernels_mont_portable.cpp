// Montgomery products by columns (product scanning, the quotient words made
// as their columns close) without MULX/ADX: every product of a column goes
// into one three-word accumulator, whose carry chain is one addition per
// product, where row forms chain two. The square adds each cross product of
// a column once and doubles their sum.

#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/kernels_generic.h"

namespace lakernels {

namespace {

// Three-word column accumulator.
struct Column {
    LaWord c0 = 0, c1 = 0, c2 = 0;

    // += x*y.
    LA_KERNEL_INLINE void add(LaWord x, LaWord y) {
#if defined(__x86_64__)
        LaWord hi;
        __asm__("mulq %[y]\n\t"
                "addq %%rax, %[c0]\n\t"
                "adcq %%rdx, %[c1]\n\t"
                "adcq $0, %[c2]"
                : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), "+a"(x), "=d"(hi)
                : [y] "rm"(y)
                : "cc");
#else
        LaWord hi;
        const LaWord lo = mulWord(x, y, &hi);
        LaWord carry = 0;
        c0 = addWordsCarry(c0, lo, &carry);
        c1 = addWordsCarry(c1, hi, &carry);
        c2 += carry;
#endif
    }

    // += other.
    LA_KERNEL_INLINE void add(const Column &other) {
        unsigned char carry = 0;
        c0 = addBit(c0, other.c0, &carry);
        c1 = addBit(c1, other.c1, &carry);
        c2 = addBit(c2, other.c2, &carry);
    }

    // *= 2.
    LA_KERNEL_INLINE void twice() {
        c2 = (c2 << 1) | (c1 >> (LA_WORD_BITS - 1));
        c1 = (c1 << 1) | (c0 >> (LA_WORD_BITS - 1));
        c0 <<= 1;
    }

    // The low word out, the accumulator moved down one word.
    LA_KERNEL_INLINE LaWord shift() {
        const LaWord low = c0;
        c0 = c1;
        c1 = c2;
        c2 = 0;
        return low;
    }
};

// += x[i]*y[-i] for i in [0, count): x runs up, y down, four products per
// pass (the loop's own work is as large as a product's).
LA_KERNEL_INLINE void addProducts(Column &acc, const LaWord *x, const LaWord *y, LaWordLen count) {
    for (; count >= 4; count -= 4, x += 4, y -= 4) {
        acc.add(x[0], y[0]);
        acc.add(x[1], y[-1]);
        acc.add(x[2], y[-2]);
        acc.add(x[3], y[-3]);
    }
    for (; count > 0; --count, ++x, --y) acc.add(x[0], y[0]);
}

// Column k < len: closes with the quotient word u[k] that clears its low word.
LA_KERNEL_INLINE void closeLowColumn(Column &acc, LaWord *u, const LaWord *m, LaWord mPrime, LaWordLen k) {
    u[k] = acc.c0 * mPrime;
    acc.add(u[k], m[0]);
    acc.shift();
}

// The square's products of column k over a[from..] (i < j, i + j = k),
// doubled, and the diagonal a[k/2]^2 when k is even.
LA_KERNEL_INLINE void addSquareColumn(Column &acc, const LaWord *a, LaWordLen from, LaWordLen k) {
    Column cross;
    const LaWordLen pairs = (k - 2 * from + 1) / 2;
    addProducts(cross, a + from, a + k - from, pairs);
    cross.twice();
    if ((k & 1) == 0) cross.add(a[k / 2], a[k / 2]);
    acc.add(cross);
}

}  // namespace

LaWord montMulColumns(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime, LaWordLen len) {
    LaWord *u = t + len;
    Column acc;
    for (LaWordLen k = 0; k < len; ++k) {
        addProducts(acc, a, b + k, k + 1);
        addProducts(acc, u, m + k, k);
        closeLowColumn(acc, u, m, mPrime, k);
    }
    for (LaWordLen k = len; k < 2 * len - 1; ++k) {
        const LaWordLen from = k - len + 1;
        addProducts(acc, a + from, b + len - 1, len - from);
        addProducts(acc, u + from, m + len - 1, len - from);
        t[k - len] = acc.shift();
    }
    t[len - 1] = acc.shift();
    return acc.shift();
}

LaWord montSqrColumns(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime, LaWordLen len) {
    LaWord *u = t + len;
    Column acc;
    for (LaWordLen k = 0; k < len; ++k) {
        addSquareColumn(acc, a, 0, k);
        addProducts(acc, u, m + k, k);
        closeLowColumn(acc, u, m, mPrime, k);
    }
    for (LaWordLen k = len; k < 2 * len - 1; ++k) {
        const LaWordLen from = k - len + 1;
        addSquareColumn(acc, a, from, k);
        addProducts(acc, u + from, m + len - 1, len - from);
        t[k - len] = acc.shift();
    }
    t[len - 1] = acc.shift();
    return acc.shift();
}

}  // namespace lakernels
