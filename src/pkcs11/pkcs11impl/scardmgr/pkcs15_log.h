#pragma once

// The PKCS#15 log line of the card tokens: "PKCS#15: <text> (<result name>)"
// in the card trace, written only while the PKCS#15 log option is on.

#include <cstdint>

#include "libsmartcard/sc_status.h"

// Bits of the PKCS#15 options word read by the reader manager.
inline constexpr std::uint32_t kPkcs15StrictStart = 0x40;
inline constexpr std::uint32_t kPkcs15Logging = 0x400;
inline constexpr std::uint32_t kPkcs15PcscTrace = 0x10000;
inline constexpr std::uint32_t kPkcs15TrebunTrace = 0x20000;

// Writes the line when `options` has the logging bit.
void Pkcs15LogWith(std::uint32_t options, ScStatus code, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
// The same under the reader manager's options word.
void Pkcs15Log(ScStatus code, const char *format, ...) __attribute__((format(printf, 2, 3)));
// "PKCS#15: <text>" without a result, under the reader manager's options word.
void Pkcs15Note(const char *format, ...) __attribute__((format(printf, 1, 2)));
