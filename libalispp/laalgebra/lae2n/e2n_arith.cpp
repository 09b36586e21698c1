// Affine point arithmetic on binary curves.

#include <memory>

#include "laalgebra/lae2n/lae2n.h"

void LaE2n::add(LaE2nPoint &g, const LaE2nPoint &h) const {
    if (g.atInfinity) {
        g = h;
        return;
    }
    if (h.atInfinity) return;
    // The scratch elements keep y1, lambda and x1 while x and y are overwritten.
    if (&g == &h || isEqual(&g, &h)) {
        if (g.x == 0) {
            g.makeNeutral();
            return;
        }
        // lambda = x1 + y1/x1; x3 = lambda^2 + lambda + a.
        g.lambda.set(g.y);
        g.lambda /= g.x;
        g.lambda += g.x;
        g.y1.set(g.y);
        g.x1.set(g.x);
        g.x.set(g.lambda);
        g.x *= g.lambda;
        g.x += g.lambda;
        g.x += a;
    } else {
        if (g.x == h.x) {
            g.makeNeutral();  // h = -g
            return;
        }
        // lambda = (y1 + y2)/(x1 + x2); x3 = lambda^2 + lambda + x1 + x2 + a.
        g.lambda.set(g.y);
        g.lambda += h.y;
        g.x1.set(g.x);
        g.x1 += h.x;
        g.lambda /= g.x1;
        g.y1.set(g.y);
        g.x.set(g.lambda);
        g.x *= g.lambda;
        g.x += g.lambda;
        g.x += g.x1;
        g.x += a;
        g.x1 += h.x;
    }
    // y3 = (x1 + x3)*lambda + x3 + y1.
    g.y.set(g.x1);
    g.y += g.x;
    g.y *= g.lambda;
    g.y += g.x;
    g.y += g.y1;
}

void LaE2n::mul(LaGroupElem *g, const LaGroupElem *h) const {
    add(pointOf(g), pointOf(h));
}

void LaE2n::sqr(LaGroupElem *g) const {
    LaE2nPoint &p = pointOf(g);
    add(p, p);
}

void LaE2n::inv(LaGroupElem *g) const {
    LaE2nPoint &p = pointOf(g);
    if (!p.atInfinity) p.y += p.x;
}

void LaE2n::div(LaGroupElem *g, const LaGroupElem *h) const {
    const std::unique_ptr<LaGroupElem> t(createNew(h));
    inv(t.get());
    mul(g, t.get());
}

bool LaE2n::isEqual(const LaGroupElem *a, const LaGroupElem *b) const {
    if (a == b) return true;
    const LaE2nPoint &p = pointOf(a);
    const LaE2nPoint &q = pointOf(b);
    if (p.atInfinity || q.atInfinity) return p.atInfinity && q.atInfinity;
    return p.x == q.x && p.y == q.y;
}

bool LaE2n::isElement(const LaGroupElem *g) const {
    const LaE2nPoint &p = pointOf(g);
    if (p.atInfinity) return true;
    // (y + x)*y = ((x + a)*x)*x + b.
    LaGF2n left(p.y);
    left += p.x;
    left *= p.y;
    LaGF2n right(p.x);
    right += a;
    right *= p.x;
    right *= p.x;
    right += b;
    return left == right;
}
