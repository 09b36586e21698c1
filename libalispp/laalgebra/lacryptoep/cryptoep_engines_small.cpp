/*
 * Instantiates the portable engines of secp160r1, P-192 and P-224 in one translation unit, each
 * with the default row products and a null domain, so scalar multiplications stay in ordinary
 * form.
 */
#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"

namespace {

constexpr LaCryptoEpEngine SECP160R1 = laFixedPrimeEngine<LaFixedPrime::SECP160R1>();
constexpr LaCryptoEpEngine P192 = laFixedPrimeEngine<LaFixedPrime::P192>();
constexpr LaCryptoEpEngine P224 = laFixedPrimeEngine<LaFixedPrime::P224>();

}  // namespace

template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::SECP160R1>() { return SECP160R1; }
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P192>() { return P192; }
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P224>() { return P224; }
