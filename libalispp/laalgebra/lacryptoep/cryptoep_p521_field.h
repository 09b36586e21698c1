#pragma once

// P-521's field for its engines: the products of one form with the additive
// operations of p = 2^521 - 1. Included where the formulas are, so that the
// target of the products' form applies.

#include "laalgebra/lacryptoep/cryptoep_formulas.h"
#include "laalgebra/lanumbers/fixedprime_p521.h"

template <class Products> struct LaP521Field : LaFixedField<LaFixedPrime::P521, Products> {
    static LA_KERNEL_INLINE void neg(LaWord *r, const LaWord *a) { lafixedprime::p521::negTo(r, a); }
    static LA_KERNEL_INLINE void add(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p521::sumMod(r, a, b);
    }
    static LA_KERNEL_INLINE void sub(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p521::subTo(r, a, b);
    }
    static LA_KERNEL_INLINE void half(LaWord *r, const LaWord *a) { lafixedprime::p521::halfTo(r, a); }
};
