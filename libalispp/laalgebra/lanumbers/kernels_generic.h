#pragma once

// Generic-length Montgomery reduction rows, run through one of the product
// rows of the word layer (portable, or MULX/ADCX/ADOX on processors with BMI2
// and ADX). Both give the same words; one is chosen once per process.

#include "laalgebra/lanumbers/kernels_columns_fixed.h"
#include "laalgebra/lanumbers/wordsmul.h"

namespace lakernels {

// The REDC rows on t (2n words, n >= 1), each row added by `row`:
// afterwards t[n..2n-1] plus the returned word (0 or 1) on top is
// (T + U*m)/R, and t[0..n-1] hold the quotient words of U.
LaWord montRowsWith(lawords::MulAddRow row, LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n);

// The same REDC rows with MULX/ADCX/ADOX (only on x86-64 processors with
// BMI2 and ADX): the same words and returned carry as montRowsWith. In
// blocks of eight rows for moduli of 16, 24, 32, 40, 48, 56 and 64 words and for
// those plus a zero top word (extended moduli, whose rows skip that word).
LaWord montRowsAdx(LaWord *t, const LaWord *m, LaWord mPrime, LaWordLen n);

// The CIOS rows of laCiosRows (modkernels.h) with MULX/ADCX/ADOX: the same
// words and carry, unrolled whole at the lengths above.
LaWord ciosRowsAdx(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len);

// The Montgomery product a*b and square a^2 (len >= 1) by columns, without
// MULX/ADX: t[0..len-1] plus the returned carry on top is (T + U*m)/R, the
// words and carry of laCiosRows (modkernels.h) and of the REDC rows; t has
// 2*len words, the quotient words of U left in t[len..2len-1].
LaWord montMulColumns(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime, LaWordLen len);
LaWord montSqrColumns(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime, LaWordLen len);
// The same with the final subtraction: t[0..len-1] = a*b*R^-1 mod m (a^2),
// below m for operands below m, no branch on the values.
void montMulColumnsFull(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *m, LaWord mPrime, LaWordLen len);
void montSqrColumnsFull(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime, LaWordLen len);

// Whether the columns of a full modulus of len words are unrolled whole
// (16, 24 and 32 words; also with a zero word on top, the lazy form).
bool montColumnsUnrolled(LaWordLen len);
// The unrolled columns of a full modulus of len words (16, 24, 32, 48 and
// 64); none (null kernels) at other lengths.
FixedColumns montColumnsOfFullModulus(LaWordLen len);

// Montgomery square with lazy reduction for a modulus of 16 words extended
// by a zero word (the halves of 2048-bit RSA keys): t (34 words) gets
// montReduceWordsLazy of a^2 in t[0..16], for a below 2m (a[16] 0 or 1).
// The REDC rows of each block of eight start as soon as their words of the
// square are final, beside the rest of the square. MULX/ADCX/ADOX only.
void montSqrLazy17Adx(LaWord *t, const LaWord *a, const LaWord *m, LaWord mPrime);

// Whether the MULX/ADCX/ADOX rows run on this processor (read once).
bool adxRows();

}  // namespace lakernels
