/*
 * Stores the integers of a private key and hands them back, with n, p and q kept as moduli and the
 * others as plain integers. Octet and text setters fill the same fields. Once the parts are
 * loaded, completing the key gives n its CRT form. The blinding pair depends on n and e, so a
 * change of either drops it.
 */
#include "laasym/larsakey.h"

LaRsaPrivateKey::~LaRsaPrivateKey() = default;

unsigned int LaRsaPrivateKey::getKeyBits() const { return laRsaModulusBits(n); }

bool LaRsaPrivateKey::isPublicPartSet() const { return n != 0u && e != 0u; }

// The factors are not asked for, since n and d are enough for the private operation without CRT.
bool LaRsaPrivateKey::isPrivatePartSet() const { return n != 0u && d != 0u; }

void LaRsaPrivateKey::complete() {
    // A key loaded without its factors or coefficient is left as it is, with n in its plain form.
    if (p == 0u || q == 0u || qinv == 0u) return;
    n.setCrt(p, q, qinv);
    // The halves of d belong to p - 1 and q - 1, so the factors are installed on n first.
    n.setCrtExponent(d);
    // An earlier pair was built on n as it stood before this change, so it is not carried over.
    blinding.discard();
}

unsigned int LaRsaPrivateKey::getPublicKeyBits() const { return getKeyBits(); }

void LaRsaPrivateKey::setVersion(const LaOctet *oct, unsigned int len) { version = LaN(oct, len, 0); }
void LaRsaPrivateKey::setVersion(const char *text) { version = LaN(text); }
void LaRsaPrivateKey::setN(const LaOctet *oct, unsigned int len) {
    // This puts a plain modulus in place of n, so complete() has to come after it to give the CRT
    // form.
    n = LaModulus(oct, len, 0, LA_RSA_MODULUS_OPTION);
    blinding.discard();
}
void LaRsaPrivateKey::setN(const char *text) {
    n = LaModulus(text, LA_RSA_MODULUS_OPTION);
    blinding.discard();
}
void LaRsaPrivateKey::setE(const LaOctet *oct, unsigned int len) {
    e = LaN(oct, len, 0);
    blinding.discard();
}
void LaRsaPrivateKey::setE(const char *text) { e = LaN(text); blinding.discard(); }
// Set d before complete(), which takes the CRT halves from it. The blinding pair does not involve
// d and stays.
void LaRsaPrivateKey::setD(const LaOctet *oct, unsigned int len) { d = LaN(oct, len, 0); }
void LaRsaPrivateKey::setD(const char *text) { d = LaN(text); }
// The factors carry the prime mark, which n as a composite must not have.
void LaRsaPrivateKey::setP(const LaOctet *oct, unsigned int len) { p = LaModulus(oct, len, 0, LA_RSA_FACTOR_OPTION); }
void LaRsaPrivateKey::setP(const char *text) { p = LaModulus(text, LA_RSA_FACTOR_OPTION); }
void LaRsaPrivateKey::setQ(const LaOctet *oct, unsigned int len) { q = LaModulus(oct, len, 0, LA_RSA_FACTOR_OPTION); }
void LaRsaPrivateKey::setQ(const char *text) { q = LaModulus(text, LA_RSA_FACTOR_OPTION); }
void LaRsaPrivateKey::setDP(const LaOctet *oct, unsigned int len) { dp = LaN(oct, len, 0); }
void LaRsaPrivateKey::setDP(const char *text) { dp = LaN(text); }
void LaRsaPrivateKey::setDQ(const LaOctet *oct, unsigned int len) { dq = LaN(oct, len, 0); }
void LaRsaPrivateKey::setDQ(const char *text) { dq = LaN(text); }
void LaRsaPrivateKey::setQInv(const LaOctet *oct, unsigned int len) { qinv = LaN(oct, len, 0); }
void LaRsaPrivateKey::setQInv(const char *text) { qinv = LaN(text); }

unsigned int LaRsaPrivateKey::getVersion(LaOctet *oct, unsigned int len) const { return version.getOctets(oct, len); }
unsigned int LaRsaPrivateKey::getN(LaOctet *oct, unsigned int len) const { return n.getOctets(oct, len); }
const LaModulus &LaRsaPrivateKey::getN() const { return n; }
unsigned int LaRsaPrivateKey::getE(LaOctet *oct, unsigned int len) const { return e.getOctets(oct, len); }
const LaN &LaRsaPrivateKey::getE() const { return e; }
unsigned int LaRsaPrivateKey::getD(LaOctet *oct, unsigned int len) const { return d.getOctets(oct, len); }
const LaN &LaRsaPrivateKey::getD() const { return d; }
unsigned int LaRsaPrivateKey::getP(LaOctet *oct, unsigned int len) const { return p.getOctets(oct, len); }
unsigned int LaRsaPrivateKey::getQ(LaOctet *oct, unsigned int len) const { return q.getOctets(oct, len); }
unsigned int LaRsaPrivateKey::getDP(LaOctet *oct, unsigned int len) const { return dp.getOctets(oct, len); }
unsigned int LaRsaPrivateKey::getDQ(LaOctet *oct, unsigned int len) const { return dq.getOctets(oct, len); }
unsigned int LaRsaPrivateKey::getQInv(LaOctet *oct, unsigned int len) const { return qinv.getOctets(oct, len); }

void LaRsaPrivateKey::takeBlinding(LaRbg &rbg, LaZn &blind, LaZn &unblind) const {
    // The bit length of n decides how long a fresh r is. The blinding member is mutable, so
    // signers that hold the key as const can still renew the pair.
    blinding.take(n, e, getKeyBits(), rbg, blind, unblind);
}

void LaRsaPrivateKey::discardBlinding() const { blinding.discard(); }
