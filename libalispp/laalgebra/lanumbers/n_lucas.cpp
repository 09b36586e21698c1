#include "laalgebra/lanumbers/lalucas.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lazn.h"

namespace {

// The search for D stays below this bound; a prime below 2^90000 always
// has a D with (D | n) = -1 before it.
constexpr int D_BOUND = 1 << 16;

}  // namespace

bool laIsPerfectSquare(const LaN &n) {
    if (n < 2u) return true;
    // Newton's iteration from above: x = floor(sqrt(n)) at the end.
    LaN x(1, 1);
    x <<= (n.getBitLen() + 1) / 2;
    for (;;) {
        LaN y = (x + n / x) >> 1;
        if (!(y < x)) break;
        x = y;
    }
    return x * x == n;
}

bool laLucasProbablePrime(const LaN &n) {
    if (laIsPerfectSquare(n)) return false;
    const LaModulus m(n, LA_MODULUS_MONTGOMERY);
    // D = 5, -7, 9, -11, ... with (D | n) = -1.
    int d = 5;
    for (;; d = d > 0 ? -(d + 2) : -d + 2) {
        if (d >= D_BOUND || -d >= D_BOUND) return false;
        const int symbol = LaZn(d, &m).asLaN().jacobi(n);
        if (symbol == -1) break;
        if (symbol == 0 && n > static_cast<unsigned int>(d < 0 ? -d : d)) return false;
    }
    // U and V of the Lucas sequences with P = 1, Q = (1 - D)/4 at k = n + 1,
    // bit by bit from the top: doubling, then a step for a set bit.
    const LaZn dz(d, &m), half((n + 1) >> 1, &m);
    LaZn u(1, &m), v(1, &m);
    const LaN k = n + 1;
    const LaWord *kw = k.getWords();
    for (unsigned int i = k.getBitLen() - 1; i-- > 0;) {
        const LaZn ut = u * v;
        const LaZn vt = (v * v + dz * u * u) * half;
        if (((kw[i / LA_WORD_BITS] >> (i % LA_WORD_BITS)) & 1) != 0) {
            u = (ut + vt) * half;
            v = (vt + dz * ut) * half;
        } else {
            u = ut;
            v = vt;
        }
    }
    return u == 0;
}
