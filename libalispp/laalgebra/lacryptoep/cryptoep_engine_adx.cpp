// P-256's engine for processors with BMI2 and ADX: the formulas compiled for
// those processors, with the MULX/ADCX/ADOX products inlined.

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lanumbers/fixedprime_field.h"
#include "laalgebra/lanumbers/fixedprime_p256_adx.h"

#if defined(__x86_64__)

// Only the formula templates (instantiated here with the ADX products alone)
// take the target; the headers above keep the default one.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi2,adx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi2,adx")
#endif
#include "laalgebra/lacryptoep/cryptoep_formulas.h"

namespace {

using AdxField = LaFixedField<LaFixedPrime::P256, lafixedprime::p256::AdxProducts>;

void dbl(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride) { laJacobianDouble<AdxField>(c, regs, stride); }

void add(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, const LaWord *X1, const LaWord *Y1,
         const LaWord *Z1, bool subtract) {
    laJacobianAdd<AdxField>(c, regs, stride, X1, Y1, Z1, subtract);
}

constexpr LaCryptoEpEngine ADX = {dbl, add};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const LaCryptoEpEngine *laCryptoEpP256AdxEngine() { return lafixedprime::p256::adxAvailable() ? &ADX : nullptr; }

#else

const LaCryptoEpEngine *laCryptoEpP256AdxEngine() { return nullptr; }

#endif
