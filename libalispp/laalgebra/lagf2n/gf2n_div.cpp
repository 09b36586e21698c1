/*
 * Divides by inverting the divisor in the inversion block and multiplying by the result; the
 * dividend is untouched if no inverse exists.
 */
#include <cstring>

#include "labasic/laexception.h"
#include "laalgebra/lagf2n/lagf2n.h"

LaGF2n &LaGF2n::operator/=(const LaGF2n &gf2n) {
    if (gf2n.isZero())
        LA_THROW(LaDivByZeroException, "Division by zero.", "LaGF2n& LaGF2n::operator /=(const LaGF2n &gf2n)");
    using B = LaGF2nInvBlock;
    LaWord *block = invBlock();
    const std::size_t octets = std::size_t{w} * LA_WORD_OCTETS;
    std::memcpy(block + B::u(w), field->poly(), octets);
    std::memcpy(block + B::v(w), gf2n.value, octets);
    // g1 and g2 are adjacent (offsets 11 and 14 for w = 3), so one call clears both.
    std::memset(block + B::g1(w), 0, 2 * octets);
    block[B::g2(w)] = 1;
    if (!field->gf2nInv(block, B::size(w)))
        LA_THROW(LaInvException, "There is no inversion of element gf2n modulo the field polynomial.",
                 "LaGF2n& LaGF2n::operator /=(const LaGF2n &gf2n)");
    multiplyBy(block + B::u(w));
    return *this;
}
