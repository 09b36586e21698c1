/*
 * Constructs, copies and rebinds binary curves and their points. Field elements refer to a field
 * held inside a curve, so a copied curve ties a and b to its own field before taking over their
 * values. Points refer to their curve in the same way, and it must outlive them.
 */
#include "laalgebra/lae2n/lae2n.h"

#include <initializer_list>

// n rounds m/8 up: m = 163 gives 20 + 1 = 21. The field has to be built before a and b, which take
// its address.
LaE2n::LaE2n(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen, const LaOctet *fOct,
             unsigned int fLen)
    : field(fOct, fLen), m(field.getDegree()), n(m / 8 + (m % 8 != 0)), a(aOct, aLen, &field), b(bOct, bLen, &field) {}

LaE2n::LaE2n(const LaE2n &c) : LaAbelianGroup(c), field(c.field), m(c.m), n(c.n), a(&field), b(&field) {
    a.set(c.a);
    b.set(c.b);
}

LaE2n &LaE2n::operator=(const LaE2n &c) {
    if (this == &c) return *this;
    field = c.field;
    m = c.m;
    n = c.n;
    a.setField(&field);
    a.set(c.a);
    b.setField(&field);
    b.set(c.b);
    return *this;
}

LaE2n::~LaE2n() = default;

LaE2nPoint::LaE2nPoint(const LaE2n *curve) { bind(curve); }

LaE2nPoint::LaE2nPoint(const LaE2nPoint &h)
    : LaGroupElem(h), curve(h.curve), x(h.x), y(h.y), atInfinity(h.atInfinity), y1(h.y1), lambda(h.lambda), x1(h.x1) {
    setData(h.getData());
}

// The scratch elements are only rebound, not copied, since each addition sets them before use.
LaE2nPoint &LaE2nPoint::operator=(const LaE2nPoint &h) {
    if (this == &h) return *this;
    bind(h.curve);
    x.set(h.x);
    y.set(h.y);
    atInfinity = h.atInfinity;
    return *this;
}

LaE2nPoint::~LaE2nPoint() = default;

void LaE2nPoint::precompute() {}

void LaE2nPoint::bind(const LaE2n *c) {
    curve = c;
    const LaGF2nField *f = c == nullptr ? nullptr : &c->field;
    for (LaGF2n *e : {&x, &y, &y1, &lambda, &x1})
        if (e->getField() != f) e->setField(f);
}

void LaE2nPoint::makeNeutral() {
    const LaWord zero = 0;
    x.set(&zero, 1);
    y.set(&zero, 1);
    atInfinity = true;
}
