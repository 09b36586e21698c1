#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"

#if defined(__x86_64__)
#include "laalgebra/lacryptoep/cryptoep_p256_fields.h"

namespace {

// P-256's scalar multiplications in Montgomery form with the products by
// columns: fewer operations than the special reduction, and no branch or
// table index on the values.
using P256MontgomeryField = LaP256MontgomeryField<lafixedprime::p256::MontgomeryPortableProducts>;

void enterMontgomery(LaWord *x) {
    lafixedprime::p256::MontgomeryPortableProducts::mul(x, x, lafixedprime::p256::MONT_R2);
}

void leaveMontgomery(LaWord *x) {
    lafixedprime::p256::MontgomeryPortableProducts::mul(x, x, lafixedprime::p256::PLAIN_ONE);
}

constexpr LaCryptoEpEngine P256_MONTGOMERY = LaCryptoEpEngineOf<P256MontgomeryField>::with(nullptr);

}  // namespace

extern const LaCryptoEpDomain laCryptoEpP256MontgomeryDomain = {
    enterMontgomery, leaveMontgomery, lafixedprime::p256::MONT_ONE, &P256_MONTGOMERY,
    lafixedprime::p256::MontgomeryPortableProducts::mul};
#endif
