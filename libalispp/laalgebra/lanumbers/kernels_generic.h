#pragma once

// Generic-length Montgomery reduction rows, run through one of the product
// rows of the word layer (portable, or MULX/ADCX/ADOX on processors with BMI2
// and ADX). Both give the same words; one is chosen once per process.

#include "laalgebra/lanumbers/wordsmul.h"

namespace lakernels {

// The REDC rows on t (2n words, n >= 1), each row added by `row`:
// afterwards t[n..2n-1] plus the returned word (0 or 1) on top is
// (T + U*m)/R, and t[0..n-1] hold the quotient words of U.
LaWord montRowsWith(lawords::MulAddRow row, LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n);

// The row routine the generic reductions use on this processor.
lawords::MulAddRow selectedRow();

}  // namespace lakernels
