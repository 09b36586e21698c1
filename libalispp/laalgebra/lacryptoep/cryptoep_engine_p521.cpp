#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"
#include "laalgebra/lacryptoep/cryptoep_p521_field.h"

namespace {

constexpr LaCryptoEpEngine ENGINE =
    LaCryptoEpEngineOf<LaP521Field<lafixedprime::p521::PortableProducts>>::with(nullptr);

}  // namespace

template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P521>() { return ENGINE; }
