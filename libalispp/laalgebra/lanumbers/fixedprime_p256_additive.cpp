/*
 * Gives the inline P-256 additive operations external functions, on x86-64 only, without added
 * checks: operands must already be below p.
 */
#include "laalgebra/lanumbers/fixedprime_p256_additive.h"

#if defined(__x86_64__)

namespace lafixedprime::p256 {

void twiceModPOf(LaWord *r, const LaWord *a) { twiceModP(r, a); }

void thriceModPOf(LaWord *r, const LaWord *a) { thriceModP(r, a); }

void halfModPOf(LaWord *r, const LaWord *a) { halfModP(r, a); }

void sumAndDifferenceModPOf(LaWord *s, LaWord *d, const LaWord *a, const LaWord *b) {
    sumAndDifferenceModP(s, d, a, b);
}

void subTwiceAndDifferenceModPOf(LaWord *x, LaWord *d, const LaWord *a, const LaWord *b) {
    subTwiceAndDifferenceModP(x, d, a, b);
}

// Any nonzero mask selects the negation, since the assembly only tests it against zero.
void negateWhereModPOf(LaWord *r, const LaWord *a, LaWord mask) { negateWhereModP(r, a, mask); }

}  // namespace lafixedprime::p256

#endif
