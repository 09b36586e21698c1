#pragma once

#include <cstdint>
#include <string>

// Two upper-case digits per byte with `sep` (null or empty: none) between
// bytes; writes nothing when `out` is null and no terminating zero. Returns
// the text length (0 for an empty input or a text longer than 2 GiB). The
// string forms replace `out`, which may hold the input bytes.
std::int32_t binaryToHex(const void *data, std::int32_t count, char *out, const char *sep);
void binaryToHexString(const void *data, std::int32_t count, const char *sep, std::string &out);
// The same with lower-case digits.
std::int32_t binaryToHexLower(const void *data, std::int32_t count, char *out, const char *sep);
void binaryToHexLowerString(const void *data, std::int32_t count, const char *sep, std::string &out);

// Hexadecimal text (`len` -1: up to the terminating zero; white space between
// digits, a lone digit is a byte of its own) to bytes. Returns the byte count
// of the whole text, its negation when `out` is too small (the bytes that fit
// are stored), or kHexInvalid for any other character.
inline constexpr std::int32_t kHexInvalid = INT32_MIN;
std::int32_t hexToBinary(const char *text, std::int32_t len, void *out, std::int32_t outSize);

// Where a GUID's 16 bytes stand: in the order of its text, or as the Windows
// GUID structure holds them (the first three fields little-endian).
enum class GuidLayout { TextOrder, WindowsStructure };
// The 16 bytes at `bytes` as the GUID text of 8-4-4-4-12 digits, in braces
// when `braces` is set.
std::string guidText(const std::uint8_t *bytes, GuidLayout layout, bool upperCase, bool braces);
