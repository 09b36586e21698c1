#pragma once

#include <cstdint>

#include "labasic/latypes.h"

// Writes `octets` octets of `words`, octets 4i to 4i+3 being word i most
// significant first (a last partial word gives its leading octets).
void laStoreBE32(LaOctet *out, const std::uint32_t *words, unsigned int octets);

// Word loads and stores of the hash kernels.
inline std::uint32_t laLoadBE32(const LaOctet *p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
           std::uint32_t(p[3]);
}

inline std::uint64_t laLoadBE64(const LaOctet *p) {
    return (std::uint64_t(laLoadBE32(p)) << 32) | laLoadBE32(p + 4);
}

inline std::uint32_t laLoadLE32(const LaOctet *p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
           (std::uint32_t(p[3]) << 24);
}

inline void laStoreBE64(LaOctet *p, std::uint64_t v) {
    for (int i = 7; i >= 0; --i, v >>= 8) p[i] = LaOctet(v);
}

inline void laStoreLE32(LaOctet *p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i, v >>= 8) p[i] = LaOctet(v);
}
