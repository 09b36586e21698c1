#pragma once

// The process's ANSI code page, converted through iconv.

#include <cstddef>
#include <cstdint>
#include <string>

namespace orvalis::platform {

// The iconv name of the ANSI code page: the last setAnsiCodePage, else the
// environment variable ORVALIS_ANSI_CODEPAGE, else "CP1250".
std::string ansiCodePage();
void setAnsiCodePage(const std::string &iconvName);

// ANSI bytes to UTF-16 units; bytes the code page does not define become
// U+FFFD. Writes at most `outCount` units to `out` (which may be null) and
// returns the number of units of the whole text, -1 when the code page
// cannot be used.
std::int64_t ansiToUtf16(const char *text, std::size_t len, char16_t *out, std::size_t outCount);

// UTF-16 units to ANSI bytes; characters the code page cannot represent (and
// lone surrogates) become its default character "?". Writes and returns as
// ansiToUtf16.
std::int64_t utf16ToAnsi(const char16_t *units, std::size_t count, char *out, std::size_t outLen);

}  // namespace orvalis::platform
