#pragma once

// The definitions behind kernels_columns_fixed.h, included by the file of
// each length.

#include "laalgebra/lanumbers/kernels_columns.h"
#include "laalgebra/lanumbers/kernels_columns_fixed.h"
#include "laalgebra/lanumbers/kernels_generic.h"

namespace lakernels {

namespace columns {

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

template <LaWordLen N>
void montMulColumnsKernel(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime, LaWordLen) {
    montMulColumnsReduced<N>(t, a, b, m, mPrime);
}

template <LaWordLen N>
void montSqrColumnsKernel(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime, LaWordLen) {
    montSqrColumnsReduced<N>(t, a, m, mPrime);
}

template <LaWordLen N, LaWordLen M> constexpr FixedColumns fixedColumns() {
    if constexpr (N == M) {
        return {montMulColumnsFixed<N, M>, montSqrColumnsFixed<N, M>, montMulColumnsReduced<N>,
                montSqrColumnsReduced<N>, montMulColumnsKernel<N>, montSqrColumnsKernel<N>};
    } else {
        return {montMulColumnsFixed<N, M>, montSqrColumnsFixed<N, M>, nullptr, nullptr, nullptr, nullptr};
    }
}

}  // namespace columns

template <LaWordLen N, bool Extended> FixedColumns fixedColumnsOf() {
    return columns::fixedColumns<N + Extended, N>();
}

}  // namespace lakernels
