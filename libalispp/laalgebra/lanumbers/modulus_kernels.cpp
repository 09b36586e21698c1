#include <cstring>

#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lakernels.h"
#include "laalgebra/lanumbers/lawordbuf.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/modkernels.h"
#include "laalgebra/lanumbers/wordsmul.h"

LaWord laMontgomeryNPrime(LaWord n0) {
    LaWord x = 1;
    for (int step = 0; step < 6; ++step) x *= 2 - n0 * x;
    return 0 - x;
}

LaWord laCiosRows(lawords::MulAddRow row, LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime,
                  LaWordLen len) {
    // The running value sits in a window that moves up one word per word of
    // a (in place of shifting it down): before step i it is t[i..i+len-1]
    // with the top carry c above it.
    zeroWords(t, len);
    LaWord c = 0;
    for (LaWordLen i = 0; i < len; ++i) {
        LaWord *w = t + i;
        const LaWord k1 = row(w, b, len, a[i]);
        const LaWord m = nPrime * w[0];
        const LaWord k2 = row(w, n, len, m);  // w[0] becomes 0
        w[len] = addWordsCarry(k1, k2, &c);
    }
    std::memmove(t, t + len, std::size_t{len} * sizeof(LaWord));
    return c;
}

namespace {

// The CIOS rows this processor runs best.
LaWord ciosRowsSelected(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len) {
#if defined(__x86_64__)
    if (lakernels::adxRows()) return lakernels::ciosRowsAdx(t, a, b, n, nPrime, len);
#endif
    return lakernels::montMulColumns(t, a, b, n, nPrime, len);
}

// Where the product and the REDC rows both run in blocks of eight rows,
// they beat the interleaved rows; len is the row length of the reduction.
bool productThenReduce(LaWordLen len) {
#if defined(__x86_64__)
    return lakernels::adxRows() && lawords::adxTiledLength(len);
#else
    (void)len;
    return false;
#endif
}

// t = t + carry*R less n when that is not below n (t below 2n), branch-free.
void subtractModulusWhenAbove(LaWord *t, const LaWord *n, LaWord carry, LaWordLen len) {
    lakernels::reduceOnce(t, t, n, carry, len);
}

}  // namespace

void laMontMulCios(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len) {
    if (productThenReduce(len)) {
        mulWords(t, a, len, b, len);
        montReduceWords(t, n, nPrime, static_cast<int>(len));
        return;
    }
#if defined(__x86_64__)
    if (lakernels::adxRows()) {
        subtractModulusWhenAbove(t, n, lakernels::ciosRowsAdx(t, a, b, n, nPrime, len), len);
        return;
    }
#endif
    lakernels::montMulColumnsFull(t, a, b, n, nPrime, len);
}

void laMontMulCiosLazy(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len) {
    if (productThenReduce(len - 1)) {
        mulWords(t, a, len, b, len);
        montReduceWordsLazy(t, n, nPrime, static_cast<int>(len));
        return;
    }
    ciosRowsSelected(t, a, b, n, nPrime, len);
}

// Without MULX/ADX the square by columns beats a square and then its REDC
// rows, whose carry chains take two additions per product.
void laMontSqrGeneric(LaWord *t, const LaWord *a, const LaWord *n, LaWord nPrime, LaWordLen len) {
    if (!lakernels::adxRows()) {
        lakernels::montSqrColumnsFull(t, a, n, nPrime, len);
        return;
    }
    sqrWords(t, a, len);
    montReduceWords(t, n, nPrime, static_cast<int>(len));
}

void laMontSqrLazy(LaWord *t, const LaWord *a, const LaWord *n, LaWord nPrime, LaWordLen len) {
#if defined(__x86_64__)
    if (len == 17 && n[16] == 0 && a[16] <= 1 && lakernels::adxRows()) {
        lakernels::montSqrLazy17Adx(t, a, n, nPrime);
        return;
    }
#endif
    if (!lakernels::adxRows()) {
        lakernels::montSqrColumns(t, a, n, nPrime, len);
        return;
    }
    sqrWords(t, a, len);
    montReduceWordsLazy(t, n, nPrime, static_cast<int>(len));
}

namespace {

template <int N, bool Sparse>
void montMulFixed(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen) {
    mulWordsFixed<N>(t, a, b);
    montReduceWordsFixed<N, Sparse>(t, n, nPrime);
}

template <int N, bool Sparse>
void montSqrFixed(LaWord *t, const LaWord *a, const LaWord *n, LaWord nPrime, LaWordLen) {
    sqrWordsFixed<N>(t, a);
    montReduceWordsFixed<N, Sparse>(t, n, nPrime);
}

// The MULX/ADCX/ADOX rows of the generic kernels at a fixed length; from 12
// words on they beat the portable unrolled kernels.
template <int N>
void montMulAdxFixed(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen) {
    laMontMulCios(t, a, b, n, nPrime, N);
}

template <int N> void montSqrAdxFixed(LaWord *t, const LaWord *a, const LaWord *n, LaWord nPrime, LaWordLen) {
    laMontSqrGeneric(t, a, n, nPrime, N);
}

template <int N>
LaMontKernels fixedKernels(bool sparse) {
    if (sparse) return {montMulFixed<N, true>, montSqrFixed<N, true>};
    if constexpr (N >= 12) {
        if (lakernels::adxRows()) return {montMulAdxFixed<N>, montSqrAdxFixed<N>};
    }
    // Without MULX/ADX the unrolled columns win from 16 words on.
    if constexpr (N >= 16) return {laMontMulCios, laMontSqrGeneric};
    return {montMulFixed<N, false>, montSqrFixed<N, false>};
}

}  // namespace

LaMontKernels laMontKernels(const LaWord *n, LaWordLen len) {
    const bool sparse = len >= 2 && isZeroWords(n + 1, len - 2);
#if defined(__x86_64__)
    LaMontKernels adx;
    if (!sparse && laMontKernelsAdx(len, &adx)) return adx;
#endif
    // Without MULX/ADX the unrolled columns of the length, called straight:
    // the generic kernels would choose them again on every call.
    if (!sparse && len >= 2 && n[len - 1] != 0 && !lakernels::adxRows()) {
        const lakernels::FixedColumns fixed = lakernels::montColumnsOfFullModulus(len);
        if (fixed.mulKernel != nullptr) return {fixed.mulKernel, fixed.sqrKernel};
    }
    switch (len) {
        case 3: return fixedKernels<3>(sparse);
        case 4: return fixedKernels<4>(sparse);
        case 5: return fixedKernels<5>(sparse);
        case 6: return fixedKernels<6>(sparse);
        case 7: return fixedKernels<7>(sparse);
        case 8: return fixedKernels<8>(sparse);
        case 12: return fixedKernels<12>(sparse);
        case 16: return fixedKernels<16>(sparse);
        default: return {laMontMulCios, laMontSqrGeneric};
    }
}

void fromMontgomery(LaWord *out, const LaWord *x, const LaWord *n, LaWordLen len) {
    // x*R^-1 mod n: the REDC rows this processor runs best over x extended
    // by len zero words (below n*R, so the result is below n).
    LaWordBuf t(2 * len);
    copyWords(t.data(), x, len);
    montReduceWords(t.data(), n, laMontgomeryNPrime(n[0]), static_cast<int>(len));
    copyWords(out, t.data(), len);
}
