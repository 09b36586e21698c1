// P-256's engine for processors with BMI2 and ADX: the formulas compiled for
// those processors, with the MULX/ADCX/ADOX products inlined, for elements in
// ordinary form and for elements in Montgomery form.

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lanumbers/fixedprime_field.h"
#include "laalgebra/lanumbers/fixedprime_p256_adx.h"
#include "laalgebra/lanumbers/fixedprime_p256_mont.h"

#if defined(__x86_64__)

// Only the formula templates (instantiated here with the ADX products alone)
// take the target; the headers above keep the default one.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("bmi2,adx"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("bmi2,adx")
#endif
#include "laalgebra/lacryptoep/cryptoep_formulas.h"

namespace {

// The field with P-256's own addition and subtraction (the same in either form).
template <class Products> struct P256Field : LaFixedField<LaFixedPrime::P256, Products> {
    static LA_KERNEL_INLINE void add(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p256::addModP(r, a, b);
    }
    static LA_KERNEL_INLINE void sub(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p256::subModP(r, a, b);
    }
};

using AdxField = P256Field<lafixedprime::p256::AdxProducts>;

// In Montgomery form 1 is R mod p; the additive operations are those of any form.
struct MontgomeryField : P256Field<lafixedprime::p256::MontgomeryProducts> {
    static LA_KERNEL_INLINE bool isOne(const LaWord *a) {
        LaWord diff = 0;
        for (LaWordLen k = 0; k < n; ++k) diff |= a[k] ^ lafixedprime::p256::MONT_ONE[k];
        return diff == 0;
    }
    static LA_KERNEL_INLINE void setSmall(LaWord *r, LaWord v) {
        if (v == 1)
            copy(r, lafixedprime::p256::MONT_ONE);
        else
            P256Field::setSmall(r, v);
    }
};

template <class F> void dbl(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride) {
    laJacobianDouble<F>(c, regs, stride);
}

template <class F>
void add(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, const LaWord *X1, const LaWord *Y1,
         const LaWord *Z1, bool subtract) {
    laJacobianAdd<F>(c, regs, stride, X1, Y1, Z1, subtract);
}

void enterMontgomery(LaWord *x) { lafixedprime::p256::MontgomeryProducts::mul(x, x, lafixedprime::p256::MONT_R2); }

void leaveMontgomery(LaWord *x) { lafixedprime::p256::MontgomeryProducts::mul(x, x, lafixedprime::p256::PLAIN_ONE); }

constexpr LaCryptoEpEngine MONTGOMERY = {dbl<MontgomeryField>, add<MontgomeryField>, nullptr};
constexpr LaCryptoEpDomain MONTGOMERY_DOMAIN = {enterMontgomery, leaveMontgomery, lafixedprime::p256::MONT_ONE,
                                                  &MONTGOMERY};
constexpr LaCryptoEpEngine ADX = {dbl<AdxField>, add<AdxField>, &MONTGOMERY_DOMAIN};

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

const LaCryptoEpEngine *laCryptoEpP256AdxEngine() { return lafixedprime::p256::adxAvailable() ? &ADX : nullptr; }

#else

const LaCryptoEpEngine *laCryptoEpP256AdxEngine() { return nullptr; }

#endif
