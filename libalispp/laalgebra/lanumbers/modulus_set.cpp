#include <algorithm>

#include "labasic/laalloc.h"
#include "laalgebra/lanumbers/kernels_generic.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/modkernels.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/zncrt.h"

namespace {

// The significant words of x as a buffer of their own.
LaWordBuf wordsOf(const LaN &x) {
    const LaWordLen len = laSignificantWords(x.getWords(), x.getWordLen());
    LaWordBuf out(len);
    if (len != 0) copyWords(out.data(), x.getWords(), len);
    return out;
}

// Words of the residues of m (the extra word of the lazy form included).
LaWordLen residueWords(const LaModulus &m) {
    return m.getReductionKind() == LA_REDUCTION_MONTGOMERY_EXT ? m.getWordLen() + 1 : m.getWordLen();
}

// The form of a CRT modulus or factor: full reduction where the MULX/ADX
// kernels of its length run in blocks of eight rows, or, without MULX/ADX,
// where its columns are unrolled (the final subtraction costs less than the
// extra word's products), else the extra word's lazy reduction.
int crtForm(const LaModulus &p) {
#if defined(__x86_64__)
    LaMontKernels kernels;
    if (laMontKernelsAdx(p.getWordLen(), &kernels)) return LA_MODULUS_MONTGOMERY;
#endif
    if (!lakernels::adxRows() && lakernels::montColumnsUnrolled(p.getWordLen())) return LA_MODULUS_MONTGOMERY;
    return LA_MODULUS_MONTGOMERY_EXT;
}

}  // namespace

void LaModulus::setFactor(const LaN &p) {
    const LaN r = *this % p;
    if (r != 0u) return;
    const LaN q = *this / p;
    LaN *newFactors = LA_NEW_ARRAY(LaN, 2);
    int *newExponents = nullptr;
    try {
        newExponents = LA_NEW_ARRAY(int, 2);
        newFactors[0] = p;
        newFactors[1] = q;
    } catch (...) {
        delete[] newFactors;
        delete[] newExponents;
        throw;
    }
    newExponents[0] = 1;
    newExponents[1] = 1;
    delete[] factors;
    delete[] exponents;
    factors = newFactors;
    exponents = newExponents;
    factorCount = 2;
    properties |= FACTORED;
}

void LaModulus::setCrt(const LaModulus &p, const LaModulus &q, const LaN &qInv) {
    init(crtForm(*this));
    setFactor(p);
    if (factorCount == 0) return;
    LaModulus *newP = LA_NEW_OBJECT(LaModulus, p);
    LaModulus *newQ = nullptr;
    LaWordBuf liftP, liftQ, coefficientP;
    LaWordLen width = 0;
    try {
        newP->init(crtForm(*newP));
        newQ = LA_NEW_OBJECT(LaModulus, q);
        newQ->init(crtForm(*newQ));
        // Wide enough that n / p and n / q stay below R' = 2^(64*width): a
        // value below n then reduces into either factor's form by one REDC.
        const LaWordLen shorter = std::min(newP->getWordLen(), newQ->getWordLen());
        const LaWordLen pWords = residueWords(*newP), qWords = residueWords(*newQ);
        width = std::max({pWords, qWords, getWordLen() - shorter + 1});
        laStorePowerOfTwo(liftP, *newP, pWords, LA_WORD_BITS * (width + 2 * pWords));
        laStorePowerOfTwo(liftQ, *newQ, qWords, LA_WORD_BITS * (width + 2 * qWords));
        const LaN c = qInv % *newP;
        coefficientP.grow(pWords);
        assignWords(coefficientP.data(), pWords, c.getWords(), c.getWordLen());
        crtCoefficient = qInv;
    } catch (...) {
        delete newP;
        delete newQ;
        throw;
    }
    crtP = newP;
    crtQ = newQ;
    crtWidth = width;
    crtLiftP = liftP;
    crtLiftQ = liftQ;
    crtCoefficientP = coefficientP;
    properties |= FACTORED | CRT;
}

void LaModulus::setCrtExponent(const LaN &d) {
    if (!(properties & CRT)) return;
    // Once per key: the divisions here are the only ones on the exponent.
    const LaWordBuf exponent = wordsOf(d);
    const LaWordBuf exponentP = wordsOf(laReducedExponent(d, *crtP - 1));
    const LaWordBuf exponentQ = wordsOf(laReducedExponent(d, *crtQ - 1));
    crtExponent = exponent;
    crtExponentP = exponentP;
    crtExponentQ = exponentQ;
}
