#pragma once

// Generic-length Montgomery reduction rows, in a portable form and a form
// for processors with BMI2 and ADX (MULX with two independent carry chains).
// Both compute the same words; one is chosen once per process.

#include "labasic/latypes.h"

namespace lakernels {

// The REDC rows on t (2n words, n >= 1): afterwards t[n..2n-1] plus the
// returned word (0 or 1) on top is (T + U*m)/R. t[0..n-1] hold the quotient
// words.
using MontRows = LaWord (*)(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n);

LaWord montRowsPortable(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n);
// Only on processors with BMI2 and ADX.
LaWord montRowsAdx(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n);

// True when the processor has BMI2 and ADX.
bool adxRowsAvailable();

// montRowsAdx when the processor has BMI2 and ADX, else montRowsPortable.
MontRows selectedMontRows();

}  // namespace lakernels
