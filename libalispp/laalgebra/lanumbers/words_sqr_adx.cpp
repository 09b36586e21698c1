// Squaring with MULX, ADCX and ADOX: the cross products a[i]*a[j], i < j,
// row by row, then one pass that doubles them and adds the squares on the
// diagonal.

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

namespace lawords {

void sqrWordsAdx(LaWord *out, const LaWord *a, LaWordLen n) {
    if (n == 0) return;
    zeroWords(out, n);
    for (LaWordLen i = 0; i + 1 < n; ++i) out[i + n] = laadx::mulAddRow(out + 2 * i + 1, a + i + 1, n - i - 1, a[i]);
    out[2 * n - 1] = 0;
    laadx::doubleAddSquares(out, a, n);
}

}  // namespace lawords

#endif
