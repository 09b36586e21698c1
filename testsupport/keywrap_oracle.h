#pragma once

// libcrypto as the oracle of the key-wrap tests.

#include <openssl/evp.h>

#include <cstddef>

#include "testsupport/hex.h"

namespace orvalis::test {

// `length` octets from libcrypto's generator.
Bytes libcryptoRandom(std::size_t length);

// The key with each octet's low bit set to odd parity (DES keys).
Bytes withOddParity(Bytes key);

// libcrypto's key wrap (or unwrap) of `in` under `kek` with a wrap cipher
// (EVP_aes_128_wrap(), EVP_des_ede3_wrap()...): the output, empty when
// libcrypto refuses the input.
Bytes libcryptoWrap(const EVP_CIPHER *cipher, bool wrap, const Bytes &kek, const Bytes &in);

}  // namespace orvalis::test
