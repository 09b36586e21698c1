// Squaring with MULX, ADCX and ADOX: the cross products a[i]*a[j], i < j,
// row by row, then one pass that doubles them and adds the squares on the
// diagonal. For the lengths of the usual RSA moduli and primes every row is
// unrolled whole.

#include <utility>

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

namespace lawords {

namespace {

// Row i = 0..n-2 of the cross products adds a[i]*a[i+1..n-1] at word 2i+1
// and leaves its carry at word i+n.
template <LaWordLen N, LaWordLen... I>
LA_ADX_INLINE void crossRowsFixed(LaWord *out, const LaWord *a, std::integer_sequence<LaWordLen, I...>) {
    ((out[I + N] = laadx::mulAddRowFixed<N - 1 - I>(out + 2 * I + 1, a + I + 1, a[I])), ...);
}

// out[0..2n-1] = the sum of a[i]*a[j]*2^(64(i+j)) over i < j; n >= 1.
void crossProducts(LaWord *out, const LaWord *a, LaWordLen n) {
    zeroWords(out, n);
    switch (n) {
        case 16: crossRowsFixed<16>(out, a, std::make_integer_sequence<LaWordLen, 15>{}); break;
        case 24: crossRowsFixed<24>(out, a, std::make_integer_sequence<LaWordLen, 23>{}); break;
        case 32: crossRowsFixed<32>(out, a, std::make_integer_sequence<LaWordLen, 31>{}); break;
        default:
            for (LaWordLen i = 0; i + 1 < n; ++i)
                out[i + n] = laadx::mulAddRow(out + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    }
    out[2 * n - 1] = 0;
}

}  // namespace

void sqrWordsAdx(LaWord *out, const LaWord *a, LaWordLen n) {
    if (n == 0) return;
    // A top word of 0 or 1 (a value below twice a modulus extended by a zero
    // word): its cross products are the lower words themselves, one add.
    const LaWord top = a[n - 1];
    if (n >= 2 && top <= 1) {
        crossProducts(out, a, n - 1);
        out[2 * n - 2] = 0;
        out[2 * n - 1] = 0;
        if (top != 0) {
            LaWord carry = 0;
            out[2 * n - 2] = addWordsEq(out + n - 1, a, n - 1, &carry);
        }
    } else {
        crossProducts(out, a, n);
    }
    laadx::doubleAddSquares(out, a, n);
}

}  // namespace lawords

#endif
