/*
 * Carries out the group operations of a prime curve on Jacobian points, from decoding through
 * arithmetic to encoding. Elements arrive as base-class pointers and are narrowed first: pointOf
 * also demands a curve with the same prime, while asPoint checks the type alone and is used for
 * overwritten targets and for comparison. Going out, a finite point is made affine with a single
 * inversion, and Z = 0 marks infinity. A point keeps the address of its curve, so the curve must
 * outlive it.
 */
#include <memory>

#include "labasic/laalloc.h"
#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laalgebra/laep/ep_encoding.h"
#include "laalgebra/laep/laep.h"

#define LA_EP_POINT_OF "const LaEpPoint &LaEp::pointOf(const LaGroupElem *g) const"

// dynamic_cast yields null for a null g as well as for another element type, so one test refuses
// both.
const LaEpPoint &LaEp::asPoint(const LaGroupElem *g) const {
    const auto *q = dynamic_cast<const LaEpPoint *>(g);
    if (q == nullptr) LA_THROW(LaArgumentRangeException, "Element of another group.", LA_EP_POINT_OF);
    return *q;
}

LaEpPoint &LaEp::asPoint(LaGroupElem *g) const {
    return const_cast<LaEpPoint &>(asPoint(static_cast<const LaGroupElem *>(g)));
}

const LaEpPoint &LaEp::pointOf(const LaGroupElem *g) const {
    const LaEpPoint &q = asPoint(g);
    // Points of this very curve skip the comparison of primes; those of a copied curve pass
    // because the primes are equal in value. The null test must come before q.curve->p is read.
    if (q.curve != this && (q.curve == nullptr || !(static_cast<const LaN &>(q.curve->p) == p)))
        LA_THROW(LaArgumentRangeException, "Element of another group.", LA_EP_POINT_OF);
    return q;
}

LaEpPoint &LaEp::pointOf(LaGroupElem *g) const {
    return const_cast<LaEpPoint &>(pointOf(static_cast<const LaGroupElem *>(g)));
}

LaGroupElem *LaEp::createNew(const LaOctet *oct, unsigned int len) const {
    if (len == 0)
        LA_THROW(LaArgumentRangeException, "Number of octets (const LaOctet *oct) must be more than 0",
                 "LaGroupElem* LaEp::createNew(const LaOctet *oct, unsigned int len) const");
    switch (laEpEncodingOf(oct, len)) {
        case LaEpEncoding::UNCOMPRESSED:
            // For n = 32 this demands 65 octets: x in octets 1 to 32, y in 33 to 64.
            if (len != 2 * n + 1)
                LA_THROW(LaArgumentRangeException, "Wrong number of (const LaOctet *oct) octets.",
                         "LaGroupElem* LaEp::createNew(const LaOctet *oct, unsigned int len) const");
            return LA_NEW_OBJECT(LaEpPoint, LaN(oct + 1, n, 0), LaN(oct + 1 + n, n, 0), this);
        case LaEpEncoding::COMPRESSED:
            if (len != n + 1)
                LA_THROW(LaArgumentRangeException, "Wrong number of (const LaOctet *oct) octets.",
                         "LaGroupElem* LaEp::createNew(const LaOctet *oct, unsigned int len) const");
            // The lowest bit of the first octet picks the root: 02 asks for an even y, 03 for an
            // odd one.
            return LA_NEW_OBJECT(LaEpPoint, LaN(oct + 1, n, 0), oct[0] & 1, this);
        case LaEpEncoding::INFINITY_POINT:
            return LA_NEW_OBJECT(LaEpPoint, this);
        default:
            LA_THROW(LaWrongSyntaxException, "Wrong encoging of Elliptic Curve point.",
                     "LaGroupElem* LaEp::createNew(const LaOctet *oct, unsigned int len) const");
    }
}

LaGroupElem *LaEp::createNew(const LaGroupElem *h) const {
    if (h == nullptr) return LA_NEW_OBJECT(LaEpPoint, this);
    return LA_NEW_OBJECT(LaEpPoint, pointOf(h));
}

void LaEp::set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const {
    // Decoding into a temporary leaves g unchanged when the encoding is refused.
    const std::unique_ptr<LaGroupElem> t(createNew(oct, len));
    set(g, t.get());
}

void LaEp::set(LaGroupElem *g, const LaGroupElem *h) const {
    // asPoint suffices because the curve and all coordinates are replaced, so g may come from
    // another curve or have none.
    LaEpPoint &target = asPoint(g);
    if (h == nullptr)
        target = LaEpPoint(this);
    else
        target = pointOf(h);
}

void LaEp::mul(LaGroupElem *g, const LaGroupElem *h) const { add(pointOf(g), pointOf(h), false); }

void LaEp::sqr(LaGroupElem *g) const { dbl(pointOf(g)); }

void LaEp::inv(LaGroupElem *g) const {
    LaEpPoint &q = pointOf(g);
    // Negating Y negates y = Y/Z^3. The neutral element stays neutral, as Z is still 0.
    q.Y = -q.Y;
}

void LaEp::div(LaGroupElem *g, const LaGroupElem *h) const { add(pointOf(g), pointOf(h), true); }

bool LaEp::isEqual(const LaGroupElem *a, const LaGroupElem *b) const {
    // Two null pointers also count as equal; a single null throws in asPoint.
    if (a == b) return true;
    // The comparison refuses a point without a curve or of another one.
    return asPoint(a) == asPoint(b);
}

bool LaEp::isElement(const LaGroupElem *g) const {
    // Putting x = X/Z^2 and y = Y/Z^3 into the curve equation and multiplying by Z^6 avoids an
    // inversion. The neutral element (1, 1, 0) passes as 1 = 1.
    const LaEpPoint &q = pointOf(g);
    // Y^2 = X^3 + a*X*Z^4 + b*Z^6
    const LaZn z2 = q.Z * q.Z;
    const LaZn z4 = z2 * z2;
    const LaZn rhs = (q.X * q.X + a * z4) * q.X + b * z4 * z2;
    return q.Y * q.Y == rhs;
}

unsigned int LaEp::getOctetStringEncodingLen(const LaGroupElem *g) const {
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Uninitialised element (const LaGroupElem *g).",
                 "unsigned int LaEp::getOctetStringEncodingLen(const LaGroupElem *g) const");
    return pointOf(g).Z == 0 ? 1 : 2 * n + 1;
}

unsigned int LaEp::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const {
    if (len == 0) return 0;
    if (g == nullptr)
        LA_THROW(LaNotInitException, "Uninitialised element (const LaGroupElem *g).",
                 "unsigned int LaEp::asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const");
    const LaEpPoint &q = pointOf(g);
    if (q.Z == 0) {
        oct[0] = 0x00;
        return 1;
    }
    const LaZn i = 1 / q.Z;
    const LaZn i2 = i * i;
    // For n = 32, len = 65 gives the uncompressed form, len = 40 the 33-octet compressed one, and
    // len = 20 returns 0.
    return laEpWriteAffine((q.X * i2).asLaN(), (q.Y * i2 * i).asLaN(), n, oct, len);
}

LaConvOS LaEp::encodeFull(const LaGroupElem *g) const {
    LaOctMem buf(2 * n + 1);
    // With room for the uncompressed form, the length is 1 for infinity and 2n + 1 otherwise; the
    // DH methods rely on this to detect the neutral point.
    const unsigned int len = asOctetString(g, buf.getBuffer(), 2 * n + 1);
    return LaConvOS(buf.getBuffer(), len);
}

LaConvOS LaEp::asDhSecret(const LaGroupElem *g) const {
    const LaConvOS full = encodeFull(g);
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point as DH secret is not allowed.",
                 "LaConvOS LaEp::asDhSecret(const LaGroupElem *g) const");
    // Skips the leading 04 and takes x alone.
    return LaConvOS(full.getData() + 1, n);
}

LaConvOS LaEp::asDhSecretFull(const LaGroupElem *g) const {
    LaConvOS full = encodeFull(g);
    if (full.getLength() == 1)
        LA_THROW(LaArgumentRangeException, "Neutral point as DH secret is not allowed.",
                 "LaConvOS LaEp::asDhSecret(const LaGroupElem *g) const");
    return full;
}

LaN LaEp::asLaN(const LaGroupElem *g) const {
    const LaEpPoint &q = pointOf(g);
    if (q.Z == 0)
        LA_THROW(LaDivByZeroException, "Converted elementi is point at infinity.",
                 "LaN LaEp::asLaN(const LaGroupElem *g) const");
    // Only x is returned, so a point and its inverse give the same number.
    return (q.X / (q.Z * q.Z)).asLaN();
}
