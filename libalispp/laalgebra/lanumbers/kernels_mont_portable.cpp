// Montgomery products by columns (kernels_columns.h) without MULX/ADX, the
// quotient words made as their columns close.

#include "laalgebra/lanumbers/kernels_columns.h"
#include "laalgebra/lanumbers/kernels_columns_fixed.h"
#include "laalgebra/lanumbers/kernels_generic.h"

namespace lakernels {

namespace {

FixedColumns fixedColumnsFor(const LaWord *m, LaWordLen len) {
    const bool extended = m[len - 1] == 0;
    switch (len) {
        case 16: return fixedColumnsOf<16, false>();
        case 17: return extended ? fixedColumnsOf<16, true>() : FixedColumns{};
        case 24: return fixedColumnsOf<24, false>();
        case 25: return extended ? fixedColumnsOf<24, true>() : FixedColumns{};
        case 32: return fixedColumnsOf<32, false>();
        case 33: return extended ? fixedColumnsOf<32, true>() : FixedColumns{};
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
