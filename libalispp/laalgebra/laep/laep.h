#pragma once

// The group of points of a short Weierstrass curve y^2 = x^3 + a*x + b over
// GF(p), p any odd prime, written multiplicatively (Jacobian coordinates,
// IEEE 1363 formulas). Multiplication is point addition, squaring doubling,
// exponentiation scalar multiplication, the neutral element the point at
// infinity. Decoding does not check that a point lies on the curve; callers
// validate with isElement.

#include "labasic/laconv/laconv.h"
#include "labasic/latypes.h"
#include "laalgebra/laabstractalgebra/laabeliangroup.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lazn.h"

class LaEpPoint;

class LaEp : public LaAbelianGroup {
public:
    // Empty curve: no modulus, no coefficients.
    LaEp();
    // a, b and p as big-endian octets; a and b are reduced modulo p.
    LaEp(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen, const LaOctet *pOct,
         unsigned int pLen);
    LaEp(const LaEp &c);
    LaEp &operator=(const LaEp &c);
    ~LaEp() override;

    // a (b) as exactly n octets, big-endian; returns n. LaArgumentRangeException when len < n.
    unsigned int getA(LaOctet *oct, unsigned int len) const;
    unsigned int getB(LaOctet *oct, unsigned int len) const;

    using LaAbelianGroup::createNew;
    using LaAbelianGroup::div;
    using LaAbelianGroup::inv;
    using LaAbelianGroup::mul;
    using LaAbelianGroup::set;

    void set(LaGroupElem *g, const LaOctet *oct, unsigned int len) const override;
    void set(LaGroupElem *g, const LaGroupElem *h) const override;
    LaGroupElem *createNew(const LaOctet *oct, unsigned int len) const override;
    LaGroupElem *createNew(const LaGroupElem *h) const override;
    void mul(LaGroupElem *g, const LaGroupElem *h) const override;
    void sqr(LaGroupElem *g) const override;
    void inv(LaGroupElem *g) const override;
    void div(LaGroupElem *g, const LaGroupElem *h) const override;
    bool isEqual(const LaGroupElem *a, const LaGroupElem *b) const override;
    bool isElement(const LaGroupElem *a) const override;
    unsigned int getOctetStringEncodingLen(const LaGroupElem *g) const override;
    unsigned int asOctetString(const LaGroupElem *g, LaOctet *oct, unsigned int len) const override;
    LaConvOS asDhSecret(const LaGroupElem *g) const override;
    LaConvOS asDhSecretFull(const LaGroupElem *g) const override;
    LaN asLaN(const LaGroupElem *g) const override;

private:
    friend class LaEpPoint;

    // g := g + h, or g - h when `subtract`.
    void add(LaEpPoint &g, const LaEpPoint &h, bool subtract) const;
    void dbl(LaEpPoint &g) const;
    void copyFrom(const LaEp &c);
    // g as a point over this curve's prime (of this curve or of a copy);
    // LaArgumentRangeException for null, another kind of element or a point
    // over another prime, before anything of it is read.
    const LaEpPoint &pointOf(const LaGroupElem *g) const;
    LaEpPoint &pointOf(LaGroupElem *g) const;
    // g as a point of any LaEp (or of none): for a target that is
    // overwritten whole and for the comparison, which checks the curves.
    const LaEpPoint &asPoint(const LaGroupElem *g) const;
    LaEpPoint &asPoint(LaGroupElem *g) const;
    // c as exactly n big-endian octets; returns n.
    unsigned int writeCoefficient(const LaZn &c, LaOctet *oct) const;
    // The uncompressed encoding (2n + 1 octets) of a finite point, or 00.
    LaConvOS encodeFull(const LaGroupElem *g) const;

    LaModulus p;
    unsigned int n = 0;    // octets of p
    LaZn half;             // 1/2 mod p
    LaZn a, b;
    bool aIsMinus3 = false;
};

// A point of an LaEp in Jacobian coordinates: the affine point is
// (X/Z^2, Y/Z^3); the neutral element is (1, 1, 0) and is recognised by Z = 0
// alone. The point carries the scratch residues of the formulas, so an
// operation writes only its target point.
class LaEpPoint : public LaGroupElem {
public:
    // Uninitialised: no curve.
    LaEpPoint();
    // (x mod p, y mod p, 1); not checked to lie on the curve.
    LaEpPoint(const LaN &x, const LaN &y, const LaEp *curve);
    // x mod p with the square root of x^3 + a*x + b whose lowest bit is `yBit`.
    LaEpPoint(const LaN &x, int yBit, const LaEp *curve);
    // The neutral element (1, 1, 0).
    explicit LaEpPoint(const LaEp *curve);
    // Copies the opaque attribute too.
    LaEpPoint(const LaEpPoint &h);
    LaEpPoint &operator=(const LaEpPoint &h);
    ~LaEpPoint() override;

    void precompute() override;

    // Equal points (any Jacobian forms); LaNotInitException when either has no curve.
    bool operator==(const LaEpPoint &P) const;

private:
    friend class LaEp;

    static constexpr int SCRATCH = 8;

    const LaEp *curve = nullptr;
    LaZn X, Y, Z;
    LaZn s[SCRATCH];
};
