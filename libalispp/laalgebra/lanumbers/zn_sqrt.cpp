#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lazn.h"

namespace {

// Candidates for the quadratic non-residue stay below this bound: for a
// prime modulus the least non-residue is far smaller, while for a modulus
// that is not prime (a perfect square, say) there may be none at all.
constexpr unsigned int NON_RESIDUE_BOUND = 1u << 16;

bool isSmallPrime(unsigned int b) {
    if (b < 4) return b >= 2;
    if (b % 2 == 0) return false;
    for (unsigned int d = 3; d * d <= b; d += 2)
        if (b % d == 0) return false;
    return true;
}

// The smallest prime b with (b | p) = -1, or 0 when there is none below the
// bound or a prime b other than p divides p (p is then not prime).
unsigned int smallestNonResidue(const LaN &p) {
    for (unsigned int b = 2; b < NON_RESIDUE_BOUND; ++b) {
        if (!isSmallPrime(b)) continue;
        const int symbol = LaN(b, 1).jacobi(p);
        if (symbol == -1) return b;
        if (symbol == 0 && p != b) return 0;
    }
    return 0;
}

}  // namespace

LaZn sqrtMod(const LaZn &x) {
    if (x == 0) return x;
    const LaModulus *n = x.getModulus();
    const LaN &p = *n;
    if ((p.getWords()[0] & 3) == 3) return x ^ ((p + 1) >> 2);

    // Tonelli-Shanks.
    const unsigned int b = smallestNonResidue(p);
    if (b == 0)
        LA_THROW(LaArgumentRangeException, "Modulus is not prime: no quadratic non-residue found.",
                 "LaZn sqrtMod(const LaZn &x)");
    LaN q = p - 1;
    unsigned int s = 0;
    while (q != 0u && q.isEven()) {
        q >>= 1;
        ++s;
    }
    LaZn c = LaZn(LaN(b, 1), n) ^ q;
    const LaZn y = x ^ ((q - 1) >> 1);
    LaZn r = y * x;
    LaZn t = r * y;
    unsigned int m = s;
    while (t != 1) {
        // The least i >= 1 with t^(2^i) = 1, searched no further than m.
        unsigned int i = 1;
        LaZn t2 = t * t;
        while (i < m && t2 != 1) {
            t2 *= t2;
            ++i;
        }
        if (i >= m) break;  // x is not a square
        LaZn bPrime = c;
        for (unsigned int k = 0; k + i + 1 < m; ++k) bPrime *= bPrime;
        c = bPrime * bPrime;
        r *= bPrime;
        t *= c;
        m = i;
    }
    return r;
}
