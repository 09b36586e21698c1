#include "laalgebra/lacryptoep/cryptoep_formulas.h"
#include "laalgebra/lacryptoep/cryptoep_p256_fields.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/fixedprime_p256.h"

namespace {

template <LaFixedPrime P, class Products = lafixedprime::RowProducts<P>>
constexpr LaCryptoEpEngine engineOf(const LaCryptoEpDomain *domain = nullptr) {
    return LaCryptoEpEngineOf<LaFixedField<P, Products>>::with(domain);
}

#if defined(__x86_64__)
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
constexpr LaCryptoEpDomain P256_MONTGOMERY_DOMAIN = {enterMontgomery, leaveMontgomery, lafixedprime::p256::MONT_ONE,
                                                       &P256_MONTGOMERY};
constexpr const LaCryptoEpDomain *P256_DOMAIN = &P256_MONTGOMERY_DOMAIN;
#else
constexpr const LaCryptoEpDomain *P256_DOMAIN = nullptr;
#endif

// In the order of LaFixedPrime.
constexpr LaCryptoEpEngine PORTABLE[] = {
    engineOf<LaFixedPrime::SECP160R1>(),
    engineOf<LaFixedPrime::P192>(),
    engineOf<LaFixedPrime::P224>(),
    engineOf<LaFixedPrime::P256, lafixedprime::p256::PortableProducts>(P256_DOMAIN),
    engineOf<LaFixedPrime::P384>(),
    engineOf<LaFixedPrime::P521>(),
};

}  // namespace

const LaCryptoEpEngine &laCryptoEpPortableEngine(LaFixedPrime prime) { return PORTABLE[static_cast<int>(prime)]; }

const LaCryptoEpEngine &laCryptoEpEngine(LaFixedPrime prime) {
    if (prime == LaFixedPrime::P256) {
        static const LaCryptoEpEngine *const adx = laCryptoEpP256AdxEngine();
        if (adx != nullptr) return *adx;
    }
    return laCryptoEpPortableEngine(prime);
}

void laCryptoEpSetEngine(LaCryptoEp &curve, const LaCryptoEpEngine &engine) { curve.engine = &engine; }
