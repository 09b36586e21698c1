#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"

namespace {

constexpr LaCryptoEpEngine ENGINE = laFixedPrimeEngine<LaFixedPrime::P521>();

}  // namespace

template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P521>() { return ENGINE; }
