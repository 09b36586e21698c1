#include "lahash/laendian.h"

void laStoreBE32(LaOctet *out, const std::uint32_t *words, unsigned int octets) {
    // Whole words as four shifts each (which compilers merge into one
    // byte-swapped store), then the leading octets of a partial one.
    for (; octets >= 4; octets -= 4, out += 4, ++words) {
        const std::uint32_t v = *words;
        out[0] = LaOctet(v >> 24);
        out[1] = LaOctet(v >> 16);
        out[2] = LaOctet(v >> 8);
        out[3] = LaOctet(v);
    }
    for (unsigned int i = 0; i < octets; ++i) out[i] = LaOctet(*words >> (24 - 8 * i));
}
