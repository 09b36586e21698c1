// Montgomery products by columns (kernels_columns.h) without MULX/ADX, the
// quotient words made as their columns close.

#include "laalgebra/lanumbers/kernels_columns.h"
#include "laalgebra/lanumbers/kernels_generic.h"

namespace lakernels {

namespace {

// Column k < len: closes with the quotient word u[k] that clears its low word.
LA_KERNEL_INLINE void closeLowColumn(Column &acc, LaWord *u, const LaWord *m, LaWord mPrime, LaWordLen k) {
    u[k] = acc.c0 * mPrime;
    acc.add(u[k], m[0]);
    acc.shift();
}

// The reduction's products of column K at a fixed length N, for a modulus
// whose words from M on are zero (M = N, or N - 1 for the extended moduli of
// the lazy form): u[i]*m[K-i] for the quotient words made so far.
template <LaWordLen N, LaWordLen M, LaWordLen K>
LA_KERNEL_INLINE void addReductionColumn(Column &acc, const LaWord *u, const LaWord *m) {
    constexpr LaWordLen from = K + 1 >= M ? K + 1 - M : 0, to = K < N ? K : N;
    addProductsFixed<to - from>(acc, u + from, m + K - from);
}

// The columns of a Montgomery product (`column` adds the operands'
// products of column K) at a fixed length, unrolled whole.
template <LaWordLen N, LaWordLen M, class Products>
LA_KERNEL_INLINE LaWord montColumnsFixed(LaWord *t, const LaWord *m, LaWord mPrime, Products column) {
    LaWord *u = t + N;
    Column acc;
    forEachIndex<0, N>([&](auto k) LA_LAMBDA_INLINE {
        column(acc, k);
        addReductionColumn<N, M, decltype(k)::value>(acc, u, m);
        closeLowColumn(acc, u, m, mPrime, k);
    });
    forEachIndex<N, 2 * N - 1>([&](auto k) LA_LAMBDA_INLINE {
        column(acc, k);
        addReductionColumn<N, M, decltype(k)::value>(acc, u, m);
        t[k - N] = acc.shift();
    });
    t[N - 1] = acc.shift();
    return acc.shift();
}

template <LaWordLen N, LaWordLen M>
LaWord montMulColumnsFixed(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime) {
    return montColumnsFixed<N, M>(t, m, mPrime, [a, b](Column &acc, auto k) LA_LAMBDA_INLINE {
        constexpr LaWordLen K = decltype(k)::value, from = K < N ? 0 : K - N + 1;
        addProductsFixed<(K < N ? K + 1 : N - from)>(acc, a + from, b + K - from);
    });
}

template <LaWordLen N, LaWordLen M>
LaWord montSqrColumnsFixed(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime) {
    return montColumnsFixed<N, M>(t, m, mPrime, [a](Column &acc, auto k) LA_LAMBDA_INLINE {
        constexpr LaWordLen K = decltype(k)::value;
        addSquareColumnFixed<(K < N ? 0 : K - N + 1), K>(acc, a);
    });
}

// The product and square above with the final subtraction (full moduli).
template <LaWordLen N>
void montMulColumnsReduced(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime) {
    reduceOnce(t, t, m, montMulColumnsFixed<N, N>(t, a, b, m, mPrime), N);
}

template <LaWordLen N> void montSqrColumnsReduced(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime) {
    reduceOnce(t, t, m, montSqrColumnsFixed<N, N>(t, a, m, mPrime), N);
}

// The unrolled kernels of the RSA lengths: the full moduli of 16, 24 and 32
// words (also fully reduced), and those extended by a zero word (the lazy
// form), whose products by that word are left out. Null for any other
// modulus.
struct FixedColumns {
    LaWord (*mul)(LaWord *, const LaWord *, const LaWord *, const LaWord *, LaWord);
    LaWord (*sqr)(LaWord *, const LaWord *, const LaWord *, LaWord);
    void (*mulReduced)(LaWord *, const LaWord *, const LaWord *, const LaWord *, LaWord);
    void (*sqrReduced)(LaWord *, const LaWord *, const LaWord *, LaWord);
};

template <LaWordLen N, LaWordLen M> constexpr FixedColumns fixedColumns() {
    if constexpr (N == M) {
        return {montMulColumnsFixed<N, M>, montSqrColumnsFixed<N, M>, montMulColumnsReduced<N>,
                montSqrColumnsReduced<N>};
    } else {
        return {montMulColumnsFixed<N, M>, montSqrColumnsFixed<N, M>, nullptr, nullptr};
    }
}

FixedColumns fixedColumnsFor(const LaWord *m, LaWordLen len) {
    const bool extended = m[len - 1] == 0;
    switch (len) {
        case 16: return fixedColumns<16, 16>();
        case 17: return extended ? fixedColumns<17, 16>() : FixedColumns{};
        case 24: return fixedColumns<24, 24>();
        case 25: return extended ? fixedColumns<25, 24>() : FixedColumns{};
        case 32: return fixedColumns<32, 32>();
        case 33: return extended ? fixedColumns<33, 32>() : FixedColumns{};
        default: return {};
    }
}

}  // namespace

bool montColumnsUnrolled(LaWordLen len) { return len == 16 || len == 24 || len == 32; }

LaWord montMulColumns(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime, LaWordLen len) {
    if (const FixedColumns fixed = fixedColumnsFor(m, len); fixed.mul != nullptr) return fixed.mul(t, a, b, m, mPrime);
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
    if (const FixedColumns fixed = fixedColumnsFor(m, len); fixed.sqr != nullptr) return fixed.sqr(t, a, m, mPrime);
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

void montMulColumnsFull(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime, LaWordLen len) {
    if (const FixedColumns fixed = fixedColumnsFor(m, len); fixed.mulReduced != nullptr)
        return fixed.mulReduced(t, a, b, m, mPrime);
    reduceOnce(t, t, m, montMulColumns(t, a, b, m, mPrime, len), len);
}

void montSqrColumnsFull(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime, LaWordLen len) {
    if (const FixedColumns fixed = fixedColumnsFor(m, len); fixed.sqrReduced != nullptr)
        return fixed.sqrReduced(t, a, m, mPrime);
    reduceOnce(t, t, m, montSqrColumns(t, a, m, mPrime, len), len);
}

}  // namespace lakernels
