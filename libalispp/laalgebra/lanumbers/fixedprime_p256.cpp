/*
 * Binds the P-256 field kernels to the pair of routines that chooseRoutines picks, portable or
 * ADX, reached through routines(). Each routine multiplies and reduces in one call and writes four
 * words, so the double-length forms clear words 4 to 7 afterwards. reduceP256 does not consult
 * that choice and runs the portable chains.
 */
#include "laalgebra/lanumbers/fixedprime_p256.h"

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/wordsmul.h"

namespace lafixedprime::p256 {

void mulPortable(LaWord *r, const LaWord *a, const LaWord *b) { PortableProducts::mul(r, a, b); }

void sqrPortable(LaWord *r, const LaWord *a) { PortableProducts::sqr(r, a); }

bool adxAvailable() {
#if defined(__x86_64__)
    const orvalis::platform::CpuFeatures &cpu = orvalis::platform::cpuFeatures();
    return cpu.bmi2 && cpu.adx;
#else
    return false;
#endif
}

Routines chooseRoutines() {
#if defined(__x86_64__)
    if (lawords::adxChosen(orvalis::platform::CpuOperation::p256)) return {mulAdx, sqrAdx};
#endif
    return {mulPortable, sqrPortable};
}

}  // namespace lafixedprime::p256

void reduceP256(LaWord *t) {
    // In place: reduceWide has loaded all eight words before it writes the first result word.
    lafixedprime::p256::reduceWide<lafixedprime::p256::PortableChains>(t, t);
    t[4] = t[5] = t[6] = t[7] = 0;
}

// The products go through the fused routines: the same words as the product
// kernel followed by reduceP256.
template <> void specialMulFixed<LaFixedPrime::P256>(LaWord *t, const LaWord *a, const LaWord *b) {
    lafixedprime::p256::routines().mul(t, a, b);
    t[4] = t[5] = t[6] = t[7] = 0;
}

template <> void specialSqrFixed<LaFixedPrime::P256>(LaWord *t, const LaWord *a) {
    lafixedprime::p256::routines().sqr(t, a);
    t[4] = t[5] = t[6] = t[7] = 0;
}

template <> void mulModFixed<LaFixedPrime::P256>(LaWord *x, const LaWord *y) {
    // x is output and operand at once: both forms complete the product in a local buffer before
    // writing x.
    lafixedprime::p256::routines().mul(x, x, y);
}

template <> void sqrModFixed<LaFixedPrime::P256>(LaWord *x) { lafixedprime::p256::routines().sqr(x, x); }

LA_FIXED_PRIME_ADDITIVE(LaFixedPrime::P256)
