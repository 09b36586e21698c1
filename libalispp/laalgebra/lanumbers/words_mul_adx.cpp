// Product rows with MULX, ADCX and ADOX (kernels_adx.h). For the lengths of
// the usual RSA moduli and primes the rows run in blocks of eight held in
// registers.

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

namespace lawords {

namespace {

// laadx::mulTiled<N, Top> when n is N (Top false) or N + 1 (Top true) for
// N = 16, 24, 32, 40, 48, 56 or 64; false otherwise. The length alone decides: the
// rows never depend on the words' values.
bool mulAtTiledLength(LaWord *out, const LaWord *a, const LaWord *b, LaWordLen n) {
    switch (n) {
#define LA_MUL_TILED(N) \
    case N: laadx::mulTiled<N, false>(out, a, b); return true; \
    case N + 1: laadx::mulTiled<N, true>(out, a, b); return true;
        LA_MUL_TILED(16)
        LA_MUL_TILED(24)
        LA_MUL_TILED(32)
        LA_MUL_TILED(40)
        LA_MUL_TILED(48)
        LA_MUL_TILED(56)
        LA_MUL_TILED(64)
#undef LA_MUL_TILED
        default: return false;
    }
}

}  // namespace

bool adxTiledLength(LaWordLen n) { return n == 16 || n == 24 || n == 32 || n == 40 || n == 48 || n == 56 || n == 64; }

LaWord mulAddRowAdx(LaWord *out, const LaWord *b, LaWordLen n, LaWord a) { return laadx::mulAddRow(out, b, n, a); }

void mulWordsAdx(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb) {
    if (na == nb && na != 0 && mulAtTiledLength(out, a, b, na)) return;
    zeroWords(out, na + nb);
    if (nb == 0) return;
    for (LaWordLen i = 0; i < na; ++i) out[i + nb] = laadx::mulAddRow(out + i, b, nb, a[i]);
}

}  // namespace lawords

#endif
