/*
 * Binary operators on residues build the left operand as a local value, apply the matching
 * compound assignment and return it, so the arithmetic lives in those assignments.
 */
#include "laalgebra/lanumbers/lazn.h"

LaZn operator+(const LaZn &x, const LaZn &y) {
    LaZn r(x);
    r += y;
    return r;
}

LaZn operator+(const LaZn &x, int a) {
    LaZn r(x);
    // The int is lifted to a residue under x's own modulus, so both sides of += share it.
    r += LaZn(a, x.getModulus());
    return r;
}

LaZn operator-(const LaZn &x, const LaZn &y) {
    LaZn r(x);
    r -= y;
    return r;
}

LaZn operator-(const LaZn &x, int a) {
    LaZn r(x);
    r -= LaZn(a, x.getModulus());
    return r;
}

LaZn operator*(const LaZn &x, const LaZn &y) {
    LaZn r(x);
    // x * x on the square kernel: r *= r hands r its own buffer.
    if (&x == &y)
        r *= r;
    else
        r *= y;
    return r;
}

LaZn operator*(int a, const LaZn &x) {
    LaZn r(a, x.getModulus());
    r *= x;
    return r;
}

LaZn operator/(const LaZn &x, const LaZn &y) {
    LaZn r(x);
    r /= y;
    return r;
}

LaZn operator/(int a, const LaZn &x) {
    // Order matters here: a is the dividend, so modulo 7, 3 / 5 gives 3 * 3 = 2.
    LaZn r(a, x.getModulus());
    r /= x;
    return r;
}

LaZn operator^(const LaZn &x, const LaN &e) {
    LaZn r(x);
    r ^= e;
    return r;
}

LaZn operator^(const LaZn &x, int e) {
    LaZn r(x);
    r ^= static_cast<unsigned int>(e);
    return r;
}
