/*
 * Montgomery reduction for a word count known only at run time. Each row clears the lowest word
 * still standing in t, so the result gathers in the upper n words. Both entry points share these
 * rows: one passes the carry to montFinish, the other drops it and copies the upper half down.
 */
#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lakernels.h"
#include "laalgebra/lanumbers/wordsmul.h"

namespace lakernels {

LaWord montRowsWith(lawords::MulAddRow row, LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
    LaWord top = 0;
    for (LaWordLen i = 0; i < n; ++i) {
        // Makes t[i] + u*m[0] vanish modulo the word: with 4-bit words, m[0] = 7, mPrime = 9 and
        // t[i] = 5, u is 13 and 5 + 91 = 96 ends in a zero digit.
        const LaWord u = t[i] * mPrime;
        const LaWord carry = row(t + i, m, n, u);
        // The row has just zeroed this word, so it can hold u.
        t[i] = u;
        // The row's carry and the one left at this word by the row before.
        const LaDoubleWord sum = static_cast<LaDoubleWord>(t[i + n]) + carry + top;
        t[i + n] = static_cast<LaWord>(sum);
        top = static_cast<LaWord>(sum >> LA_WORD_BITS);
    }
    return top;
}

bool adxRows() {
    static const bool adx = lawords::adxChosen(orvalis::platform::CpuOperation::montgomery);
    return adx;
}

namespace {

// The REDC rows this processor runs best.
LaWord montRowsSelected(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n) {
#if defined(__x86_64__)
    if (adxRows()) return montRowsAdx(t, m, mPrime, n);
#endif
    return montRowsWith(lawords::mulAddRowPortable, t, m, mPrime, n);
}

}  // namespace

}  // namespace lakernels

int montReduceWords(LaWord *t, const LaWord *m, LaWord mPrime, int n) {
    const LaWordLen len = static_cast<LaWordLen>(n);
    const LaWord overflow = lakernels::montRowsSelected(t, m, mPrime, len);
    return lakernels::montFinish(t, m, overflow, len);
}

void montReduceWordsLazy(LaWord *t, const LaWord *m, LaWord mPrime, int n) {
    const LaWordLen len = static_cast<LaWordLen>(n);
    // Without the carry and the subtraction, the result must fit n words and may be m or more.
    lakernels::montRowsSelected(t, m, mPrime, len);
    copyWords(t, t + len, len);
}
