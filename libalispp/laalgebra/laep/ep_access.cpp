/*
 * Writes the curve coefficients a and b as n big-endian octets, after checking that the caller's
 * buffer holds them.
 */
#include "labasic/laexception.h"
#include "laalgebra/laep/laep.h"

unsigned int LaEp::getA(LaOctet *oct, unsigned int len) const {
    if (len < n)
        LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *oct).",
                 "unsigned int LaEp::getA(LaOctet *oct, unsigned int len) const");
    return writeCoefficient(a, oct);
}

unsigned int LaEp::getB(LaOctet *oct, unsigned int len) const {
    if (len < n)
        LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *oct).",
                 "unsigned int LaEp::getB(LaOctet *oct, unsigned int len) const");
    return writeCoefficient(b, oct);
}

unsigned int LaEp::writeCoefficient(const LaZn &c, LaOctet *oct) const {
    // With n = 0 the length checks of getA and getB pass for any len, and oct is left untouched.
    if (n == 0) return 0;
    c.asLaN().getOctets(oct, n, true);
    return n;
}
