/*
 * Carries out group operations on abstract element pointers by turning them into LaZn residues and
 * applying the residue operators. Operands pass through residueOf(), which checks their type and
 * modulus, while targets that are overwritten whole pass through asResidue(), which checks the
 * type alone. The group object is itself the modulus, so the elements it decodes are bound to this
 * and must not outlive it. Encodings first convert the residue to a plain number.
 */
#include "laalgebra/lanumbers/lamultiplicativemodulusgroup.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"

#define LA_MMG_RESIDUE_OF "const LaZn &residueOf(const LaMultiplicativeModulusGroup &group, const LaGroupElem *g)"

namespace {

// g as a residue modulo the group's modulus (bound to this group or to
// another modulus of the same value); LaArgumentRangeException for null,
// another kind of element or a residue modulo another number.
const LaZn &residueOf(const LaMultiplicativeModulusGroup &group, const LaGroupElem *g) {
    // A null g also comes out of the cast as null, so it meets the same exception as a foreign
    // type.
    const auto *z = dynamic_cast<const LaZn *>(g);
    const LaModulus &n = group;
    // The pointer comparison settles the usual case without reading digits. Otherwise the values
    // decide: in a group modulo 23, a residue bound to another modulus object of value 23 passes
    // and one modulo 29 throws, as does a residue with no modulus.
    if (z == nullptr || (z->getModulus() != &n && (z->getModulus() == nullptr ||
                                                    !(static_cast<const LaN &>(*z->getModulus()) == n))))
        LA_THROW(LaArgumentRangeException, "Element of another group.", LA_MMG_RESIDUE_OF);
    return *z;
}

LaZn &residueOf(const LaMultiplicativeModulusGroup &group, LaGroupElem *g) {
    // The cast removes just the const added for the call; g arrived as a pointer to a non-const
    // element.
    return const_cast<LaZn &>(residueOf(group, static_cast<const LaGroupElem *>(g)));
}

// g as a residue modulo any number, for a target that is overwritten whole.
LaZn &asResidue(LaGroupElem *g) {
    // The old modulus is not compared, so an element of a different group can be reused as a
    // target.
    auto *z = dynamic_cast<LaZn *>(g);
    if (z == nullptr) LA_THROW(LaArgumentRangeException, "Element of another group.", LA_MMG_RESIDUE_OF);
    return *z;
}

}  // namespace

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup(const LaN &n, int option) : LaModulus(n, option) {}

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup(const LaWordMem &w, int option) : LaModulus(w, option) {}

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup(const char *text, int option) : LaModulus(text, option) {}

LaMultiplicativeModulusGroup::LaMultiplicativeModulusGroup() = default;

LaMultiplicativeModulusGroup::~LaMultiplicativeModulusGroup() = default;

void LaMultiplicativeModulusGroup::set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const {
    asResidue(g) = LaZn(LaWordMem(oct, len), this);
}

// A null h stands for the neutral element and stores 1; any other h must belong to this group.
void LaMultiplicativeModulusGroup::set(LaGroupElem *g, const LaGroupElem *h) const {
    LaZn &target = asResidue(g);
    if (h == nullptr)
        target = LaZn(1, this);
    else
        target = residueOf(*this, h);
}

// The element is allocated on the heap and handed over as a raw pointer, so releasing it falls to
// the caller.
LaGroupElem *LaMultiplicativeModulusGroup::createNew(const LaOctet *oct, unsigned int len) const {
    return LA_NEW_OBJECT(LaZn, LaWordMem(oct, len), this);
}

LaGroupElem *LaMultiplicativeModulusGroup::createNew(const LaGroupElem *h) const {
    if (h == nullptr) return LA_NEW_OBJECT(LaZn, 1, this);
    return LA_NEW_OBJECT(LaZn, residueOf(*this, h));
}

void LaMultiplicativeModulusGroup::mul(LaGroupElem *g, const LaGroupElem *h) const {
    residueOf(*this, g) *= residueOf(*this, h);
}

void LaMultiplicativeModulusGroup::sqr(LaGroupElem *g) const {
    LaZn &z = residueOf(*this, g);
    // Target and factor are the same object, so the residue product has to tolerate that overlap.
    z *= z;
}

void LaMultiplicativeModulusGroup::inv(LaGroupElem *g) const {
    LaZn &z = residueOf(*this, g);
    // Modulo 7, for example, 3 becomes 5, since 3 * 5 = 15 = 2 * 7 + 1.
    z = 1 / z;
}

void LaMultiplicativeModulusGroup::div(LaGroupElem *g, const LaGroupElem *h) const {
    residueOf(*this, g) /= residueOf(*this, h);
}

bool LaMultiplicativeModulusGroup::isEqual(const LaGroupElem *a, const LaGroupElem *b) const {
    // Identical pointers are equal without any check, two nulls included; a null beside a real
    // element throws.
    return a == b || residueOf(*this, a) == residueOf(*this, b);
}

// A null or foreign element raises the exception instead of yielding false.
bool LaMultiplicativeModulusGroup::isElement(const LaGroupElem *a) const { return residueOf(*this, a) != 0; }

unsigned int LaMultiplicativeModulusGroup::getOctetStringEncodingLen(const LaGroupElem *g) const {
    // Tested ahead of residueOf() so that null is reported as not initialised, not as an element
    // of another group.
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaMultiplicativeModulusGroup::getOctetStringEncodingLen(const LaGroupElem *g) const");
    return residueOf(*this, g).asLaN().getOctetLen();
}

unsigned int LaMultiplicativeModulusGroup::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaMultiplicativeModulusGroup::asOctetString(const LaGroupElem *g, LaOctet *oct, "
                 "unsigned int len) const");
    // The length follows the value, not the modulus: residue 0x1234 takes two octets however long
    // n is. A buffer that is too small yields 0 and stays unwritten.
    return residueOf(*this, g).asLaN().getOctets(oct, len);
}

LaConvOS LaMultiplicativeModulusGroup::asDhSecret(const LaGroupElem *g) const {
    // This is the length of the modulus, the group itself. A residue is below n and fits, so the
    // count returned by getOctets() needs no check. With a 256-octet n, residue 5 becomes 255 zero
    // octets followed by 0x05.
    const unsigned int octets = getOctetLen();
    LaOctMem secret(octets);
    residueOf(*this, g).asLaN().getOctets(secret.getBuffer(), octets, true);
    return LaConvOS(secret.getBuffer(), octets);
}

// asDhSecret() already pads to the full width, so both calls give the same octets.
LaConvOS LaMultiplicativeModulusGroup::asDhSecretFull(const LaGroupElem *g) const { return asDhSecret(g); }

LaN LaMultiplicativeModulusGroup::asLaN(const LaGroupElem *g) const { return residueOf(*this, g).asLaN(); }
