/*
 * Keeps the private numbers x and y beside a borrowed pointer to the domain that supplies p, q and
 * g. The setters store x and y without comparing them with the domain or with each other, so
 * numbers and domain can be set in either order. Reads of p, q and g forward to the domain and
 * throw LaNotInitException while none is set, whereas the two bit counts answer 0.
 */
#include "laasym/lagfpprivatekey.h"

#include "labasic/laexception.h"
#include "laasym/ladsakeycommon.h"

#define LA_NEEDS_DOMAIN(function) \
    if (domain == nullptr) LA_THROW(LaNotInitException, "Uninitialised domain.", function)

// Drops the pointer without deleting the domain, which stays the caller's to free.
LaGFpPrivateKey::~LaGFpPrivateKey() { domain = nullptr; }

unsigned int LaGFpPrivateKey::getKeyBits() const {
    // The null test must come first, since the second operand dereferences the domain. A q of 0
    // counts as not set.
    if (domain == nullptr || domain->getQ() == 0u) return 0;
    return domain->getQ().getBitLen();
}

unsigned int LaGFpPrivateKey::getPublicKeyBits() const {
    if (domain == nullptr || domain->getP() == 0u) return 0;
    return domain->getP().getBitLen();
}

bool LaGFpPrivateKey::isReadyToEncrypt() const { return false; }
bool LaGFpPrivateKey::isReadyToDecrypt() const { return false; }
bool LaGFpPrivateKey::domainComplete() const { return domain != nullptr && domain->isComplete(); }
bool LaGFpPrivateKey::isPublicPartSet() const { return y != 0u && domainComplete(); }
// Zero doubles as "not set", so setting x to 0 makes this false again even with a complete domain.
bool LaGFpPrivateKey::isPrivatePartSet() const { return x != 0u && domainComplete(); }

// Stores the address, not a copy: the domain must outlive its use through this key. The check
// precedes the assignment, so if it throws, the previous domain stays.
void LaGFpPrivateKey::setDomain(const LaGFpKeyDomain *keyDomain) {
    LA_CHECK_DOMAIN_STATUS(keyDomain, "void LaGFpPrivateKey::setDomain(const LaGFpKeyDomain *keyDomain)");
    domain = keyDomain;
}

// Setting x does not compute y; a caller that needs the public part sets it separately.
void LaGFpPrivateKey::setX(const LaOctet *oct, unsigned int len) { x = LaN(oct, len, 0); }
void LaGFpPrivateKey::setX(const char *text) { x = LaN(text); }
void LaGFpPrivateKey::setX(const LaN &keyX) { x = keyX; }
void LaGFpPrivateKey::setY(const LaOctet *oct, unsigned int len) { y = LaN(oct, len, 0); }
void LaGFpPrivateKey::setY(const char *text) { y = LaN(text); }
void LaGFpPrivateKey::setY(const LaN &keyY) { y = keyY; }

const LaGFpKeyDomain *LaGFpPrivateKey::getDomain() const { return domain; }

unsigned int LaGFpPrivateKey::getX(LaOctet *oct, unsigned int len) const { return x.getOctets(oct, len, false); }
const LaN &LaGFpPrivateKey::getX() const { return x; }
unsigned int LaGFpPrivateKey::getY(LaOctet *oct, unsigned int len) const { return y.getOctets(oct, len, false); }
const LaN &LaGFpPrivateKey::getY() const { return y; }

unsigned int LaGFpPrivateKey::getP(LaOctet *dst, unsigned int len) const {
    LA_NEEDS_DOMAIN("unsigned int LaGFpPrivateKey::getP(LaOctet *dst, unsigned int len) const");
    return domain->getP(dst, len);
}

const LaMultiplicativeModulusGroup &LaGFpPrivateKey::getP() const {
    LA_NEEDS_DOMAIN("const LaMultiplicativeModulusGroup& LaGFpPrivateKey::getP(void) const");
    return domain->getP();
}

unsigned int LaGFpPrivateKey::getQ(LaOctet *dst, unsigned int len) const {
    LA_NEEDS_DOMAIN("unsigned int LaGFpPrivateKey::getQ(LaOctet *dst, unsigned int len) const");
    return domain->getQ(dst, len);
}

const LaModulus &LaGFpPrivateKey::getQ() const {
    LA_NEEDS_DOMAIN("const LaModulus& LaGFpPrivateKey::getQ(void) const");
    return domain->getQ();
}

unsigned int LaGFpPrivateKey::getG(LaOctet *dst, unsigned int len) const {
    LA_NEEDS_DOMAIN("unsigned int LaGFpPrivateKey::getG(LaOctet *dst, unsigned int len) const");
    return domain->getG(dst, len);
}

const LaN &LaGFpPrivateKey::getG(LaN &g) const {
    LA_NEEDS_DOMAIN("const LaN& LaGFpPrivateKey::getG(void) const");
    return domain->getG(g);
}
