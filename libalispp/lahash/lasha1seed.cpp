#include <algorithm>

#include "lahash/lasha1.h"

namespace {

void increment(LaOctet *z, unsigned int octets) {
    for (unsigned int i = octets; i-- > 0;)
        if (++z[i] != 0) break;
}

// `keepTopBit`: the first octet keeps its bit at the position of result bit
// `bits` - 1 (binary fields) or clears it (prime fields).
void seedExpand(LaOctet *out, unsigned int bits, const LaOctet *seed, unsigned int seedOctets, bool keepTopBit) {
    if (bits == 0) return;
    const unsigned int blocks = (bits - 1) / 160;
    const unsigned int v = bits - 160 * blocks;  // 1 to 160
    const unsigned int k = (v + 7) / 8;

    LaOctMem z(seed, seedOctets);
    LaSha1 sha1;
    sha1.hash(z.getBuffer(), seedOctets);
    std::copy_n(sha1.getHashPtr() + 20 - k, k, out);

    const unsigned int keep = v - 8 * (k - 1) - (keepTopBit ? 0 : 1);  // low bits kept in out[0]
    out[0] &= LaOctet((1u << keep) - 1);

    for (unsigned int i = 0; i < blocks; ++i) {
        increment(z.getBuffer(), seedOctets);
        sha1.hash(z.getBuffer(), seedOctets);
        std::copy_n(sha1.getHashPtr(), 20, out + k + 20 * i);
    }
}

}  // namespace

void laSha1SeedExpandGFp(LaOctet *out, unsigned int bits, const LaOctet *seed, unsigned int seedOctets) {
    seedExpand(out, bits, seed, seedOctets, false);
}

void laSha1SeedExpandGF2n(LaOctet *out, unsigned int bits, const LaOctet *seed, unsigned int seedOctets) {
    seedExpand(out, bits, seed, seedOctets, true);
}
