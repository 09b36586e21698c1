#pragma once

// Products by columns (product scanning) without MULX/ADX: every product of
// a column goes into one three-word accumulator, whose carry chain is one
// addition per product, where row forms chain two. A square adds each cross
// product of a column once and doubles their sum.

#include <type_traits>
#include <utility>

#include "laalgebra/lanumbers/kernels_core.h"

// Inlined lambda bodies of the unrolled kernels.
#define LA_LAMBDA_INLINE __attribute__((always_inline))

namespace lakernels {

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

    // += 2*other, in two carry chains where the compiler would rebuild
    // each carry from a flag byte.
    LA_KERNEL_INLINE void addTwice(Column other) {
#if defined(__x86_64__)
        __asm__("addq %[x0], %[x0]\n\t"
                "adcq %[x1], %[x1]\n\t"
                "adcq %[x2], %[x2]\n\t"
                "addq %[x0], %[c0]\n\t"
                "adcq %[x1], %[c1]\n\t"
                "adcq %[x2], %[c2]"
                : [c0] "+r"(c0), [c1] "+r"(c1), [c2] "+r"(c2), [x0] "+r"(other.c0), [x1] "+r"(other.c1),
                  [x2] "+r"(other.c2)
                :
                : "cc");
#else
        other.twice();
        add(other);
#endif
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

// f(std::integral_constant<LaWordLen, i>{}) for i = From, ..., To - 1, unrolled
// whatever the optimiser's limits (the fixed-length kernels below).
template <LaWordLen From, LaWordLen To, class F> LA_KERNEL_INLINE void forEachIndex(F &&f) {
    if constexpr (From < To) {
        [&]<LaWordLen... I>(std::integer_sequence<LaWordLen, I...>) LA_LAMBDA_INLINE {
            (f(std::integral_constant<LaWordLen, From + I>{}), ...);
        }(std::make_integer_sequence<LaWordLen, To - From>{});
    }
}

// addProducts with a constant count, straight-line code.
template <LaWordLen Count> LA_KERNEL_INLINE void addProductsFixed(Column &acc, const LaWord *x, const LaWord *y) {
    forEachIndex<0, Count>([&](auto i) LA_LAMBDA_INLINE { acc.add(x[i], *(y - i)); });
}

// The same with the odd products in a second accumulator from four
// products on, so that two carry chains run side by side, joined at the
// end (two fresh ones, or three, measured slower: more registers). Faster
// where a column's products are all its work (a plain product); slower in
// the Montgomery columns, whose quotient words wait for acc anyway.
template <LaWordLen Count> LA_KERNEL_INLINE void addProductsTwoChains(Column &acc, const LaWord *x, const LaWord *y) {
    if constexpr (Count >= 4) {
        Column odd;
        forEachIndex<0, Count>([&](auto i) LA_LAMBDA_INLINE {
            (decltype(i)::value % 2 == 0 ? acc : odd).add(x[i], *(y - i));
        });
        acc.add(odd);
    } else {
        addProductsFixed<Count>(acc, x, y);
    }
}

// The square's products of column k over a[from..] (i < j, i + j = k),
// doubled, and the diagonal a[k/2]^2 when k is even.
LA_KERNEL_INLINE void addSquareColumn(Column &acc, const LaWord *a, LaWordLen from, LaWordLen k) {
    Column cross;
    const LaWordLen pairs = (k - 2 * from + 1) / 2;
    addProducts(cross, a + from, a + k - from, pairs);
    acc.addTwice(cross);
    if ((k & 1) == 0) acc.add(a[k / 2], a[k / 2]);
}

// addSquareColumn at a constant column.
template <LaWordLen From, LaWordLen K> LA_KERNEL_INLINE void addSquareColumnFixed(Column &acc, const LaWord *a) {
    constexpr LaWordLen pairs = (K - 2 * From + 1) / 2;
    if constexpr (pairs > 0) {
        Column cross;
        addProductsFixed<pairs>(cross, a + From, a + K - From);
        acc.addTwice(cross);
    }
    if constexpr (K % 2 == 0) acc.add(a[K / 2], a[K / 2]);
}

// out[0..2N-1] = a*b at a constant length, unrolled whole, the columns in
// two chains; out must not overlap a or b.
template <LaWordLen N> LA_KERNEL_INLINE void productColumnsFixed(LaWord *__restrict out, const LaWord *a, const LaWord *b) {
    Column acc;
    forEachIndex<0, 2 * N - 1>([&](auto k) LA_LAMBDA_INLINE {
        constexpr LaWordLen K = decltype(k)::value, from = K < N ? 0 : K - N + 1;
        addProductsTwoChains<(K < N ? K + 1 : N - from)>(acc, a + from, b + K - from);
        out[K] = acc.shift();
    });
    out[2 * N - 1] = acc.shift();
}

// out[0..2n-1] = a*b (n >= 1); out must not overlap a or b. With a constant
// n the columns unroll whole.
LA_KERNEL_INLINE void productColumns(LaWord *__restrict out, const LaWord *a, const LaWord *b, LaWordLen n) {
    Column acc;
    for (LaWordLen k = 0; k < n; ++k) {
        addProducts(acc, a, b + k, k + 1);
        out[k] = acc.shift();
    }
    for (LaWordLen k = n; k < 2 * n - 1; ++k) {
        const LaWordLen from = k - n + 1;
        addProducts(acc, a + from, b + n - 1, n - from);
        out[k] = acc.shift();
    }
    out[2 * n - 1] = acc.shift();
}

}  // namespace lakernels
