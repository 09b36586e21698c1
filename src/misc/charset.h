#pragma once

// The engine's 8-bit character set, one process-wide code.

#include <cstdint>

inline constexpr std::uint8_t CHARSET_WINDOWS = 87;  // W, windows-1250
inline constexpr std::uint8_t CHARSET_LATIN2 = 76;   // L, ISO 8859-2
inline constexpr std::uint8_t CHARSET_UTF8 = 85;     // U
inline constexpr std::uint8_t CHARSET_ASCII = 66;    // B, ASCII and ISO 8859-1

// Chooses the code from a name ("LATIN2", "WINDOWS", "UTF8", "UTF-8", any
// other name ASCII) or, without one, from the locale of the environment;
// stores and returns it.
std::uint8_t getCharset(const char *name);

// The code named by a locale text (its part after the last full stop), or 0.
std::uint8_t charsetFromName(const char *locale);

// The code last chosen (CHARSET_WINDOWS before any choice).
std::uint8_t currentCharset();
