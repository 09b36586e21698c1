/*
 * Exports the curve coefficients a and b as octet strings of fixed length n, after checking that
 * the caller's buffer can hold them.
 */
#include "labasic/laexception.h"
#include "laalgebra/lacryptoep/lacryptoep.h"

// len is only a capacity: a longer buffer still receives n octets, and n is returned.
unsigned int LaCryptoEp::getA(LaOctet *oct, unsigned int len) const {
    if (len < n)
        LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *oct).",
                 "unsigned int LaCryptoEp::getA(LaOctet *oct, unsigned int len) const");
    return writeWords(a, oct);
}

unsigned int LaCryptoEp::getB(LaOctet *oct, unsigned int len) const {
    if (len < n)
        LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *oct).",
                 "unsigned int LaCryptoEp::getB(LaOctet *oct, unsigned int len) const");
    return writeWords(b, oct);
}

unsigned int LaCryptoEp::writeWords(const LaWordBuf &v, LaOctet *oct) const {
    if (n == 0) return 0;
    LaN(v.data(), w).getOctets(oct, n, true);
    return n;
}
