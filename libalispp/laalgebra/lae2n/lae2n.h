#pragma once

// The group of points of a non-supersingular curve y^2 + x*y = x^3 + a*x^2 + b
// over GF(2^m), written multiplicatively: multiplication is point addition,
// squaring doubling, exponentiation scalar multiplication (the generic
// window methods of the base classes), the neutral element the point at
// infinity. Points are affine; every addition or doubling spends one field
// division. Decoding does not check that a point lies on the curve; callers
// validate with isElement.

#include "labasic/laconv/laconv.h"
#include "labasic/latypes.h"
#include "laalgebra/laabstractalgebra/laabeliangroup.h"
#include "laalgebra/lagf2n/lagf2n.h"
#include "laalgebra/lagf2n/lagf2nfield.h"
#include "laalgebra/lanumbers/lan.h"

class LaE2nPoint;

class LaE2n : public LaAbelianGroup {
public:
    // Empty curve: no field, no coefficients.
    LaE2n() = default;
    // a, b and the field polynomial f as big-endian octets.
    LaE2n(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen, const LaOctet *fOct,
          unsigned int fLen);
    // Copies hold their own field; a and b refer to it.
    LaE2n(const LaE2n &c);
    LaE2n &operator=(const LaE2n &c);
    ~LaE2n() override;

    using LaAbelianGroup::createNew;
    using LaAbelianGroup::div;
    using LaAbelianGroup::inv;
    using LaAbelianGroup::mul;
    using LaAbelianGroup::set;

    void set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const override;
    void set(LaGroupElem *g, const LaGroupElem *h) const override;
    // Encodings: 00 (infinity), 04 x y (uncompressed; any first octet with
    // bit 04, so hybrid encodings read as uncompressed), 02 or 03 x (compressed).
    LaGroupElem *createNew(const LaOctet *oct, unsigned int len) const override;
    LaGroupElem *createNew(const LaGroupElem *h) const override;
    void mul(LaGroupElem *g, const LaGroupElem *h) const override;
    void sqr(LaGroupElem *g) const override;
    void inv(LaGroupElem *g) const override;
    void div(LaGroupElem *g, const LaGroupElem *h) const override;
    bool isEqual(const LaGroupElem *a, const LaGroupElem *b) const override;
    bool isElement(const LaGroupElem *a) const override;
    unsigned int getOctetStringEncodingLen(const LaGroupElem *g) const override;
    // 00 for the neutral point, else 04 x y (2n + 1 octets, n = ceil(m/8)).
    unsigned int asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const override;
    LaConvOS asDhSecret(const LaGroupElem *g) const override;
    LaConvOS asDhSecretFull(const LaGroupElem *g) const override;
    LaN asLaN(const LaGroupElem *g) const override;

private:
    friend class LaE2nPoint;

    // g as a point over this curve's field (of this curve or of another over
    // the same field); LaArgumentRangeException for null, another kind of
    // element or a point over another field, before anything of it is read.
    const LaE2nPoint &pointOf(const LaGroupElem *g) const;
    LaE2nPoint &pointOf(LaGroupElem *g) const;
    // g as a point of any LaE2n, for a target that is overwritten whole.
    LaE2nPoint &asPoint(LaGroupElem *g) const;
    // g := g + h (h may be g).
    void add(LaE2nPoint &g, const LaE2nPoint &h) const;
    // p.y := the root y of y^2 + x*y = x^3 + a*x^2 + b for p.x whose y/x has
    // lowest bit `yBit`; false when x is zero or there is no root.
    bool decompress(LaE2nPoint &p, unsigned int yBit) const;
    // The uncompressed encoding of g (00 for the neutral point).
    LaConvOS encodeFull(const LaGroupElem *g) const;

    LaGF2nField field;
    unsigned int m = 0;
    unsigned int n = 0;  // octets of a coordinate
    LaGF2n a, b;
};

// A point of an LaE2n in affine coordinates. The neutral point has
// atInfinity set (its x and y are zero and without meaning). The point
// carries the scratch elements of the addition, so an operation writes only
// its target point.
class LaE2nPoint : public LaGroupElem {
public:
    // The neutral point of `curve`.
    explicit LaE2nPoint(const LaE2n *curve);
    // Copies the opaque attribute too.
    LaE2nPoint(const LaE2nPoint &h);
    // Curve, coordinates and atInfinity; the attribute stays.
    LaE2nPoint &operator=(const LaE2nPoint &h);
    ~LaE2nPoint() override;

    void precompute() override;

private:
    friend class LaE2n;

    // Binds every element to the curve's field (when it is another one).
    void bind(const LaE2n *c);
    void makeNeutral();

    const LaE2n *curve = nullptr;
    LaGF2n x, y;
    bool atInfinity = true;
    LaGF2n y1, lambda, x1;  // scratch of the addition
};
