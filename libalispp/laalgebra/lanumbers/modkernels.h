#pragma once

// Kernel choice of a modulus (internal to the number layer).

#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/wordsmul.h"

// -n0^-1 mod 2^64 for odd n0 (Newton's iteration from 1).
LaWord laMontgomeryNPrime(LaWord n0);

// Montgomery multiplication and squaring with full reduction for an odd
// modulus of len words: unrolled kernels for 3-8, 12 and 16 words (sparse
// reduction when words 1..len-2 are zero; dense 12 and 16 words run the
// MULX/ADCX/ADOX rows where the processor has them), without MULX/ADX the
// unrolled columns of dense 16, 24, 32, 48 and 64 words, the generic ones
// otherwise.
struct LaMontKernels {
    LaMontMulKernel mul;
    LaMontSqrKernel sqr;
};
LaMontKernels laMontKernels(const LaWord *n, LaWordLen len);
// The MULX/ADCX/ADOX kernels of a full modulus of len words where they run
// in blocks of eight rows (16, 24, 32, 40, 48, 56 and 64 words) and the processor
// has them: into *kernels, true; else false.
bool laMontKernelsAdx(LaWordLen len, LaMontKernels *kernels);

// 2^bits mod n into out as exactly `words` words (out grown to them).
void laStorePowerOfTwo(LaWordBuf &out, const LaN &n, LaWordLen words, unsigned int bits);

// CIOS rows with the given row routine (t of 2*len words): per word a[i],
// one row adds a[i]*b and one adds m*n (m making the low word vanish).
// Afterwards t[0..len-1] plus the returned carry on top is a*b*R^-1 mod n
// up to one multiple of n (below 2n when a, b < n).
LaWord laCiosRows(lawords::MulAddRow row, LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime,
                  LaWordLen len);

// Generic kernels, any len >= 1. CIOS multiplication; squaring by sqrWords
// and montReduceWords. On processors with BMI2 and ADX the rows are the
// MULX/ADCX/ADOX ones (same words).
void laMontMulCios(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len);
void laMontSqrGeneric(LaWord *t, const LaWord *a, const LaWord *n, LaWord nPrime, LaWordLen len);
// Lazy kernels for a modulus extended by one zero top word (len = its
// length): inputs below 2n give results below 2n; no final subtraction.
void laMontMulCiosLazy(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len);
void laMontSqrLazy(LaWord *t, const LaWord *a, const LaWord *n, LaWord nPrime, LaWordLen len);

// The special prime equal to n (len words), in the order of recognition:
// its bit size and kernels; false when n is none of them.
struct LaSpecialPrime {
    int bits;
    LaSpecialMulKernel mul;
    LaSpecialSqrKernel sqr;
};
bool laFindSpecialPrime(const LaWord *n, LaWordLen len, LaSpecialPrime *found);
