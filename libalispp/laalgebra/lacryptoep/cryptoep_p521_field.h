#pragma once

// P-521's field for its engines: the products of one form with the additive
// operations of p = 2^521 - 1. Included where the formulas are, so that the
// target of the products' form applies.

#include "laalgebra/lacryptoep/cryptoep_formulas.h"
#include "laalgebra/lanumbers/fixedprime_p521.h"
#include "laalgebra/lanumbers/fixedprime_p521_radix.h"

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

// P-521's field in radix 2^58 (fixedprime_p521_radix.h) for the fixed
// windows: its own additions, products and test of 0 (an element may be
// p or 2p).
struct LaP521RadixField {
    static constexpr LaWordLen n = lafixedprime::p521::radix58::LIMBS;
    static LA_KERNEL_INLINE void copy(LaWord *r, const LaWord *a) { lafixedprime::copyRows(r, a, n); }
    static LA_KERNEL_INLINE void setSmall(LaWord *r, LaWord v) {
        r[0] = v;
        for (LaWordLen k = 1; k < n; ++k) r[k] = 0;
    }
    static LA_KERNEL_INLINE LaWord zeroMask(const LaWord *a) { return lafixedprime::p521::radix58::zeroMask(a); }
    static LA_KERNEL_INLINE bool isZero(const LaWord *a) { return zeroMask(a) != 0; }
    // Only the form 1 itself, which the mixed addition then takes.
    static LA_KERNEL_INLINE bool isOne(const LaWord *a) { return a[0] == 1 && lafixedprime::isZeroRows(a + 1, n - 1); }
    static LA_KERNEL_INLINE void neg(LaWord *r, const LaWord *a) { lafixedprime::p521::radix58::neg(r, a); }
    static LA_KERNEL_INLINE void add(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p521::radix58::add(r, a, b);
    }
    // Uncarried: in the doubling only the products (and add) take them.
    static LA_KERNEL_INLINE void twice(LaWord *r, const LaWord *a) { lafixedprime::p521::radix58::twice(r, a); }
    static LA_KERNEL_INLINE void thrice(LaWord *r, const LaWord *a) { lafixedprime::p521::radix58::thrice(r, a); }
    static LA_KERNEL_INLINE void sumAndDifference(LaWord *s, LaWord *d, const LaWord *a, const LaWord *b) {
        lafixedprime::p521::radix58::sumAndDifference(s, d, a, b);
    }
    static LA_KERNEL_INLINE void sub(LaWord *r, const LaWord *a, const LaWord *b) {
        lafixedprime::p521::radix58::sub(r, a, b);
    }
    static LA_KERNEL_INLINE void half(LaWord *r, const LaWord *a) { lafixedprime::p521::radix58::half(r, a); }
    static void mul(LaWord *r, const LaWord *a, const LaWord *b) { lafixedprime::p521::radix58::mul(r, a, b); }
    static void sqr(LaWord *r, const LaWord *a) { lafixedprime::p521::radix58::sqr(r, a); }
};

// The fixed windows of both P-521 engines run in radix 2^58.
extern const LaCryptoEpDomain laCryptoEpP521RadixDomain;
