/*
 * Builds and copies Jacobian points; each constructor given a curve binds the coordinates to that
 * curve's modulus.
 */
#include "laalgebra/laep/laep.h"

LaEpPoint::LaEpPoint() = default;

LaEpPoint::LaEpPoint(const LaN &x, const LaN &y, const LaEp *curve)
    : curve(curve), X(x, &curve->p), Y(y, &curve->p), Z(1, &curve->p) {}

LaEpPoint::LaEpPoint(const LaN &x, int yBit, const LaEp *curve)
    : curve(curve), X(x, &curve->p), Z(1, &curve->p) {
    // y^2 = (x^2 + a)*x + b
    LaZn rhs = X;
    rhs *= X;
    rhs += curve->a;
    rhs *= X;
    rhs += curve->b;
    Y = sqrtMod(rhs);
    // As p is odd, a non-zero root y and p - y differ in parity. For p = 7, root 3 and yBit 0, Y
    // becomes 4.
    if (Y.asLaN().isEven() == ((yBit & 1) != 0)) Y = -Y;
}

LaEpPoint::LaEpPoint(const LaEp *curve) : curve(curve), X(1, &curve->p), Y(1, &curve->p), Z(0, &curve->p) {}

LaEpPoint::LaEpPoint(const LaEpPoint &h) : LaGroupElem(h), curve(h.curve), X(h.X), Y(h.Y), Z(h.Z) {
    setData(h.getData());
    for (int i = 0; i < SCRATCH; ++i) s[i] = h.s[i];
}

// Unlike the copy constructor, leaves the target's opaque attribute and scratch as they were.
LaEpPoint &LaEpPoint::operator=(const LaEpPoint &h) {
    curve = h.curve;
    X = h.X;
    Y = h.Y;
    Z = h.Z;
    return *this;
}

LaEpPoint::~LaEpPoint() { curve = nullptr; }

void LaEpPoint::precompute() {}
