#pragma once

// What PBES2 needs of the crypto library: the PBKDF2 key and the CBC
// cipher of an encryption scheme.

#include <cstdint>
#include <memory>
#include <vector>

#include "lahash/lahash.h"
#include "lasym/lacbc.h"

// PBKDF2 with HMAC over `hash`: `octets` (1 to 64) octets. A password longer
// than the hash block is first hashed, as HMAC keys are (RFC 2104).
std::vector<std::uint8_t> pbes2DeriveKey(LaHashAlgo hash, const std::vector<std::uint8_t> &password,
                                         const std::vector<std::uint8_t> &salt, int iterations, int octets);

// A CBC cipher with PKCS#7 padding of block cipher `cipherId`, keyed; the
// key is wiped by the caller.
std::unique_ptr<LaCbc> pbes2KeyedCipher(int cipherId, const std::vector<std::uint8_t> &key);
