/*
 * Keeps the parameters of a DSA-type domain together with a cached verdict on them. Setters put
 * domainStatus back to UNCHECKED, and validate moves it to VALID or INVALID, where it stays until
 * the next setter call. Set the group before the generator, because the group creates the
 * generator element. Keys look at this status when they are given a domain, so validate has to run
 * after the last setter and before setDomain of a key.
 */
#include "laasym/lageneraldsakeydomain.h"

#include <memory>

#include "labasic/laexception.h"

// Members of a derived class are already destroyed here. A class that embeds its group must
// therefore delete the generator in its own destructor and null the pointer, which makes the
// delete below do nothing.
LaGeneralDsaKeyDomain::~LaGeneralDsaKeyDomain() {
    group = nullptr;
    delete generator;
}

bool LaGeneralDsaKeyDomain::isComplete() const { return group != nullptr && generator != nullptr && order != 0u; }

int LaGeneralDsaKeyDomain::getType() const { return LA_DOMAIN_GENERAL_DSA; }

bool LaGeneralDsaKeyDomain::validate() {
    if (domainStatus == VALID) return true;
    if (domainStatus == INVALID) return false;
    // isComplete is virtual, so a derived class can ask for more. It must come first: it rules out
    // an order of 0, by which the remainder could not be taken. A group order of 0 passes, since 0
    // % order is 0.
    if (!isComplete() || groupOrder % order != 0u) {
        domainStatus = INVALID;
        return false;
    }
    // A null element pointer yields the neutral element, which the tests below use as 1.
    const std::unique_ptr<LaGroupElem> e(group->createNew(static_cast<const LaGroupElem *>(nullptr)));
    const std::unique_ptr<LaGroupElem> t(group->createExp(order, generator));
    // G = 1 would satisfy G^order = 1 for any order, hence the separate inequality test. With p =
    // 23, group order 22 and order 11, G = 2 passes because 2^11 = 2048 = 89 * 23 + 1, while G = 5
    // fails because 5^11 mod 23 = 22.
    const bool ok = group->isElement(generator) && !group->isEqual(generator, e.get()) && group->isEqual(t.get(), e.get());
    domainStatus = ok ? VALID : INVALID;
    return ok;
}

// Stores the pointer only. A generator already set still stems from the former group, so call
// setGen again after changing the group.
void LaGeneralDsaKeyDomain::setGroup(LaGroup *g) {
    domainStatus = UNCHECKED;
    group = g;
}

template <class Make>
void LaGeneralDsaKeyDomain::replaceGen(Make make) {
    if (group == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised group.",
                 "void LaGeneralDsaKeyDomain::setGen(LaOctet *oct, unsigned int len)");
    }
    domainStatus = UNCHECKED;
    delete generator;
    // Nulled before make() runs: if make() throws, the destructor must not delete the old element
    // a second time, and isComplete then reports the domain as incomplete.
    generator = nullptr;
    generator = make();
    generator->precompute();
}

void LaGeneralDsaKeyDomain::setGen(const LaOctet *oct, unsigned int len) {
    replaceGen([&] { return group->createNew(oct, len); });
}

void LaGeneralDsaKeyDomain::setGen(const LaGroupElem *g) {
    replaceGen([&] { return group->createNew(g); });
}

void LaGeneralDsaKeyDomain::setGroupOrder(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    groupOrder = LaModulus(oct, len, 0, LA_MODULUS_MONTGOMERY);
}

void LaGeneralDsaKeyDomain::setGroupOrder(const LaModulus &n) {
    domainStatus = UNCHECKED;
    groupOrder = n;
}

void LaGeneralDsaKeyDomain::setOrder(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    order = LaModulus(oct, len, 0, LA_MODULUS_MONTGOMERY);
}

void LaGeneralDsaKeyDomain::setOrder(const LaModulus &n) {
    domainStatus = UNCHECKED;
    order = n;
}

void LaGeneralDsaKeyDomain::setCofactor(const LaOctet *oct, unsigned int len) {
    domainStatus = UNCHECKED;
    cofactor = LaN(oct, len, 0);
}

void LaGeneralDsaKeyDomain::setCofactor(const LaN &h) {
    domainStatus = UNCHECKED;
    cofactor = h;
}

// Null until setGroup is called; the keys test for that before they encode or create elements.
const LaGroup *LaGeneralDsaKeyDomain::getGroup() const { return group; }

unsigned int LaGeneralDsaKeyDomain::getGen(LaOctet *oct, unsigned int len) const {
    if (group == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised group.",
                 "unsigned int LaGeneralDsaKeyDomain::getGen(LaOctet *oct, unsigned int len) const");
    }
    if (generator == nullptr) {
        LA_THROW(LaNotInitException, "Uninitialised generator.",
                 "unsigned int LaGeneralDsaKeyDomain::getGen(LaOctet *oct, unsigned int len) const");
    }
    return group->asOctetString(generator, oct, len);
}

const LaGroupElem *LaGeneralDsaKeyDomain::getGen() const { return generator; }

unsigned int LaGeneralDsaKeyDomain::getGroupOrder(LaOctet *oct, unsigned int len) const {
    return groupOrder.getOctets(oct, len, false);
}

const LaModulus &LaGeneralDsaKeyDomain::getGroupOrder() const { return groupOrder; }

unsigned int LaGeneralDsaKeyDomain::getOrder(LaOctet *oct, unsigned int len) const {
    return order.getOctets(oct, len, false);
}

const LaModulus &LaGeneralDsaKeyDomain::getOrder() const { return order; }

unsigned int LaGeneralDsaKeyDomain::getCofactor(LaOctet *oct, unsigned int len) const {
    return cofactor.getOctets(oct, len, false);
}

const LaN &LaGeneralDsaKeyDomain::getCofactor() const { return cofactor; }
