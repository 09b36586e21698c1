#pragma once

// RSA keys of the card models, computed with OpenSSL's libcrypto: key
// generation, the raw private-key operation a card performs and the PEM
// form of a public key for the openssl command.

#include "testsupport/hex.h"
#include "testsupport/rsa_oracle.h"

#include <string>

namespace orvalis::test {

// A new key of `bits` bits; an empty exponent means 65537.
RsaKeyParts cardRsaGenerate(unsigned int bits, const Bytes &exponent = {});

// block^d mod n, as many bytes as the modulus: with the CRT components
// when p, q, dp, dq and qinv are all there, else with n and d. Empty when
// the key lacks what that needs or the block is not below the modulus.
Bytes cardRsaPrivate(const RsaKeyParts &key, const Bytes &block);

// The whole key of two primes and a public exponent (a key a card imports
// as p, q and e); throws std::runtime_error when e has no inverse.
RsaKeyParts cardRsaFromPrimes(const Bytes &p, const Bytes &q, const Bytes &e);

// The modulus of a key known by its CRT components or by n.
Bytes cardRsaModulus(const RsaKeyParts &key);

// "-----BEGIN PUBLIC KEY-----" text of (n, e).
std::string cardRsaPublicPem(const Bytes &n, const Bytes &e);

}  // namespace orvalis::test
