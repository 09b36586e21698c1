#pragma once

// Group coding shared by the Base64 functions and the Base64 filter.

#include <cstdint>

namespace base64core {

inline constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Four characters for 1-3 bytes, padded with "=".
void encodeGroup(const std::uint8_t *in, int n, char *out);

// Decodes four characters into `out` (which may be null); 1-3 bytes, or 0
// when the group is invalid.
int decodeGroup(const char *group, std::uint8_t *out);

}  // namespace base64core
