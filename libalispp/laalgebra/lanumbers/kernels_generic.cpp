#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lakernels.h"

namespace lakernels {

LaWord montRowsWith(lawords::MulAddRow row, LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    LaWord top = 0;
    for (LaWordLen i = 0; i < n; ++i) {
        const LaWord u = t[i] * mPrime;
        const LaWord carry = row(t + i, m, n, u);
        t[i] = u;
        // The row's carry and the one left at this word by the row before.
        const LaDoubleWord sum = static_cast<LaDoubleWord>(t[i + n]) + carry + top;
        t[i + n] = static_cast<LaWord>(sum);
        top = static_cast<LaWord>(sum >> LA_WORD_BITS);
    }
    return top;
}

lawords::MulAddRow selectedRow() {
#if defined(__x86_64__)
    static const lawords::MulAddRow row = lawords::adxAvailable() ? lawords::mulAddRowAdx : lawords::mulAddRowPortable;
    return row;
#else
    return lawords::mulAddRowPortable;
#endif
}

}  // namespace lakernels

int montReduceWords(LaWord *t, const LaWord *m, LaWord mPrime, int n) {
    const LaWordLen len = static_cast<LaWordLen>(n);
    const LaWord overflow = lakernels::montRowsWith(lakernels::selectedRow(), t, m, mPrime, len);
    return lakernels::montFinish(t, m, overflow, len);
}

void montReduceWordsLazy(LaWord *t, const LaWord *m, LaWord mPrime, int n) {
    const LaWordLen len = static_cast<LaWordLen>(n);
    lakernels::montRowsWith(lakernels::selectedRow(), t, m, mPrime, len);
    copyWords(t, t + len, len);
}
