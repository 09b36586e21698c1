#include "laalgebra/lanumbers/lamultiplicativemodulusgroup.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"

namespace {

LaZn *zn(LaGroupElem *g) { return static_cast<LaZn *>(g); }
const LaZn *zn(const LaGroupElem *g) { return static_cast<const LaZn *>(g); }

}  // namespace

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup(const LaN &n, int option) : LaModulus(n, option) {}

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup(const LaWordMem &w, int option) : LaModulus(w, option) {}

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup(const char *text, int option) : LaModulus(text, option) {}

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup() = default;

LaMultiplicativeModulusGroup::~LaMultiplicativeModulusGroup() = default;

void LaMultiplicativeModulusGroup::set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const {
    *zn(g) = LaZn(LaWordMem(oct, len), this);
}

void LaMultiplicativeModulusGroup::set(LaGroupElem *g, const LaGroupElem *h) const {
    if (h == nullptr)
        *zn(g) = LaZn(1, this);
    else
        *zn(g) = *zn(h);
}

LaGroupElem *LaMultiplicativeModulusGroup::createNew(const LaOctet *oct, unsigned int len) const {
    return LA_NEW_OBJECT(LaZn, LaWordMem(oct, len), this);
}

LaGroupElem *LaMultiplicativeModulusGroup::createNew(const LaGroupElem *h) const {
    if (h == nullptr) return LA_NEW_OBJECT(LaZn, 1, this);
    return LA_NEW_OBJECT(LaZn, *zn(h));
}

void LaMultiplicativeModulusGroup::mul(LaGroupElem *g, const LaGroupElem *h) const { *zn(g) *= *zn(h); }

void LaMultiplicativeModulusGroup::sqr(LaGroupElem *g) const { *zn(g) *= *zn(g); }

void LaMultiplicativeModulusGroup::inv(LaGroupElem *g) const { *zn(g) = 1 / *zn(g); }

void LaMultiplicativeModulusGroup::div(LaGroupElem *g, const LaGroupElem *h) const { *zn(g) /= *zn(h); }

bool LaMultiplicativeModulusGroup::isEqual(const LaGroupElem *a, const LaGroupElem *b) const {
    return a == b || *zn(a) == *zn(b);
}

bool LaMultiplicativeModulusGroup::isElement(const LaGroupElem *a) const { return *zn(a) != 0; }

unsigned int LaMultiplicativeModulusGroup::getOctetStringEncodingLen(const LaGroupElem *g) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaMultiplicativeModulusGroup::getOctetStringEncodingLen(const LaGroupElem *g) const");
    return zn(g)->asLaN().getOctetLen();
}

unsigned int LaMultiplicativeModulusGroup::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaMultiplicativeModulusGroup::asOctetString(const LaGroupElem *g, LaOctet *oct, "
                 "unsigned int len) const");
    return zn(g)->asLaN().getOctets(oct, len);
}

LaConvOS LaMultiplicativeModulusGroup::asDhSecret(const LaGroupElem *g) const {
    const unsigned int octets = getOctetLen();
    LaOctMem secret(octets);
    zn(g)->asLaN().getOctets(secret.getBuffer(), octets, true);
    return LaConvOS(secret.getBuffer(), octets);
}

LaConvOS LaMultiplicativeModulusGroup::asDhSecretFull(const LaGroupElem *g) const { return asDhSecret(g); }

LaN LaMultiplicativeModulusGroup::asLaN(const LaGroupElem *g) const { return zn(g)->asLaN(); }
