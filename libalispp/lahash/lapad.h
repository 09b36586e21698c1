#pragma once

#include <cstdint>
#include <cstring>

#include "labasic/latypes.h"

// Merkle-Damgard padding of the last `buffered` octets in `block`: `padOctet`
// (the final message bits with the 1 bit after them), zeros, and the message
// length `lengthBits` in the last 8 octets of a length field of
// `lengthFieldOctets` octets (its higher octets zero), big- or little-endian.
// Calls `compress(block)` for the one or two closing blocks.
template <class Compress>
void laPadFinalBlock(LaOctet *block, unsigned int blockOctets, unsigned int buffered, LaOctet padOctet,
                     unsigned int lengthFieldOctets, std::uint64_t lengthBits, bool bigEndian,
                     Compress &&compress) {
    block[buffered] = padOctet;
    const unsigned int used = buffered + 1;
    if (used > blockOctets - lengthFieldOctets) {
        std::memset(block + used, 0, blockOctets - used);
        compress(block);
        std::memset(block, 0, blockOctets - 8);
    } else {
        std::memset(block + used, 0, blockOctets - 8 - used);
    }
    LaOctet *length = block + blockOctets - 8;
    for (int i = 0; i < 8; ++i, lengthBits >>= 8) length[bigEndian ? 7 - i : i] = LaOctet(lengthBits);
    compress(block);
}
