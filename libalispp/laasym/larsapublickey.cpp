/*
 * Keeps a public key as modulus n and exponent e, fills them from octets or text, and works out
 * the key size from n on each request. The two parts can be set in either order, and the key
 * counts as initialised once both are non-zero.
 */
#include "laasym/larsakey.h"

unsigned int laRsaModulusBits(const LaN &n) { return n == 0u ? 0 : n.getBitLen(); }

LaRsaPublicKey::~LaRsaPublicKey() = default;

unsigned int LaRsaPublicKey::getKeyBits() const { return laRsaModulusBits(n); }

// Rounds up to whole octets, so a 1025-bit modulus takes 129.
unsigned int LaRsaPublicKey::getKeyOctets() const { return laBitsToOctets(getKeyBits()); }

bool LaRsaPublicKey::isInitialised() const { return n != 0u && e != 0u; }

bool LaRsaPublicKey::isValid() const { return true; }

unsigned int LaRsaPublicKey::getN(LaOctet *oct, unsigned int len) const { return n.getOctets(oct, len); }

const LaModulus &LaRsaPublicKey::getN() const { return n; }

unsigned int LaRsaPublicKey::getE(LaOctet *oct, unsigned int len) const { return e.getOctets(oct, len); }

const LaN &LaRsaPublicKey::getE() const { return e; }

void LaRsaPublicKey::setN(const LaOctet *oct, unsigned int len) { n = LaModulus(oct, len, 0, LA_RSA_MODULUS_OPTION); }

void LaRsaPublicKey::setN(const char *text) { n = LaModulus(text, LA_RSA_MODULUS_OPTION); }

void LaRsaPublicKey::setE(const LaOctet *oct, unsigned int len) { e = LaN(oct, len, 0); }

void LaRsaPublicKey::setE(const char *text) { e = LaN(text); }
