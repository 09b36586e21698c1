/*
 * Shifts a number in place, adding words before a left shift and cutting off emptied ones after a
 * right shift.
 */
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

LaN &LaN::operator<<=(unsigned int bits) {
    // The word beyond the whole-word shift takes the bits that leave the old top word, so shlWords
    // loses nothing.
    const LaWordLen extra = bits / LA_WORD_BITS + 1;
    reserve(len + extra);
    zeroWords(w + len, extra);
    len += extra;
    shlWords(w, len, bits);
    normalise();
    return *this;
}

LaN &LaN::operator>>=(unsigned int bits) {
    const LaWordLen whole = bits / LA_WORD_BITS;
    if (whole >= len) {
        *this = 0u;
        return *this;
    }
    shrWords(w, len, bits);
    // shrWords has filled these top words with zeros, so they can be cut off.
    len -= whole;
    normalise();
    return *this;
}
