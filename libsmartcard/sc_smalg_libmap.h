#pragma once

#include <cstddef>
#include <cstdint>

// Bridges from the card library's algorithm identifiers to the crypto library.

// The library cipher (LA_BC_*) of an SC_BC_ALGO_* value; 0 for none.
int scLibraryCipher(int bc);

// For a triple-DES cipher and a 16-byte key: K1 || K2 || K1 written to
// `expanded` (24 bytes), which is returned; otherwise `key` itself.
const std::uint8_t *scExpandTdes112(int bc, const std::uint8_t *key, std::size_t keyLen, std::uint8_t *expanded);
