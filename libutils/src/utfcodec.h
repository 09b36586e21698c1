#pragma once

#include <cstdint>
#include <string>

// Conversions between UTF-8 and UTF-16. Unless stated otherwise: `len` or
// `count` negative means up to the terminating zero; null or empty input
// gives 0; a null output returns the needed length, a too small one the
// needed length negated (nothing written); no terminating zero is written.

// The code point of the UTF-8 sequence at text[i] (of n bytes in all), i
// moved past it; for an invalid one (overlong, surrogate, above U+10FFFF) -1
// with i at the offending byte, for one cut off by the end -2.
std::int32_t utf8NextCodePoint(const std::uint8_t *text, std::size_t n, std::size_t &i);

// Number of code points of valid UTF-8; for invalid text the complement
// (~index) of the byte index at which the error was found, ~len for a text
// ending inside a sequence.
std::int32_t utf8Length(const char *text, std::int32_t len);

// 0 invalid, 1 valid and all one-byte characters (also for an empty text),
// 2 valid with multi-byte characters.
int utf8Check(const char *text, std::int32_t len);

// UTF-8 to UTF-16 code units, Basic Multilingual Plane only: 0 for invalid
// UTF-8 (overlong forms and encoded surrogates included) and for any
// sequence of four bytes.
std::int32_t utf8ToUtf16(const char *text, std::int32_t len, char16_t *out, std::int32_t outCount);

// Each unit separately to one, two or three bytes; surrogates are not
// combined, each becomes its own three-byte sequence.
std::int32_t utf16ToUtf8(const char16_t *units, std::int32_t count, char *out, std::int32_t outLen);

// Big-endian UTF-16 of `count` bytes (negative: up to a two-byte zero; odd or
// zero: 0) through utf16ToUtf8.
std::int32_t utf16beToUtf8(const void *bytes, std::int32_t count, char *out, std::int32_t outLen);

// UTF-8 to a UTF-16 string; an empty input gives an empty string and true;
// false when the conversion fails or yields nothing.
bool utf8ToWide(const char *text, std::int32_t len, std::u16string &out);
