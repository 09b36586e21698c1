#include "labasic/laalloc.h"
#include "laalgebra/lanumbers/lamodulus.h"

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
    init(LA_MODULUS_MONTGOMERY_EXT);
    setFactor(p);
    if (factorCount == 0) return;
    LaModulus *newP = LA_NEW_OBJECT(LaModulus, p);
    LaModulus *newQ = nullptr;
    try {
        newP->init(LA_MODULUS_MONTGOMERY_EXT);
        newQ = LA_NEW_OBJECT(LaModulus, q);
        newQ->init(LA_MODULUS_MONTGOMERY_EXT);
        crtCoefficient = qInv;
    } catch (...) {
        delete newP;
        delete newQ;
        throw;
    }
    crtP = newP;
    crtQ = newQ;
    properties |= FACTORED | CRT;
}
