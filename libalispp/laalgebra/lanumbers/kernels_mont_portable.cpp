// Montgomery products by columns (kernels_columns.h) without MULX/ADX, the
// quotient words made as their columns close.

#include "laalgebra/lanumbers/kernels_columns.h"
#include "laalgebra/lanumbers/kernels_columns_fixed.h"
#include "laalgebra/lanumbers/kernels_generic.h"

namespace lakernels {

namespace {

// The kernels of the lengths whose columns are unrolled (words of a full
// modulus; extended, the one word more of the lazy form), else none. At
// 48 and 64 words (3072- and 4096-bit RSA moduli, which take the full form)
// only the full form unrolls.
FixedColumns unrolledColumns(LaWordLen words, bool extended) {
    switch (words) {
        case 16: return extended ? fixedColumnsOf<16, true>() : fixedColumnsOf<16, false>();
        case 24: return extended ? fixedColumnsOf<24, true>() : fixedColumnsOf<24, false>();
        case 32: return extended ? fixedColumnsOf<32, true>() : fixedColumnsOf<32, false>();
        case 48: return extended ? FixedColumns{} : fixedColumnsOf<48, false>();
        case 64: return extended ? FixedColumns{} : fixedColumnsOf<64, false>();
        default: return {};
    }
}

FixedColumns fixedColumnsFor(const LaWord *m, LaWordLen len) {
    // A zero top word: the lazy form of the length one word shorter.
    if (m[len - 1] == 0)
        if (const FixedColumns lazy = unrolledColumns(len - 1, true); lazy.mul != nullptr) return lazy;
    return unrolledColumns(len, false);
}

}  // namespace

bool montColumnsUnrolled(LaWordLen len) { return unrolledColumns(len, false).mul != nullptr; }

FixedColumns montColumnsOfFullModulus(LaWordLen len) { return unrolledColumns(len, false); }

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
