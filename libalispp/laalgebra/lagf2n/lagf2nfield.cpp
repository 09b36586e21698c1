/*
 * Turns an octet string into the reduction polynomial of a binary field, and answers questions
 * about its terms. The constructor derives the degree and word count from the highest set bit,
 * then picks kernels by that word count. Elements later read the polynomial and call those
 * kernels.
 */
#include "laalgebra/lagf2n/lagf2nfield.h"

#include <bit>

#include "labasic/laexception.h"

LaGF2nField::LaGF2nField(const LaOctet *oct, unsigned int len) {
    if (len == 0)
        LA_THROW(LaArgumentRangeException, "Length of input buffer (const LaOctet *oct) must be more than 0.",
                 "LaGF2nField::LaGF2nField(const LaOctet *oct, unsigned int len)");
    // Stops at one octet, so an all-zero input still leaves oct[0] readable and gives m = 0.
    while (len > 1 && oct[0] == 0) {
        ++oct;
        --len;
    }
    const unsigned int t = oct[0];
    // For 21 octets starting with 0x08, this is 8 * 20 + 3 = 163, and w becomes 3.
    m = 8 * (len - 1) + (t > 1 ? static_cast<unsigned int>(std::bit_width(t)) - 1 : 0);
    w = m / LA_WORD_BITS + 1;
    f = LaWordMem(oct, len);
    const LaGF2nKernels kernels = laGF2nKernels(w);
    gf2nAdd = kernels.add;
    gf2nMul = kernels.mul;
    gf2nInv = kernels.inv;
}

LaGF2nField::~LaGF2nField() = default;

const LaWord *LaGF2nField::poly() const { return w == 0 ? nullptr : f + 0; }

bool LaGF2nField::operator==(const LaGF2nField &other) const {
    if (this == &other) return true;
    // The kernel pointers are left out: the polynomial alone decides equality.
    if (m != other.m || w != other.w || f.getLength() != other.f.getLength()) return false;
    for (unsigned int i = 0; i < f.getLength(); ++i)
        if (*(f + i) != *(other.f + i)) return false;
    return true;
}

unsigned int LaGF2nField::asOctetString(LaOctet *fOct, unsigned int fLen) const {
    const unsigned int octets = m / 8 + 1;
    if (fLen < octets)
        LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *fOct).",
                 "unsigned int LaGF2nField::asOctetString(LaOctet *fOct, unsigned int fLen) const");
    if (w == 0) {
        fOct[0] = 0;
        return octets;
    }
    return f.get(fOct, octets);
}

unsigned int LaGF2nField::getTermCount() const {
    unsigned int count = 0;
    const LaWord *p = poly();
    for (unsigned int i = 0; i < w; ++i) count += static_cast<unsigned int>(std::popcount(p[i]));
    return count;
}

unsigned int LaGF2nField::getTermDegree(unsigned int k) const {
    const LaWord *p = poly();
    for (unsigned int i = 0; i < w; ++i) {
        // Clearing the lowest set bit each time visits exponents in rising order. For x^8 + x^4 +
        // x^3 + x + 1, k = 2 gives 3, and k = 5 runs out and gives 9.
        for (LaWord word = p[i]; word != 0; word &= word - 1) {
            if (k-- == 0) return i * LA_WORD_BITS + static_cast<unsigned int>(std::countr_zero(word));
        }
    }
    return m + 1;
}
