/*
 * Builds P-521's portable engine on ordinary words, plus a radix 2^58 domain used just for the
 * fixed windows of secret scalars.
 */
#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"
#include "laalgebra/lacryptoep/cryptoep_p521_field.h"

namespace {

void enterRadix(LaWord *x) { lafixedprime::p521::radix58::fromWords(x); }
void leaveRadix(LaWord *x) { lafixedprime::p521::radix58::toWords(x); }

constexpr LaWord RADIX_ONE[lafixedprime::p521::radix58::LIMBS] = {1};
constexpr LaCryptoEpEngine RADIX = LaCryptoEpEngineOf<LaP521RadixField>::with(nullptr);

}  // namespace

// A namespace-scope const has internal linkage by default; extern lets the ADX engine point to
// this domain too.
extern const LaCryptoEpDomain laCryptoEpP521RadixDomain = {enterRadix, leaveRadix, RADIX_ONE, &RADIX,
                                                         lafixedprime::p521::radix58::mul};

namespace {

constexpr LaCryptoEpEngine ENGINE = LaCryptoEpEngineOf<LaP521Field<lafixedprime::p521::PortableProducts>>::with(
    nullptr, &laCryptoEpP521RadixDomain);

}  // namespace

template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P521>() { return ENGINE; }
