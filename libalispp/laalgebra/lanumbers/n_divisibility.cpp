/*
 * Tests whether this number, the left operand, divides n by reducing a copy of n modulo it.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"

bool LaN::operator|(const LaN &n) const {
    if (*this == 0u) {
        if (n == 0u) return true;
        LA_THROW(LaDivByZeroException, "Division by zero.", "bool LaN::operator |(const LaN &n) const");
    }
    LaN remainder(n);
    remainder %= *this;
    return remainder == 0u;
}
