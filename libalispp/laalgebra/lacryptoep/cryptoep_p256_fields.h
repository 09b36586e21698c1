#pragma once

// P-256's fields for the engines: P-256's own additive operations with
// the products of one form, and the Montgomery form with 1 = R mod p.
// Included where the formulas are, so that the target of the products' form
// applies (x86-64 only).

#include "laalgebra/lacryptoep/cryptoep_formulas.h"
#include "laalgebra/lanumbers/fixedprime_p256_additive.h"
#include "laalgebra/lanumbers/fixedprime_p256_mont.h"

#if defined(__x86_64__)

template <class Products> struct LaP256Field : LaFixedField<LaFixedPrime::P256, Products> {
    static LA_KERNEL_INLINE void add(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p256::addModP(r, a, b);
    }
    static LA_KERNEL_INLINE void sub(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p256::subModP(r, a, b);
    }
    static LA_KERNEL_INLINE void half(LaWord *r, const LaWord *a) { lafixedprime::p256::halfModP(r, a); }
    static LA_KERNEL_INLINE void twice(LaWord *r, const LaWord *a) { lafixedprime::p256::twiceModP(r, a); }
    static LA_KERNEL_INLINE void thrice(LaWord *r, const LaWord *a) { lafixedprime::p256::thriceModP(r, a); }
    static LA_KERNEL_INLINE void sumAndDifference(LaWord *s, LaWord *d, const LaWord *a, const LaWord *b) {
        lafixedprime::p256::sumAndDifferenceModP(s, d, a, b);
    }
    static LA_KERNEL_INLINE void subTwiceAndDifference(LaWord *x, LaWord *d, const LaWord *a, const LaWord *b) {
        lafixedprime::p256::subTwiceAndDifferenceModP(x, d, a, b);
    }
    static LA_KERNEL_INLINE void negateWhere(LaWord *r, const LaWord *a, LaWord mask) {
        lafixedprime::p256::negateWhereModP(r, a, mask);
    }
};

// In Montgomery form 1 is R mod p; the additive operations are those of any form.
template <class Products> struct LaP256MontgomeryField : LaP256Field<Products> {
    static LA_KERNEL_INLINE bool isOne(const LaWord *a) {
        LaWord diff = 0;
        for (LaWordLen k = 0; k < LaP256Field<Products>::n; ++k) diff |= a[k] ^ lafixedprime::p256::MONT_ONE[k];
        return diff == 0;
    }
    static LA_KERNEL_INLINE void setSmall(LaWord *r, LaWord v) {
        if (v == 1)
            LaP256Field<Products>::copy(r, lafixedprime::p256::MONT_ONE);
        else
            LaP256Field<Products>::setSmall(r, v);
    }
};

#endif
