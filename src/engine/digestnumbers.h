#pragma once

// Digest numbers of the public API (1 SHA-1 ... 8 MD5, 9 to 12 SHA-3-224 to
// SHA-3-512) and of the cryptographic library (the same for 1 to 8, 10 to 13
// for SHA-3); any other number converts to 0.

#include <cstdint>

std::int32_t publicToLibraryDigest(std::int32_t number);
std::int32_t libraryToPublicDigest(std::int32_t number);
