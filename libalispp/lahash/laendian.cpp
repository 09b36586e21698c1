#include "lahash/laendian.h"

void laStoreBE32(LaOctet *out, const std::uint32_t *words, unsigned int octets) {
    for (unsigned int i = 0; i < octets; ++i) out[i] = LaOctet(words[i / 4] >> (24 - 8 * (i % 4)));
}
