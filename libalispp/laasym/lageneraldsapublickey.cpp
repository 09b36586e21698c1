/*
 * Stores the public element H and answers whether it suits its domain. setDomain comes first,
 * because setH creates H through the domain's group. The validity tests throw on a key without a
 * complete domain or without H, so false from them means that a check on H failed. The domain is
 * borrowed and must outlive the key's use, while H is owned.
 */
#include "laasym/lageneraldsapublickey.h"

#include <memory>

#include "labasic/laexception.h"
#include "laasym/ladsakeycommon.h"

LaGeneralDsaPublicKey::~LaGeneralDsaPublicKey() {
    domain = nullptr;
    delete h;
}

// The size of the encoded element, not of the order: a 33-octet encoding gives 264.
// LaGeneralDsaPrivateKey::getKeyBits counts the order's bits, so do not compare the two.
unsigned int LaGeneralDsaPublicKey::getKeyBits() const {
    if (domain == nullptr || domain->getGroup() == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised group.", "unsigned int LaGeneralDsaPublicKey::getKeyBits(void) const");
    }
    return 8 * domain->getGroup()->getOctetStringEncodingLen(h);
}

bool LaGeneralDsaPublicKey::isInitialised() const {
    return domain != nullptr && domain->isComplete() && h != nullptr;
}

bool LaGeneralDsaPublicKey::isPartiallyValid() const {
    if (!isInitialised()) {
        LA_THROW(LaNotInitException, "Public key is not properly initialised.",
                 "bool LaGeneralDsaPublicKey::isPartiallyValid(void) const");
    }
    // false leaves out the test H^order = 1. With p = 23 and order 11, H = 5 passes here but fails
    // isValid, because 5^11 mod 23 = 22.
    return laDsaElementChecks(*domain, h, false);
}

bool LaGeneralDsaPublicKey::isValid() const {
    if (!isInitialised()) {
        LA_THROW(LaNotInitException, "Public key is not properly initialised.",
                 "bool LaGeneralDsaPublicKey::isValid(void) const");
    }
    // true adds the exponentiation by the order, which makes this the costlier test and the one
    // that proves H lies in the subgroup.
    return laDsaElementChecks(*domain, h, true);
}

// An H already stored is kept as it is, so set it again when the new domain has another group.
void LaGeneralDsaPublicKey::setDomain(const LaGeneralDsaKeyDomain *keyDomain) {
    LA_CHECK_DOMAIN_STATUS(keyDomain, "void LaGeneralDsaPublicKey::setDomain(const LaGeneralDsaKeyDomain *keyDomain)");
    domain = keyDomain;
}

const LaGeneralDsaKeyDomain *LaGeneralDsaPublicKey::getDomain() const { return domain; }

const LaGroupElem *LaGeneralDsaPublicKey::getH() const { return h; }

unsigned int LaGeneralDsaPublicKey::get(LaOctet *oct, unsigned int len) const {
    if (domain == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised domain.",
                 "unsigned int LaGeneralDsaPublicKey::get(LaOctet *oct, unsigned int len) const");
    }
    if (domain->getGroup() == nullptr || h == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised group or public key.",
                 "unsigned int LaGeneralDsaPublicKey::get(LaOctet *oct, unsigned int len) const");
    }
    return domain->getGroup()->asOctetString(h, oct, len);
}

void LaGeneralDsaPublicKey::setH(const LaGroupElem *keyH) {
    LA_REPLACE_H(domain, h, domain->getGroup()->createNew(keyH),
                 "void LaGeneralDsaPublicKey::setH(const LaGroupElem* keyH)");
}

void LaGeneralDsaPublicKey::setH(const LaOctet *oct, unsigned int len) {
    LA_REPLACE_H(domain, h, domain->getGroup()->createNew(oct, len),
                 "void LaGeneralDsaPublicKey::setH(const LaOctet *oct, unsigned int len)");
}
