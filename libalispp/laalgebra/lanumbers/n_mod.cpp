/*
 * Reduces a number in place modulo n, refusing a zero n before any word is touched.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

LaN &LaN::operator%=(const LaN &n) {
    if (n == 0u) LA_THROW(LaDivByZeroException, "Division by zero.", "LaN& LaN::operator %=(const LaN &n)");
    if (*this < n) return *this;
    modWords(w, len, n.w, n.len);
    normalise();
    return *this;
}
