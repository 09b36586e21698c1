// Squaring with MULX, ADCX and ADOX: the cross products a[i]*a[j], i < j,
// row by row, then one pass that doubles them and adds the squares on the
// diagonal. For the lengths of the usual RSA primes and their forms
// extended by a word every row is unrolled whole.

#include <utility>

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

namespace lawords {

namespace {

// The rows i = 0..n-2 of the cross products: row i adds a[i]*a[i+1..n-1] at
// word 2i+1 and leaves its carry at word i+n.
template <LaWordLen N, LaWordLen... I>
LA_ADX_INLINE void crossRowsFixed(LaWord *out, const LaWord *a, std::integer_sequence<LaWordLen, I...>) {
    ((out[I + N] = laadx::mulAddRowFixed<N - 1 - I>(out + 2 * I + 1, a + I + 1, a[I])), ...);
}

template <LaWordLen N> void sqrWordsFixed(LaWord *out, const LaWord *a) {
    zeroWords(out, N);
    crossRowsFixed<N>(out, a, std::make_integer_sequence<LaWordLen, N - 1>{});
    out[2 * N - 1] = 0;
    laadx::doubleAddSquares(out, a, N);
}

}  // namespace

void sqrWordsAdx(LaWord *out, const LaWord *a, LaWordLen n) {
    switch (n) {
        case 0: return;
        case 16: return sqrWordsFixed<16>(out, a);
        case 17: return sqrWordsFixed<17>(out, a);
        case 24: return sqrWordsFixed<24>(out, a);
        case 25: return sqrWordsFixed<25>(out, a);
        case 32: return sqrWordsFixed<32>(out, a);
        case 33: return sqrWordsFixed<33>(out, a);
        default: break;
    }
    zeroWords(out, n);
    for (LaWordLen i = 0; i + 1 < n; ++i) out[i + n] = laadx::mulAddRow(out + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    out[2 * n - 1] = 0;
    laadx::doubleAddSquares(out, a, n);
}

}  // namespace lawords

#endif
