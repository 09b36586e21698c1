/*
 * Out-of-line wrappers around the inline Montgomery kernels, so that invertBy can take the
 * products as function pointers; empty except on x86-64.
 */
#include "laalgebra/lanumbers/fixedprime_p256_mont.h"

#if defined(__x86_64__)

namespace lafixedprime::p256 {

__attribute__((target("bmi2,adx"))) void montMulAdx(LaWord *r, const LaWord *a, const LaWord *b) {
    MontgomeryProducts::mul(r, a, b);
}

__attribute__((target("bmi2,adx"))) void montSqrAdx(LaWord *r, const LaWord *a) { MontgomeryProducts::sqr(r, a); }

// addModP itself uses no MULX or ADX, but under this target the compiler may emit BMI2
// instructions around it, so the processor must have them.
__attribute__((target("bmi2,adx"))) void addModPAdx(LaWord *r, const LaWord *a, const LaWord *b) { addModP(r, a, b); }

__attribute__((target("bmi2,adx"))) void subModPAdx(LaWord *r, const LaWord *a, const LaWord *b) { subModP(r, a, b); }

void montMulPortable(LaWord *r, const LaWord *a, const LaWord *b) { MontgomeryPortableProducts::mul(r, a, b); }

void montSqrPortable(LaWord *r, const LaWord *a) { MontgomeryPortableProducts::sqr(r, a); }

}  // namespace lafixedprime::p256

#endif
