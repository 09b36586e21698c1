#pragma once

#include "laasym/larsakey.h"
#include "larbg/larbg.h"

// A new RSA key pair of exactly `bits` modulus bits with public exponent
// `e` (odd, at least 3): two primes of half the length each with their top
// two bits set and gcd(p - 1, e) = gcd(q - 1, e) = 1, p > q,
// d = e^-1 mod lcm(p - 1, q - 1) and the CRT values, all stored in `key`,
// which is completed. LaLibNotImplementedException below 512 bits,
// LaArgumentRangeException for an unusable exponent.
void laRsaGenerateKeyPair(unsigned int bits, const LaN &e, LaRbg &rbg, LaRsaPrivateKey &key);
