/*
 * Emits the inline ADX product and square as callable functions, enabling BMI2 and ADX for each
 * function by attribute.
 */
#include "laalgebra/lanumbers/fixedprime_p256_adx.h"

#if defined(__x86_64__)

namespace lafixedprime::p256 {

__attribute__((target("bmi2,adx"))) void mulAdx(LaWord *r, const LaWord *a, const LaWord *b) {
    AdxProducts::mul(r, a, b);
}

__attribute__((target("bmi2,adx"))) void sqrAdx(LaWord *r, const LaWord *a) { AdxProducts::sqr(r, a); }

}  // namespace lafixedprime::p256

#endif
