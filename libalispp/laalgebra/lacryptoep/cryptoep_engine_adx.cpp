// P-256's engine for processors with BMI2 and ADX: the formulas compiled for
// those processors, with the MULX/ADCX/ADOX products inlined, for elements in
// ordinary form and for elements in Montgomery form.

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lanumbers/fixedprime_field.h"
#include "laalgebra/lanumbers/fixedprime_p256_adx.h"
#include "laalgebra/lanumbers/fixedprime_p256_mont.h"

#if defined(__x86_64__)

// Only the formula templates (instantiated here with the ADX products alone)
// take the target; the headers above keep the default one.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi2,adx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi2,adx")
#endif
#include "laalgebra/lacryptoep/cryptoep_p256_fields.h"

namespace {

using AdxField = LaP256Field<lafixedprime::p256::AdxProducts>;
using MontgomeryField = LaP256MontgomeryField<lafixedprime::p256::MontgomeryProducts>;

void enterMontgomery(LaWord *x) { lafixedprime::p256::MontgomeryProducts::mul(x, x, lafixedprime::p256::MONT_R2); }

void leaveMontgomery(LaWord *x) { lafixedprime::p256::MontgomeryProducts::mul(x, x, lafixedprime::p256::PLAIN_ONE); }

constexpr LaCryptoEpEngine MONTGOMERY = LaCryptoEpEngineOf<MontgomeryField>::with(nullptr);
constexpr LaCryptoEpDomain MONTGOMERY_DOMAIN = {enterMontgomery, leaveMontgomery, lafixedprime::p256::MONT_ONE,
                                                  &MONTGOMERY, lafixedprime::p256::MontgomeryProducts::mul};
constexpr LaCryptoEpEngine ADX = LaCryptoEpEngineOf<AdxField>::with(&MONTGOMERY_DOMAIN);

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
