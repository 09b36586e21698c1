#include <memory>

#include "labasic/laalloc.h"
#include "laalgebra/lanumbers/lalucas.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lazn.h"
#include "larbg/larbg.h"

namespace {

// The fixed bases: the first 50 primes.
constexpr unsigned int FIXED_BASES[50] = {2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,
                                          43,  47,  53,  59,  61,  67,  71,  73,  79,  83,  89,  97,  101,
                                          103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167,
                                          173, 179, 181, 191, 193, 197, 199, 211, 223, 227, 229};

// Number of bases for a k-bit candidate.
int baseCount(unsigned int k) {
    if (k < 256) return 50;
    if (k < 512) return 16;
    if (k < 1024) return 7;
    return 5;
}

}  // namespace

bool LaN::isProbablePrime(LaRbg *rbg) const {
    const int count = baseCount(getBitLen());
    std::unique_ptr<LaN[]> bases(LA_NEW_ARRAY(LaN, count));
    for (int i = 0; i < count; ++i) {
        if (rbg == nullptr) {
            bases[i] = FIXED_BASES[i];
            continue;
        }
        do {
            bases[i].setRandom(*this, *rbg);
        } while (bases[i] == 0u && *this > 1u);
    }
    // Miller-Rabin alone accepts composites built to pass few or fixed bases
    // (outside data such as received domain parameters can be such); a Lucas
    // test after it refuses them and never refuses a prime.
    if (!millerRabin(bases.get(), count)) return false;
    return *this <= 12u || laLucasProbablePrime(*this);
}

bool LaN::millerRabin(const LaN *bases, int count) const {
    if (*this <= 12u) {
        const unsigned int n = getUInt();
        return n == 2 || n == 3 || n == 5 || n == 7 || n == 11;
    }
    if (isEven()) return false;

    const LaModulus m(*this, LA_MODULUS_MONTGOMERY);
    LaN d = *this - 1;
    unsigned int s = 0;
    while (d.isEven()) {
        d >>= 1;
        ++s;
    }
    const LaZn minusOne(-1, &m);
    for (int i = count; i-- > 0;) {
        const LaN &base = bases[i];
        if (*this | base) continue;
        const LaN g = gcd(*this, base);
        if (g > 1u && g < *this) return false;
        LaZn y(base, &m);
        y ^= d;
        if (y == 1) continue;
        for (unsigned int c = s;; --c) {
            if (c == 0) return false;
            if (y == minusOne || y == 1) break;
            y *= y;
        }
        if (y != minusOne) return false;
    }
    return true;
}
