#pragma once

#include <cstdint>
#include <string>

// Conversions between UTF-8 and the ANSI code page (platform setting, CP1250
// by default) or Windows-1250. Same size rules as utfcodec.h.

// ANSI text to UTF-8.
std::int32_t ansiToUtf8(const char *text, std::int32_t len, char *out, std::int32_t outLen);
// UTF-8 to ANSI; 0 for invalid UTF-8 and for text outside the Basic
// Multilingual Plane; characters the code page lacks become "?".
std::int32_t utf8ToAnsi(const char *text, std::int32_t len, char *out, std::int32_t outLen);
// Big-endian UTF-16 of `count` bytes (even; an odd, zero or negative count
// gives 0) to ANSI, with the results of utf8ToAnsi.
std::int32_t utf16BeToAnsi(const void *bytes, std::int32_t count, char *out, std::int32_t outLen);
// Windows-1250 to UTF-8 through the table (undefined bytes give U+FFFD).
// When `out` is too small, the whole characters that fit are written.
std::int32_t cp1250ToUtf8(const char *text, std::int32_t len, char *out, std::int32_t outLen);

// The same into string objects: an empty input gives an empty string and
// true; false when the conversion yields nothing.
bool ansiToUtf8String(const char *text, std::int32_t len, std::string &out);
bool utf8ToAnsiString(const char *text, std::int32_t len, std::string &out);
