/*
 * Instantiates P-384's portable engine with the default row products and a null domain.
 */
#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"

namespace {

constexpr LaCryptoEpEngine ENGINE = laFixedPrimeEngine<LaFixedPrime::P384>();

}  // namespace

template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P384>() { return ENGINE; }
