// Product rows with MULX, ADCX and ADOX (kernels_adx.h).

#include "laalgebra/lanumbers/kernels_adx.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

namespace lawords {

LaWord mulAddRowAdx(LaWord *out, const LaWord *b, LaWordLen n, LaWord a) { return laadx::mulAddRow(out, b, n, a); }

void mulWordsAdx(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb) {
    zeroWords(out, na + nb);
    if (nb == 0) return;
    for (LaWordLen i = 0; i < na; ++i) out[i + nb] = laadx::mulAddRow(out + i, b, nb, a[i]);
}

}  // namespace lawords

#endif
