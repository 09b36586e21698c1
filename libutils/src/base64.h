#pragma once

#include <cstdint>

// Base64 (RFC 4648 alphabet, "=" padding) without line breaks. `len` -1:
// up to the terminating zero. With `out` null nothing is written and the
// size is returned. No terminating zero is written.

// Returns the number of characters, 4 * ceil(len / 3) (0 when that exceeds 2 GiB).
std::int32_t base64Encode(const void *data, std::int32_t len, char *out);

// Returns the number of bytes; 0 for a length that is not a multiple of 4 and
// for any character outside the alphabet, misplaced "=" or white space. A
// padded group may stand anywhere; decoding goes on after it.
std::int32_t base64Decode(const char *text, std::int32_t len, void *out);
