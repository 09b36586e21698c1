#pragma once

// Password-based encryption through libcrypto: the PKCS#12 key derivation
// and the decryption of a PKCS#12 PBE or PBES2 algorithm identifier.

#include <string>

#include "testsupport/hex.h"

namespace orvalis::test {

// PKCS12_key_gen_utf8 with the named digest ("SHA1", "SHA256", ...).
Bytes opensslPkcs12KeyGen(const std::string &passwordUtf8, const Bytes &salt, int id, int iterations, int n,
                          const std::string &digestName = "SHA1");

// The plaintext of `cipherText` under the DER AlgorithmIdentifier `algorithm`
// (PKCS#12 PBE or PBES2; RC2 and DES through the legacy provider) and the
// UTF-8 password. Throws std::runtime_error when libcrypto refuses.
Bytes opensslPbeDecrypt(const Bytes &algorithm, const std::string &passwordUtf8, const Bytes &cipherText);

}  // namespace orvalis::test
