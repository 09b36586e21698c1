// Squaring with MULX, ADCX and ADOX: the cross products a[i]*a[j], i < j,
// row by row, then one pass that doubles them and adds the squares on the
// diagonal. For the lengths of the usual RSA moduli and primes the cross
// products run in blocks of eight rows held in registers; from 16 to 71
// words the other lengths run the low multiple of eight so, then the rows
// of the words above it.

#include <utility>

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

namespace lawords {

namespace {

// laadx::sqrTiled<N, Top> when n is N (Top false) or N + 1 (Top true) for
// N = 16, 24, 32, 40, 48, 56 or 64; false otherwise. The length alone decides: the
// rows never depend on the words' values.
bool sqrAtTiledLength(LaWord *out, const LaWord *a, LaWordLen n) {
    switch (n) {
#define LA_SQR_TILED(N) \
    case N: laadx::sqrTiled<N, false>(out, a); return true; \
    case N + 1: laadx::sqrTiled<N, true>(out, a); return true;
        LA_SQR_TILED(16)
        LA_SQR_TILED(24)
        LA_SQR_TILED(32)
        LA_SQR_TILED(40)
        LA_SQR_TILED(48)
        LA_SQR_TILED(56)
        LA_SQR_TILED(64)
#undef LA_SQR_TILED
        default: return false;
    }
}

// out[0..2n-1] = the sum of a[i]*a[j]*2^(64(i+j)) over i < j; n >= 1.
void crossProducts(LaWord *out, const LaWord *a, LaWordLen n) {
    zeroWords(out, n);
    for (LaWordLen i = 0; i + 1 < n; ++i) out[i + n] = laadx::mulAddRow(out + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    out[2 * n - 1] = 0;
}

// The cross products of n = N + r words (r = 2 .. 7): those of the low N
// words in blocks of eight rows, then each top word's row a[N+j]*a[0..N+j-1]
// at word N + j.
template <LaWordLen N> void crossProductsAbove(LaWord *out, const LaWord *a, LaWordLen n) {
    laadx::squareCross<N>(out, a, std::make_integer_sequence<LaWordLen, N / 8>{});
    zeroWords(out + 2 * N, 2 * (n - N));
    for (LaWordLen i = N; i < n; ++i) out[2 * i] = laadx::mulAddRow(out + i, a, i, a[i]);
}

// crossProductsAbove for the tiled length N just below n (16 to 64 words);
// false past that.
bool crossProductsOverTiles(LaWord *out, const LaWord *a, LaWordLen n) {
    switch (n & ~LaWordLen{7}) {
        case 16: crossProductsAbove<16>(out, a, n); return true;
        case 24: crossProductsAbove<24>(out, a, n); return true;
        case 32: crossProductsAbove<32>(out, a, n); return true;
        case 40: crossProductsAbove<40>(out, a, n); return true;
        case 48: crossProductsAbove<48>(out, a, n); return true;
        case 56: crossProductsAbove<56>(out, a, n); return true;
        case 64: crossProductsAbove<64>(out, a, n); return true;
        default: return false;
    }
}

}  // namespace

void sqrWordsAdx(LaWord *out, const LaWord *a, LaWordLen n) {
    if (n == 0 || sqrAtTiledLength(out, a, n)) return;
    if (!crossProductsOverTiles(out, a, n)) crossProducts(out, a, n);
    laadx::doubleAddSquares(out, a, n);
}

}  // namespace lawords

#endif
