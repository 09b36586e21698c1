/*
 * Full products and squares at compile-time lengths, each a thin wrapper that passes N to the
 * shared row routines.
 */
#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/lakernels.h"

template <int N> void mulWordsFixed(LaWord *out, const LaWord *a, const LaWord *b) { lakernels::mulRows(out, a, b, N); }

template <int N> void sqrWordsFixed(LaWord *out, const LaWord *a) { lakernels::sqrRows(out, a, N); }

#define LA_PRODUCT_KERNELS(N)                                                      \
    template void mulWordsFixed<N>(LaWord *out, const LaWord *a, const LaWord *b); \
    template void sqrWordsFixed<N>(LaWord *out, const LaWord *a);
// Lengths 9 and 17 have products here but no fixed reduction in LA_MONT_KERNELS.
LA_PRODUCT_KERNELS(3) LA_PRODUCT_KERNELS(4) LA_PRODUCT_KERNELS(5) LA_PRODUCT_KERNELS(6) LA_PRODUCT_KERNELS(7)
LA_PRODUCT_KERNELS(8) LA_PRODUCT_KERNELS(9) LA_PRODUCT_KERNELS(12) LA_PRODUCT_KERNELS(16) LA_PRODUCT_KERNELS(17)
