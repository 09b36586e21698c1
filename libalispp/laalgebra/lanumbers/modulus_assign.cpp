/*
 * Copies a modulus together with its precomputed reduction state, so that the target multiplies
 * with the source's kernels and constants at once; these belong to one n and must move together.
 */
#include "laalgebra/lanumbers/lamodulus.h"

LaModulus &LaModulus::operator=(const LaModulus &m) {
    if (this == &m) return *this;
    adoptFactorsOf(m);
    LaN::operator=(m);
    normalise();
    reductionKind = m.reductionKind;
    nPrime = m.nPrime;
    montMul = m.montMul;
    montSqr = m.montSqr;
    rModN = m.rModN;
    r2ModN = m.r2ModN;
    r3ModN = m.r3ModN;
    extModulus = m.extModulus;
    extLen = m.extLen;
    extMontMul = m.extMontMul;
    extMontSqr = m.extMontSqr;
    extRModN = m.extRModN;
    extR2ModN = m.extR2ModN;
    extR3ModN = m.extR3ModN;
    specialPrimeBits = m.specialPrimeBits;
    specialMul = m.specialMul;
    specialSqr = m.specialSqr;
    return *this;
}
