#pragma once

// A finite group written multiplicatively. A group owns no elements: every
// create... operation returns a new heap element that the caller owns and
// deletes through its virtual destructor, and the group must outlive its
// elements. Operations write only their target element (and the scratch
// storage it carries); sources are only read. "The same object" below means
// pointer identity.
//
// The base class implements the three-operand and create... operations and
// exponentiation generically on the abstract in-place operations. A subclass
// that overrides one overload of a name (mul, inv, div, exp, set, createNew,
// createExp) hides the others in its own scope; add `using LaGroup::mul;`
// and so on where they are called through the subclass type.

#include "labasic/laconv/laconv.h"
#include "labasic/latypes.h"
#include "laalgebra/laabstractalgebra/lagroupelem.h"
#include "laalgebra/lanumbers/lan.h"

class LaGroup {
public:
    LaGroup() noexcept = default;
    virtual ~LaGroup();

    // g := the element encoded in oct.
    virtual void set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const = 0;
    // g := h; a null h sets g to the neutral element.
    virtual void set(LaGroupElem *g, const LaGroupElem *h) const = 0;
    // r := a*b. r must not be b unless a is b too (r is overwritten with a first).
    virtual void mul(LaGroupElem *r, const LaGroupElem *a, const LaGroupElem *b) const;
    // r := a^-1.
    virtual void inv(LaGroupElem *r, const LaGroupElem *a) const;
    // r := a*b^-1 (the neutral element when a is b); aliasing as for mul.
    virtual void div(LaGroupElem *r, const LaGroupElem *a, const LaGroupElem *b) const;
    // r := a^k, fixed window, most significant window first; r may be a.
    virtual void exp(LaGroupElem *r, const LaN &k, const LaGroupElem *a) const;
    // r := a^e, right-to-left square-and-multiply; r may be a.
    virtual void exp(LaGroupElem *r, unsigned int e, const LaGroupElem *a) const;
    // r := a1^k1 * a2^k2; r may be a1 or a2.
    virtual void multiExp(LaGroupElem *r, const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                          const LaGroupElem *a2) const;
    // New element decoded from oct.
    virtual LaGroupElem *createNew(const LaOctet *oct, unsigned int len) const = 0;
    // New copy of h; a null h gives a new neutral element.
    virtual LaGroupElem *createNew(const LaGroupElem *h) const = 0;
    virtual LaGroupElem *createMul(const LaGroupElem *a, const LaGroupElem *b) const;
    virtual LaGroupElem *createInv(const LaGroupElem *a) const;
    virtual LaGroupElem *createDiv(const LaGroupElem *a, const LaGroupElem *b) const;
    virtual LaGroupElem *createExp(const LaN &k, const LaGroupElem *a) const;
    virtual LaGroupElem *createExp(unsigned int e, const LaGroupElem *a) const;
    virtual LaGroupElem *createMultiExp(const LaN &k1, const LaGroupElem *a1, const LaN &k2,
                                        const LaGroupElem *a2) const;
    // In place: g := g*h, g^2, g^-1, g*h^-1.
    virtual void mul(LaGroupElem *g, const LaGroupElem *h) const = 0;
    virtual void sqr(LaGroupElem *g) const = 0;
    virtual void inv(LaGroupElem *g) const = 0;
    virtual void div(LaGroupElem *g, const LaGroupElem *h) const = 0;
    // True at once when a and b are the same object.
    virtual bool isEqual(const LaGroupElem *a, const LaGroupElem *b) const = 0;
    // a is a valid member of the group.
    virtual bool isElement(const LaGroupElem *a) const = 0;
    // Length of the encoding asOctetString writes for g.
    virtual unsigned int getOctetStringEncodingLen(const LaGroupElem *g) const = 0;
    // Writes the encoding of g into oct and returns its length.
    virtual unsigned int asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const = 0;
    // The Diffie-Hellman shared-secret value of g (the x-coordinate for curves).
    virtual LaConvOS asDhSecret(const LaGroupElem *g) const = 0;
    // Secret material from the whole element (uncompressed encoding for curves).
    virtual LaConvOS asDhSecretFull(const LaGroupElem *g) const = 0;
    // g as a natural number (the x-coordinate for curves).
    virtual LaN asLaN(const LaGroupElem *g) const = 0;
    // asLaN(g) mod n == r (the check of a DSA value r); exceptions as asLaN's.
    // Curves may answer without converting g (false for the neutral point).
    virtual bool asLaNModEquals(const LaGroupElem *g, const LaN &r, const LaN &n) const;
};
