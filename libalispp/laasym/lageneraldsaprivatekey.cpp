/*
 * Stores x and H beside a pointer to a domain that the key does not own. Call setDomain first,
 * since setH builds its element through the domain's group. x and H are set independently: nothing
 * here computes H from x or compares the two. Code that uses the private part asks
 * isPrivatePartSet before it follows the domain pointer.
 */
#include "laasym/lageneraldsaprivatekey.h"

#include "labasic/laexception.h"
#include "laasym/ladsakeycommon.h"

LaGeneralDsaPrivateKey::LaGeneralDsaPrivateKey(const LaGeneralDsaPrivateKey &other)
    : LaPrivateKey(other), domain(other.domain), x(other.x) {
    // The copy shares the domain but gets its own element, because each key deletes its h. Without
    // a domain or group no element can be created and h stays null.
    if (domain != nullptr && domain->getGroup() != nullptr) h = domain->getGroup()->createNew(other.h);
}

LaGeneralDsaPrivateKey::~LaGeneralDsaPrivateKey() {
    domain = nullptr;
    delete h;
}

// Measures the order and not the group: an order of 11 gives 4 bits even if p is far longer.
// Without a domain or an order the answer is 0, not an exception.
unsigned int LaGeneralDsaPrivateKey::getKeyBits() const {
    if (domain == nullptr || domain->getOrder() == 0u) return 0;
    return domain->getOrder().getBitLen();
}

// Answers false even after setH; H is reached through getH and get.
bool LaGeneralDsaPrivateKey::isPublicPartSet() const { return false; }

bool LaGeneralDsaPrivateKey::isPrivatePartSet() const {
    // x = 0 stands for an unset key. LaGeneralDhSecret::generateSecret relies on this test before
    // it dereferences the domain.
    return x != 0u && domain != nullptr && domain->isComplete();
}

unsigned int LaGeneralDsaPrivateKey::getPublicKeyBits() const {
    if (domain == nullptr || domain->getGroup() == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised group.",
                 "unsigned int LaGeneralDsaPrivateKey::getPublicKeyBits(void) const");
    }
    return 8 * domain->getGroup()->getOctetStringEncodingLen(h);
}

// The check precedes the assignment, so a refused domain leaves the former one in place. x and h
// are not touched; set them again if the new domain has another group.
void LaGeneralDsaPrivateKey::setDomain(const LaGeneralDsaKeyDomain *keyDomain) {
    LA_CHECK_DOMAIN_STATUS(keyDomain, "void LaGeneralDsaPrivateKey::setDomain(const LaGeneralDsaKeyDomain *keyDomain)");
    domain = keyDomain;
}

const LaGeneralDsaKeyDomain *LaGeneralDsaPrivateKey::getDomain() const { return domain; }

const LaN &LaGeneralDsaPrivateKey::getX() const { return x; }

unsigned int LaGeneralDsaPrivateKey::getX(LaOctet *oct, unsigned int len) const { return x.getOctets(oct, len, false); }

void LaGeneralDsaPrivateKey::setX(const LaN &keyX) { x = keyX; }

void LaGeneralDsaPrivateKey::setX(const LaOctet *oct, unsigned int len) { x = LaN(oct, len, 0); }

const LaGroupElem *LaGeneralDsaPrivateKey::getH() const { return h; }

// Writes the encoding of H, the public element, not x; the private number comes from getX.
unsigned int LaGeneralDsaPrivateKey::get(LaOctet *oct, unsigned int len) const {
    if (domain == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised domain.",
                 "unsigned int LaGeneralDsaPrivateKey::get(LaOctet *oct, unsigned int len) const");
    }
    if (domain->getGroup() == nullptr || h == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised group or public key.",
                 "unsigned int LaGeneralDsaPrivateKey::get(LaOctet *oct, unsigned int len) const");
    }
    return domain->getGroup()->asOctetString(h, oct, len);
}

void LaGeneralDsaPrivateKey::setH(const LaGroupElem *keyH) {
    LA_REPLACE_H(domain, h, domain->getGroup()->createNew(keyH),
                 "void LaGeneralDsaPrivateKey::setH(const LaGroupElem* keyH)");
}

void LaGeneralDsaPrivateKey::setH(const LaOctet *oct, unsigned int len) {
    LA_REPLACE_H(domain, h, domain->getGroup()->createNew(oct, len),
                 "void LaGeneralDsaPrivateKey::setH(const LaOctet *oct, unsigned int len)");
}
