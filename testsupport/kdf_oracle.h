#pragma once

// OpenSSL as an oracle for the hash-counter streams MGF1 and KDF2. Both
// throw std::runtime_error with OpenSSL's error text when a call fails.

#include <cstddef>

#include "testsupport/hex.h"

namespace orvalis::test {

// ANSI X9.63 KDF (EVP_KDF "X963KDF"): the digests of secret || counter ||
// sharedInfo for counter = 1, 2, ... (four octets big-endian), cut to
// `length` octets. `length` must be non-zero.
Bytes x963Kdf(const char *digestName, const Bytes &secret, const Bytes &sharedInfo, std::size_t length);

// MGF1 of PKCS #1: the digests of seed || counter for counter = 0, 1, ...,
// cut to `length` octets (block 0 by EVP digest, the rest by X963KDF).
Bytes mgf1(const char *digestName, const Bytes &seed, std::size_t length);

}  // namespace orvalis::test
