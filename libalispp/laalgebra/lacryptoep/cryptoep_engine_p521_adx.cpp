// P-521's engine for processors with BMI2 and ADX: the formulas compiled for
// those processors, with the MULX/ADCX/ADOX products inlined.

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lanumbers/fixedprime_p521.h"
#include "laalgebra/lanumbers/wordsmul.h"

#if defined(__x86_64__)

// Only the formula templates take the target; the headers above keep the
// default one.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi2,adx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi2,adx")
#endif
#include "laalgebra/lacryptoep/cryptoep_p521_field.h"

namespace {

constexpr LaCryptoEpEngine ADX =
    LaCryptoEpEngineOf<LaP521Field<lafixedprime::p521::AdxProducts>>::with(nullptr, &laCryptoEpP521RadixDomain);

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const LaCryptoEpEngine *laCryptoEpP521AdxEngine() { return lawords::adxAvailable() ? &ADX : nullptr; }

#else

const LaCryptoEpEngine *laCryptoEpP521AdxEngine() { return nullptr; }

#endif
