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
