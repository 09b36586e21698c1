/*
 * Looks for a generator of the subgroup of order q modulo p by raising small h to (p - 1) / q. The
 * result relies on p and q being primes and q dividing p - 1.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lanumtheory.h"
#include "laalgebra/lanumbers/lazn.h"

namespace {

// Candidates h stay below this bound (and below p - 1).
constexpr unsigned int H_BOUND = 1u << 16;

}  // namespace

LaN findSubgroupGenerator(const LaN &p, const LaN &q) {
    const LaN e = (p - 1) / q;
    if (q == 0u)
        LA_THROW(LaDivByZeroException, "Division by zero.", "LaN findSubgroupGenerator(const LaN &p, const LaN &q)");
    const LaModulus m(p, LA_MODULUS_PRIME | LA_MODULUS_MONTGOMERY);
    for (unsigned int h = 2; h < H_BOUND && p - 1 > h; ++h) {
        LaZn g(LaN(h, 1), &m);
        g ^= e;
        // g^q = h^(p - 1) = 1, so a g other than 1 has order q. With p = 23 and q = 11, h = 2
        // gives 2^2 = 4.
        if (g != 1) return g.asLaN();
    }
    LA_THROW(LaArgumentRangeException, "No generator of the subgroup found.",
             "LaN findSubgroupGenerator(const LaN &p, const LaN &q)");
}
