/*
 * Draws random numbers from a generator, either of a given bit count or below a bound. The bounded
 * form repeats the bit form until the value fits, which favours no value as reducing modulo the
 * bound would.
 */
#include "larbg/larbg.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

void LaN::setRandomBits(unsigned int bits, LaRbg &rbg) {
    if (bits == 0) {
        *this = 0u;
        return;
    }
    const LaWordLen words = (bits + LA_WORD_BITS - 1) / LA_WORD_BITS;
    // Drawn into a separate buffer so that a generator failure leaves this number as it was.
    LaWordMem drawn(words);
    LaWord *d = drawn + 0;
    for (LaWordLen i = 0; i < words; ++i) {
        LaWord word = 0;
        for (unsigned int k = 0; k < LA_WORD_OCTETS; ++k) {
            LaOctet octet;
            rbg.fillOctets(&octet, 1);
            word = (word << 8) | octet;
        }
        d[i] = word;
    }
    // For 70 bits in 64-bit words the top word keeps its low 6 bits. A multiple of the word size
    // must skip this, as the mask would be 0 and clear the word.
    if (bits % LA_WORD_BITS != 0) d[words - 1] &= (LaWord{1} << (bits % LA_WORD_BITS)) - 1;
    reserve(words);
    copyWords(w, d, words);
    len = words;
    normalise();
}

void LaN::setRandom(const LaN &bound, LaRbg &rbg) {
    if (!(bound > 1u)) {
        *this = 0u;
        return;
    }
    const unsigned int bits = bound.getBitLen();
    LaN candidate;
    // The bound has its top bit set, so at least half of the possible draws fit.
    do {
        candidate.setRandomBits(bits, rbg);
    } while (!(candidate < bound));
    *this = candidate;
}
