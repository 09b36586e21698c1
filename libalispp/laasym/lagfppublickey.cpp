/*
 * Holds the public number y and a borrowed domain pointer, and checks y against that domain's p, q
 * and g. Setting y performs no range check; a caller finds out whether the number is acceptable by
 * setting both parts and then calling isValid. The parameter getters forward to the domain and
 * throw LaNotInitException without one. A second, domainless key type carries just a bare number.
 */
#include "laasym/lagfppublickey.h"

#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laasym/ladsakeycommon.h"

#define LA_NEEDS_DOMAIN(reason, function) \
    if (domain == nullptr) LA_THROW(LaNotInitException, reason, function)

LaGFpPublicKey::~LaGFpPublicKey() { domain = nullptr; }

// Counts the bits of p, unlike the private key's getKeyBits, which counts those of q.
unsigned int LaGFpPublicKey::getKeyBits() const {
    if (domain == nullptr || domain->getP() == 0u) return 0;
    return domain->getP().getBitLen();
}

bool LaGFpPublicKey::isInitialised() const { return y != 0u && domain != nullptr && domain->isComplete(); }

// A missing y or an incomplete domain throws instead of returning false, so callers that may hold
// a half-set key should ask isInitialised first.
bool LaGFpPublicKey::isValid() const {
    if (!isInitialised()) {
        LA_THROW(LaNotInitException, "Public key is not properly initialised.", "bool LaGFpPublicKey::isValid(void) const");
    }
    const LaMultiplicativeModulusGroup &p = domain->getP();
    LaN g;
    // Rejects 0, 1, everything from p upwards, and g itself, which is the public value for x = 1.
    // The value p - 1 passes here, as y + 1 equals p, and is left to the power test.
    if (y < 2u || y + 1u > p || y == domain->getG(g)) return false;
    // Tests membership of the subgroup of order q. With p = 23, q = 11, g = 2: y = 4 gives 4^11
    // mod 23 = 1 and is accepted, y = 22 gives 22 and is refused. The parentheses are needed
    // because == binds tighter than ^.
    return (LaZn(y, &p) ^ static_cast<const LaN &>(domain->getQ())) == 1;
}

void LaGFpPublicKey::setDomain(const LaGFpKeyDomain *keyDomain) {
    LA_CHECK_DOMAIN_STATUS(keyDomain, "void LaGFpPublicKey::setDomain(const LaGFpKeyDomain *keyDomain)");
    domain = keyDomain;
}

void LaGFpPublicKey::setY(const LaOctet *oct, unsigned int len) { y = LaN(oct, len, 0); }
void LaGFpPublicKey::setY(const char *text) { y = LaN(text); }
void LaGFpPublicKey::setY(const LaN &keyY) { y = keyY; }

const LaGFpKeyDomain *LaGFpPublicKey::getDomain() const { return domain; }

unsigned int LaGFpPublicKey::getY(LaOctet *oct, unsigned int len) const { return y.getOctets(oct, len, false); }
const LaN &LaGFpPublicKey::getY() const { return y; }

unsigned int LaGFpPublicKey::getP(LaOctet *dst, unsigned int len) const {
    LA_NEEDS_DOMAIN("Uninitialised domain.", "unsigned int LaGFpPublicKey::getP(LaOctet *dst, unsigned int len) const");
    return domain->getP(dst, len);
}

const LaMultiplicativeModulusGroup &LaGFpPublicKey::getP() const {
    LA_NEEDS_DOMAIN("Uninitialised domain.", "const LaMultiplicativeModulusGroup& LaGFpPublicKey::getP(void) const");
    return domain->getP();
}

unsigned int LaGFpPublicKey::getQ(LaOctet *dst, unsigned int len) const {
    LA_NEEDS_DOMAIN("Uninitialised domain.", "const LaN& LaGFpPublicKey::getQ(LaOctet *dst, unsigned int len) const");
    return domain->getQ(dst, len);
}

const LaModulus &LaGFpPublicKey::getQ() const {
    LA_NEEDS_DOMAIN("LA-ACCESS: Uninitialised domain.", "const LaModulus& LaGFpPublicKey::getQ(void) const");
    return domain->getQ();
}

unsigned int LaGFpPublicKey::getG(LaOctet *dst, unsigned int len) const {
    LA_NEEDS_DOMAIN("Uninitialised domain.", "unsigned int LaGFpPublicKey::getG(LaOctet *dst, unsigned int len) const");
    return domain->getG(dst, len);
}

const LaN &LaGFpPublicKey::getG(LaN &g) const {
    LA_NEEDS_DOMAIN("Uninitialised domain.", "unsigned int LaGFpPublicKey::getG(void) const");
    return domain->getG(g);
}

LaDhGFpPublicKey_CTLSV1::~LaDhGFpPublicKey_CTLSV1() = default;

unsigned int LaDhGFpPublicKey_CTLSV1::getKeyBits() const { return value == 0u ? 0 : value.getBitLen(); }
// This answer and isValid are constants that do not look at the number; only getKeyBits reflects
// it, with 0 while it is zero.
bool LaDhGFpPublicKey_CTLSV1::isInitialised() const { return false; }
bool LaDhGFpPublicKey_CTLSV1::isValid() const { return true; }
