#pragma once

#include <cstdint>

#include "libutils/src/memfile.h"

// Base64 between streams. CR, LF and space are skipped when decoding; invalid
// Base64 and a text ending inside a group give 0, a failed write -2, a failed
// read -1. With a positive `maxOut` decoding stops once that many bytes are out.

// Decodes `len` characters of `text` (-1: up to the terminating zero) to
// `dest`; returns the number of bytes written.
std::int32_t base64DecodeToStream(const char *text, std::int32_t len, GenericFile &dest, std::int32_t maxOut);

// Reads Base64 text from `src` (exactly `len` characters, or to the end for
// 0) and writes the bytes to `dest`; `*count` (when given) grows by every
// character consumed. Returns the number of bytes written.
std::int32_t base64DecodeStream(GenericFile &src, GenericFile &dest, std::int32_t len, std::int32_t maxOut,
                                std::int32_t *count);

// Encodes `len` bytes (-1: up to the terminating zero) to `dest` in lines of
// `lineLen` characters (raised to a multiple of 4; 0: one line) ended by CR
// LF. Returns the number of Base64 characters written, CR LF not counted.
std::int32_t base64EncodeToStream(const void *data, std::int32_t len, GenericFile &dest, std::int32_t lineLen);

// The same, reading the bytes from `src` (exactly `len` bytes, or to the end
// for 0).
std::int32_t base64EncodeStream(GenericFile &src, GenericFile &dest, std::int32_t len, std::int32_t lineLen);
