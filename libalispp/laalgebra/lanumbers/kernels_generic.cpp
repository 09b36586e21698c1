#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lakernels.h"
#include "cpu/cpufeatures.h"

namespace lakernels {

LaWord montRowsPortable(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    return montRows<false>(t, m, mPrime, n);
}

bool adxRowsAvailable() {
    const auto &cpu = orvalis::platform::cpuFeatures();
    return cpu.bmi2 && cpu.adx;
}

MontRows selectedMontRows() {
    static const MontRows rows = adxRowsAvailable() ? montRowsAdx : montRowsPortable;
    return rows;
}

}  // namespace lakernels

int montReduceWords(LaWord *t, const LaWord *m, LaWord mPrime, int n) {
    const LaWordLen len = static_cast<LaWordLen>(n);
    const LaWord overflow = lakernels::selectedMontRows()(t, m, mPrime, len);
    return lakernels::montFinish(t, m, overflow, len);
}

void montReduceWordsLazy(LaWord *t, const LaWord *m, LaWord mPrime, int n) {
    const LaWordLen len = static_cast<LaWordLen>(n);
    lakernels::selectedMontRows()(t, m, mPrime, len);
    copyWords(t, t + len, len);
}
