/*
 * Instantiates the point formulas for P-256 over the portable products; on x86-64 the engine also
 * points to the Montgomery domain for scalar multiplications, elsewhere they stay in ordinary
 * form.
 */
#include "laalgebra/lacryptoep/cryptoep_engines_fixed.h"
#include "laalgebra/lanumbers/fixedprime_p256.h"

namespace {

#if defined(__x86_64__)
constexpr const LaCryptoEpDomain *P256_DOMAIN = &laCryptoEpP256MontgomeryDomain;
#else
constexpr const LaCryptoEpDomain *P256_DOMAIN = nullptr;
#endif

constexpr LaCryptoEpEngine ENGINE =
    laFixedPrimeEngine<LaFixedPrime::P256, lafixedprime::p256::PortableProducts>(P256_DOMAIN);

}  // namespace

template <> const LaCryptoEpEngine &laCryptoEpFixedPortableEngine<LaFixedPrime::P256>() { return ENGINE; }
