#pragma once

// What the index and data files of a table share: the limits, the index
// shape, the marker, the error codes and little-endian field access.

#include <cstdint>
#include <cstring>

inline constexpr int MAX_INDEX = 10;

// One index of a table: the key field width (terminating NUL included) and
// the tree node size in bytes.
struct IndexShape {
    std::int16_t keyLen = 0;
    std::int16_t nodeSize = 0;
};

inline constexpr std::uint32_t kDbMarker = 0x12344321;

// Error codes of IndexFile and DataFile.
inline constexpr int DBE_NONE = 0;
inline constexpr int DBE_IO = 1;         // read, write or seek failed
inline constexpr int DBE_NO_MEMORY = 2;
inline constexpr int DBE_NOT_OPEN = 3;
inline constexpr int DBE_BAD_FORMAT = 4;

namespace dbfile {

inline std::int16_t getLe16(const std::uint8_t *p) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(p[0] | (p[1] << 8)));
}
inline std::int32_t getLe32(const std::uint8_t *p) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                     (static_cast<std::uint32_t>(p[2]) << 16) |
                                     (static_cast<std::uint32_t>(p[3]) << 24));
}
inline void putLe16(std::uint8_t *p, std::int16_t v) {
    const auto u = static_cast<std::uint16_t>(v);
    p[0] = static_cast<std::uint8_t>(u);
    p[1] = static_cast<std::uint8_t>(u >> 8);
}
inline void putLe32(std::uint8_t *p, std::int32_t v) {
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// The bytes of a key that fit a field of `width` bytes: up to the first NUL,
// at most width - 1.
inline std::size_t keyLength(const char *key, std::size_t width) {
    return key && width > 0 ? ::strnlen(key, width - 1) : 0;
}

// Unsigned byte order up to the first NUL, both keys cut to `width` - 1
// bytes; the shorter is the smaller when one is a prefix of the other.
inline int compareKeys(const char *a, const char *b, std::size_t width) {
    const std::size_t la = keyLength(a, width);
    const std::size_t lb = keyLength(b, width);
    const std::size_t common = la < lb ? la : lb;
    const int c = common ? std::memcmp(a, b, common) : 0;
    if (c != 0) return c;
    return la < lb ? -1 : (la > lb ? 1 : 0);
}

}  // namespace dbfile
