#pragma once

// The portable engines of the fixed primes, one translation unit per prime
// or group of small primes: each instantiates the formulas for its field,
// which takes long to compile (internal).

#include "laalgebra/lacryptoep/cryptoep_formulas.h"

template <LaFixedPrime P, class Products = lafixedprime::RowProducts<P>>
constexpr LaCryptoEpEngine laFixedPrimeEngine(const LaCryptoEpDomain *domain = nullptr) {
    return LaCryptoEpEngineOf<LaFixedField<P, Products>>::with(domain);
}

// Defined for each prime beside its engine.
template <LaFixedPrime P> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine();
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::SECP160R1>();
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P192>();
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P224>();
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P256>();
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P384>();
template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P521>();

#if defined(__x86_64__)
// P-256's scalar multiplications in Montgomery form with the portable products.
extern const LaCryptoEpDomain laCryptoEpP256MontgomeryDomain;
#endif
