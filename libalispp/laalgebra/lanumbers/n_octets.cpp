/*
 * Converts numbers from and to octet strings with the most significant octet first, so the last
 * octet lands in the low end of word 0.
 */
#include <cstring>

#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

void LaN::setOctets(const LaOctet *oct, unsigned int octLen) {
    const LaWordLen words = static_cast<LaWordLen>((std::size_t{octLen} + LA_WORD_OCTETS - 1) / LA_WORD_OCTETS);
    if (words == 0) {
        *this = 0u;
        return;
    }
    reserve(words);
    // The octets are ORed in below, so the words must start at zero.
    zeroWords(w, words);
    // Octet k counts from the least significant (last) octet.
    for (std::size_t k = 0; k < octLen; ++k)
        w[k / LA_WORD_OCTETS] |= static_cast<LaWord>(oct[octLen - 1 - k]) << (8 * (k % LA_WORD_OCTETS));
    len = words;
    normalise();
}

unsigned int LaN::getOctets(LaOctet *oct, unsigned int size, bool leftPad) const {
    const LaWordLen n = len;
    // Zero still takes one octet. A top word of 0x1FF has 9 bits, and (9 + 7) / 8 gives 2 octets.
    const unsigned int topOctets = w[n - 1] == 0 ? 1 : (laWordBitLen(w[n - 1]) + 7) / 8;
    const unsigned int octets = (n - 1) * LA_WORD_OCTETS + topOctets;
    // A number that does not fit leaves the buffer untouched; success returns at least 1, so 0 is
    // unambiguous.
    if (octets > size) return 0;
    // With padding the value ends at size: 2 octets in a buffer of 5 get 3 leading zeros, and 5 is
    // returned.
    const unsigned int end = leftPad ? size : octets;
    if (leftPad) std::memset(oct, 0, size - octets);
    for (unsigned int k = 0; k < octets; ++k)
        oct[end - 1 - k] = static_cast<LaOctet>(w[k / LA_WORD_OCTETS] >> (8 * (k % LA_WORD_OCTETS)));
    return end;
}

unsigned int LaN::getOctets(LaOctet *oct, unsigned int size) const { return getOctets(oct, size, false); }
