/*
 * Moves binary-field elements between little-endian words and big-endian octets. Both setters
 * zero-fill short input and drop the excess of long input, without reducing modulo the field
 * polynomial; an element without words ignores them.
 */
#include <cstring>

#include "labasic/laexception.h"
#include "laalgebra/lagf2n/lagf2n.h"

namespace {

// Clears the bits of the top word above bit m (bit m itself stays).
void cutAboveDegree(LaWord *value, unsigned int w, unsigned int m) {
    // For m = 163, keep is 36, so bits 0 to 35 of the third word stay. A result of 0 means the
    // whole word is used, and masking would wipe it.
    const unsigned int keep = (m + 1) % LA_WORD_BITS;
    if (keep != 0) value[w - 1] &= (LaWord{1} << keep) - 1;
}

}  // namespace

void LaGF2n::set(const LaWord *words, unsigned int count) {
    if (w == 0) return;
    if (count < w) {
        std::memmove(value, words, std::size_t{count} * LA_WORD_OCTETS);
        std::memset(value + count, 0, std::size_t{w - count} * LA_WORD_OCTETS);
    } else {
        std::memmove(value, words, std::size_t{w} * LA_WORD_OCTETS);
        cutAboveDegree(value, w, field->m);
    }
}

void LaGF2n::set(const LaOctet *oct, unsigned int len) {
    if (w == 0) return;
    const std::size_t capacity = std::size_t{w} * LA_WORD_OCTETS;
    const std::size_t take = len < capacity ? len : capacity;
    std::memset(value, 0, capacity);
    for (std::size_t k = 0; k < take; ++k)
        value[k / LA_WORD_OCTETS] |= static_cast<LaWord>(oct[len - 1 - k]) << (8 * (k % LA_WORD_OCTETS));
    // Cuts only if an octet reached the top word: with 8-octet words and w = 3, from len = 17.
    if (len + std::size_t{LA_WORD_OCTETS - 1} >= capacity) cutAboveDegree(value, w, field->m);
}

unsigned int LaGF2n::asOctetString(LaOctet *oct, unsigned int octLen) const {
    const unsigned int octets = getDegree() / 8 + (getDegree() % 8 != 0);
    if (octLen < octets)
        LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *oct).",
                 "unsigned int LaGF2n::asOctetString(LaOctet *oct, unsigned int octLen) const");
    for (unsigned int k = 0; k < octets; ++k)
        oct[octets - 1 - k] = static_cast<LaOctet>(value[k / LA_WORD_OCTETS] >> (8 * (k % LA_WORD_OCTETS)));
    return octets;
}
