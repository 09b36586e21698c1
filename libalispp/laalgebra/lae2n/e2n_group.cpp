// Encoding, decoding and conversions of binary-curve points.

#include <memory>

#include "labasic/laalloc.h"
#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laalgebra/lae2n/lae2n.h"

#define LA_E2N_CREATE_NEW "LaGroupElem* LaE2n::createNew(const LaOctet *oct, unsigned int len) const"
#define LA_E2N_AS_OCTET_STRING \
    "unsigned int LaE2n::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const"
#define LA_E2N_DH_SECRET "LaConvOS LaEp::asDhSecret(const LaGroupElem *g) const"

#define LA_E2N_POINT_OF "const LaE2nPoint &LaE2n::pointOf(const LaGroupElem *g) const"

// The cast gives null both for a null g and for another kind of element, so one test covers both.
// The curve is not compared, because the caller replaces it along with the coordinates.
LaE2nPoint &LaE2n::asPoint(LaGroupElem *g) const {
    auto *p = dynamic_cast<LaE2nPoint *>(g);
    if (p == nullptr) LA_THROW(LaArgumentRangeException, "Element of another group.", LA_E2N_POINT_OF);
    return *p;
}

// The pointer comparison comes first, so the fields are compared only for a point of a different
// curve object.
const LaE2nPoint &LaE2n::pointOf(const LaGroupElem *g) const {
    const auto *p = dynamic_cast<const LaE2nPoint *>(g);
    if (p == nullptr || (p->curve != this && (p->curve == nullptr || !(p->curve->field == field))))
        LA_THROW(LaArgumentRangeException, "Element of another group.", LA_E2N_POINT_OF);
    return *p;
}

// Casting const away is sound here because g came in as a non-const pointer.
LaE2nPoint &LaE2n::pointOf(LaGroupElem *g) const {
    return const_cast<LaE2nPoint &>(pointOf(static_cast<const LaGroupElem *>(g)));
}

// Decoding goes into a temporary, so g keeps its value when the encoding is rejected.
void LaE2n::set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const {
    const std::unique_ptr<LaGroupElem> t(createNew(oct, len));
    set(g, t.get());
}

void LaE2n::set(LaGroupElem *g, const LaGroupElem *h) const {
    LaE2nPoint &p = asPoint(g);
    if (h == nullptr) {
        // The elements must refer to this curve's field before makeNeutral stores zeros in them.
        p.bind(this);
        p.makeNeutral();
    } else {
        // The assignment also binds g to the curve of h, which may be another object over the same
        // field.
        p = pointOf(h);
    }
}

// A null h yields the neutral point; otherwise the copy constructor carries over the opaque
// attribute as well.
LaGroupElem *LaE2n::createNew(const LaGroupElem *h) const {
    if (h == nullptr) return LA_NEW_OBJECT(LaE2nPoint, this);
    return LA_NEW_OBJECT(LaE2nPoint, pointOf(h));
}

// With m = 163 and so n = 21, the accepted lengths are 43 octets uncompressed, 22 compressed and 1
// for infinity. The coordinates are taken as given, without a test of the curve equation in the
// uncompressed case.
LaGroupElem *LaE2n::createNew(const LaOctet *oct, unsigned int len) const {
    if (len == 0)
        LA_THROW(LaArgumentRangeException, "Length of input buffer (const LaOctet *oct) must be more than 0.",
                 LA_E2N_CREATE_NEW);
    // The new point starts out neutral, so a lone 00 octet needs no branch of its own. The smart
    // pointer frees the point when a check below throws.
    std::unique_ptr<LaE2nPoint> p(LA_NEW_OBJECT(LaE2nPoint, this));
    // This bit has to be tested before 02: a first octet of 06 has both set and is read as
    // uncompressed.
    if (oct[0] & 0x04) {
        if (len != 2 * n + 1)
            LA_THROW(LaArgumentRangeException, "Wrong size of input buffer (const LaOctet *oct).", LA_E2N_CREATE_NEW);
        p->x.set(oct + 1, n);
        p->y.set(oct + 1 + n, n);
        p->atInfinity = false;
    } else if (oct[0] & 0x02) {
        if (len != n + 1)
            LA_THROW(LaArgumentRangeException, "Wrong size of input buffer (const LaOctet *oct).", LA_E2N_CREATE_NEW);
        p->x.set(oct + 1, n);
        p->atInfinity = false;
        if (!decompress(*p, oct[0] & 1))
            LA_THROW(LaLibNotImplementedException, "Point is not on the Elliptic Curve.", LA_E2N_CREATE_NEW);
    } else if (len != 1 || oct[0] != 0) {
        LA_THROW(LaWrongSyntaxException, "Wrong syntax of Elliptic Curve point.", LA_E2N_CREATE_NEW);
    }
    return p.release();
}

bool LaE2n::decompress(LaE2nPoint &p, unsigned int yBit) const {
    // The division by x below, which tells the two roots apart, needs a nonzero x.
    if (p.x == 0) return false;
    // y^2 + x*y + c = 0 with c = (x + a)*x^2 + b.
    LaGF2n c(p.x);
    // Horner steps: ((x + a)*x)*x + b = x^3 + a*x^2 + b. In characteristic 2 adding c is the same
    // as subtracting it.
    c += a;
    c *= p.x;
    c *= p.x;
    c += b;
    LaGF2n other(&field);
    try {
        if (solve(p.x, c, p.y, other) == 0) return false;
        LaGF2n z(p.y);
        z /= p.x;
        // The roots are y and y + x, so their quotients by x are z and z + 1. These differ just in
        // the lowest bit, and one of the two roots always matches yBit.
        if ((z.getWords()[0] & 1) != yBit) p.y.set(other);
    } catch (const LaInvException &) {
        return false;  // an unreduced x equal to f: zero in the field
    }
    return true;
}

// Null is tested here first so that it raises LaNotInitException instead of the
// LaArgumentRangeException of pointOf.
unsigned int LaE2n::getOctetStringEncodingLen(const LaGroupElem *g) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).",
                 "unsigned int LaE2n::getOctetStringEncodingLen(const LaGroupElem *g) const");
    return pointOf(g).atInfinity ? 1 : 2 * n + 1;
}

unsigned int LaE2n::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Not initialised element (const LaGroupElem *g).", LA_E2N_AS_OCTET_STRING);
    const LaE2nPoint &p = pointOf(g);
    if (p.atInfinity) {
        if (len == 0)
            LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *oct).", LA_E2N_AS_OCTET_STRING);
        oct[0] = 0x00;
        return 1;
    }
    // The length is checked before the first write, so a short buffer stays untouched.
    if (len < 2 * n + 1)
        LA_THROW(LaArgumentRangeException, "Too small output buffer (LaOctet *oct).", LA_E2N_AS_OCTET_STRING);
    oct[0] = 0x04;
    p.x.asOctetString(oct + 1, n);
    p.y.asOctetString(oct + 1 + n, n);
    return 2 * n + 1;
}

// The buffer is sized for the longer form; the returned length cuts it to one octet for the
// neutral point.
LaConvOS LaE2n::encodeFull(const LaGroupElem *g) const {
    LaOctMem buffer(2 * n + 1);
    const unsigned int len = asOctetString(g, buffer.getBuffer(), 2 * n + 1);
    return LaConvOS(buffer.getBuffer(), len);
}

LaConvOS LaE2n::asDhSecret(const LaGroupElem *g) const {
    const LaConvOS full = encodeFull(g);
    // A length of 1 marks the neutral point, as a finite one takes 2n + 1 octets.
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point as DH secret is not allowed.", LA_E2N_DH_SECRET);
    // Skips the leading 04 and keeps the n octets of x.
    return LaConvOS(full.getData() + 1, n);
}

LaConvOS LaE2n::asDhSecretFull(const LaGroupElem *g) const {
    LaConvOS full = encodeFull(g);
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point as DH secret is not allowed.", LA_E2N_DH_SECRET);
    return full;
}

// Reads the words of x as an integer. y plays no part, so a point and its inverse, which share x,
// give the same number.
LaN LaE2n::asLaN(const LaGroupElem *g) const {
    const LaE2nPoint &p = pointOf(g);
    if (p.atInfinity)
        LA_THROW(LaDivByZeroException, "Converted element is point at infinity.",
                 "LaN LaE2n::asLaN(const LaGroupElem *g) const");
    return LaN(p.x.getWords(), p.x.getWordLen());
}
