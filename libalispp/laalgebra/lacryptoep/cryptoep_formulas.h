#pragma once

// Doubling and addition in Jacobian coordinates (IEEE 1363 A.10.4, A.10.5),
// written once over a field F of static operations on n-word elements
// (r = a op b, r may be an operand), and inlined into each engine.

#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lanumbers/fixedprime_field.h"
#include "laalgebra/lanumbers/wordbits.h"

// The field of a fixed prime, its products from Products (mul, sqr).
template <LaFixedPrime P, class Products> struct LaFixedField {
    static constexpr LaWordLen n = lafixedprime::PRIME<P>.n;
    static LA_KERNEL_INLINE void copy(LaWord *r, const LaWord *a) { lafixedprime::copyRows(r, a, n); }
    static LA_KERNEL_INLINE void setSmall(LaWord *r, LaWord v) {
        r[0] = v;
        for (LaWordLen k = 1; k < n; ++k) r[k] = 0;
    }
    static LA_KERNEL_INLINE bool isZero(const LaWord *a) { return lafixedprime::isZeroRows(a, n); }
    static LA_KERNEL_INLINE bool isOne(const LaWord *a) { return a[0] == 1 && lafixedprime::isZeroRows(a + 1, n - 1); }
    static LA_KERNEL_INLINE void neg(LaWord *r, const LaWord *a) { lafixedprime::negTo<P>(r, a); }
    static LA_KERNEL_INLINE void add(LaWord *r, const LaWord *a, const LaWord *b) { lafixedprime::addTo<P>(r, a, b); }
    static LA_KERNEL_INLINE void sub(LaWord *r, const LaWord *a, const LaWord *b) { lafixedprime::subTo<P>(r, a, b); }
    static LA_KERNEL_INLINE void half(LaWord *r, const LaWord *a) { lafixedprime::halfTo<P>(r, a); }
    static LA_KERNEL_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) { Products::mul(r, a, b); }
    static LA_KERNEL_INLINE void sqr(LaWord *r, const LaWord *a) { Products::sqr(r, a); }
};

// The combined steps of the formulas: a field's own fused operation where it
// has one, else its additions and subtractions. Any output may be any
// operand.
template <class F> LA_KERNEL_INLINE void laTwice(LaWord *r, const LaWord *a) {
    if constexpr (requires { F::twice(r, a); })
        F::twice(r, a);
    else
        F::add(r, a, a);
}

template <class F> LA_KERNEL_INLINE void laThrice(LaWord *r, const LaWord *a) {
    if constexpr (requires { F::thrice(r, a); }) {
        F::thrice(r, a);
    } else {
        LaWord t[F::n];
        F::add(t, a, a);
        F::add(r, t, a);
    }
}

// s = a + b, d = a - b.
template <class F> LA_KERNEL_INLINE void laSumAndDifference(LaWord *s, LaWord *d, const LaWord *a, const LaWord *b) {
    if constexpr (requires { F::sumAndDifference(s, d, a, b); }) {
        F::sumAndDifference(s, d, a, b);
    } else {
        LaWord t[F::n];
        F::sub(t, a, b);
        F::add(s, a, b);
        F::copy(d, t);
    }
}

// x = a - 2b, d = b - x.
template <class F>
LA_KERNEL_INLINE void laSubTwiceAndDifference(LaWord *x, LaWord *d, const LaWord *a, const LaWord *b) {
    if constexpr (requires { F::subTwiceAndDifference(x, d, a, b); }) {
        F::subTwiceAndDifference(x, d, a, b);
    } else {
        LaWord t[F::n];
        F::sub(t, a, b);
        F::sub(t, t, b);
        F::sub(d, b, t);
        F::copy(x, t);
    }
}

// All ones where a = 0 in F, else 0: a field whose elements have more than
// one form of 0 tells it itself.
template <class F> LA_KERNEL_INLINE LaWord laZeroMask(const LaWord *a) {
    if constexpr (requires { F::zeroMask(a); })
        return F::zeroMask(a);
    else
        return lafixedprime::zeroRowsMask(a, F::n);
}

// r = 0 - a where mask is all ones, else a.
template <class F> LA_KERNEL_INLINE void laNegateWhere(LaWord *r, const LaWord *a, LaWord mask) {
    if constexpr (requires { F::negateWhere(r, a, mask); }) {
        F::negateWhere(r, a, mask);
    } else {
        LaWord t[F::n], zero[F::n] = {};
        F::sub(t, zero, a);
        for (LaWordLen k = 0; k < F::n; ++k) r[k] = (a[k] & ~mask) | (t[k] & mask);
    }
}

// 2(X, Y, Z) by the formulas alone, without a branch on the values: Z = 0
// (the neutral point in any X and Y) gives Z' = 0 again; Y = 0 gives Z' = 0.
// With T = 2Y: S = X T^2 = 4XY^2, Z' = T Z and 8Y^4 = T^4 / 2, which takes
// fewer additions than forming 2YZ, 4XY^2 and 8Y^4 by doubling.
template <class F>
LA_KERNEL_INLINE void laJacobianDoubleFormulas(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride) {
    LaWord *X = regs, *Y = regs + stride, *Z = regs + 2 * stride;
    LaWord *A = regs + 3 * stride, *M = regs + 4 * stride, *S = regs + 5 * stride;
    // The products of the longer chain (Z^2, (X - Z^2)(X + Z^2), M^2,
    // M(S - X')) each stand first beside one that does not wait for it, so
    // that the processor overlaps them.
    laTwice<F>(Y, Y);  // T = 2Y
    F::sqr(A, Z);      // Z^2
    if (c.aIsMinus3) {
        F::mul(Z, Z, Y);  // Z' = TZ
        laSumAndDifference<F>(A, M, X, A);
        F::sqr(Y, Y);  // T^2
        F::mul(A, A, M);
        laThrice<F>(M, A);  // M = 3(X - Z^2)(X + Z^2)
    } else {
        F::sqr(M, X);
        F::sqr(A, A);
        F::mul(Z, Z, Y);  // Z' = TZ
        F::mul(A, A, c.a);
        F::sqr(Y, Y);  // T^2
        laThrice<F>(M, M);
        F::add(M, M, A);  // M = 3X^2 + aZ^4
    }
    F::mul(S, X, Y);  // S = XT^2
    F::sqr(X, M);
    F::sqr(Y, Y);
    laSubTwiceAndDifference<F>(X, S, X, S);  // X' = M^2 - 2S, S - X'
    F::half(Y, Y);                           // 8Y^4
    F::mul(S, S, M);
    F::sub(Y, S, Y);  // Y' = M(S - X') - 8Y^4
}

// 2(X, Y, Z); the neutral point (1, 1, 0) when Y or Z is zero.
template <class F> LA_KERNEL_INLINE void laJacobianDouble(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride) {
    LaWord *X = regs, *Y = regs + stride, *Z = regs + 2 * stride;
    if (F::isZero(Y) || F::isZero(Z)) {
        F::setSmall(X, 1);
        F::setSmall(Y, 1);
        F::setSmall(Z, 0);
        return;
    }
    laJacobianDoubleFormulas<F>(c, regs, stride);
}

// The terms of (X0, Y0, Z0) + (X1, Y1, Z1) (Z1 null for 1): U0 = X0 Z1^2 and
// S0 = Y0 Z1^3 in X0 and Y0, H = U1 - U0 in B and R = S1 - S0 in C, with
// U1 = X1 Z0^2 and S1 = Y1 Z0^3. Z1^2 and Z1^3 may be given (`powers`,
// one after the other).
template <class F>
LA_KERNEL_INLINE void laJacobianAddTerms(LaWord *regs, LaWordLen stride, const LaWord *X1, const LaWord *Y1,
                                         const LaWord *Z1, const LaWord *powers = nullptr) {
    LaWord *X0 = regs, *Y0 = regs + stride, *Z0 = regs + 2 * stride;
    LaWord *A = regs + 3 * stride, *B = regs + 4 * stride, *C = regs + 5 * stride;
    if (powers != nullptr) {
        F::mul(X0, X0, powers);
        F::mul(Y0, Y0, powers + F::n);
    } else if (Z1 != nullptr) {
        F::sqr(A, Z1);
        F::mul(X0, X0, A);
        F::mul(A, A, Z1);
        F::mul(Y0, Y0, A);
    }
    // S1 as (Y1 Z0) Z0^2: Y1 Z0 beside Z0^2, so that R waits for two
    // products, not three (Z0^2, Z0^3, S1).
    F::sqr(A, Z0);
    F::mul(C, Y1, Z0);
    F::mul(B, X1, A);
    F::mul(C, C, A);
    F::sub(B, B, X0);
    F::sub(C, C, Y0);
}

// The sum from the terms: X' = R^2 - H^3 - 2 U0 H^2,
// Y' = R (U0 H^2 - X') - S0 H^3, Z' = Z0 Z1 H. H = 0 with R != 0 (opposite
// points) gives Z' = 0, the neutral point.
template <class F> LA_KERNEL_INLINE void laJacobianAddFinish(LaWord *regs, LaWordLen stride, const LaWord *Z1) {
    LaWord *X0 = regs, *Y0 = regs + stride, *Z0 = regs + 2 * stride;
    LaWord *A = regs + 3 * stride, *B = regs + 4 * stride, *C = regs + 5 * stride, *D = regs + 6 * stride;
    F::sqr(A, B);  // H^2
    F::sqr(D, C);  // R^2
    if (Z1 != nullptr) F::mul(Z0, Z0, Z1);
    F::mul(Z0, Z0, B);  // Z'
    F::mul(B, B, A);    // H^3
    F::mul(A, X0, A);   // V = U0 H^2
    F::sub(X0, D, B);
    laSubTwiceAndDifference<F>(X0, A, X0, A);  // X', V - X'
    F::mul(Y0, Y0, B);  // S0 H^3
    F::mul(A, A, C);
    F::sub(Y0, A, Y0);  // Y'
}

// (X0, Y0, Z0) + (X1, Y1, Z1), or minus it; mixed (fewer products) when Z1 = 1.
template <class F>
LA_KERNEL_INLINE void laJacobianAdd(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, const LaWord *X1,
                                    const LaWord *Y1, const LaWord *Z1, bool subtract) {
    LaWord *X0 = regs, *Y0 = regs + stride, *Z0 = regs + 2 * stride;
    const auto takeH = [&] {
        F::copy(X0, X1);
        if (subtract)
            F::neg(Y0, Y1);
        else
            F::copy(Y0, Y1);
        F::copy(Z0, Z1);
    };
    if (F::isZero(Z0)) {
        takeH();
        return;
    }
    if (F::isZero(Z1)) return;
    const LaWord *z1 = F::isOne(Z1) ? nullptr : Z1;
    LaWord y1[F::n];
    if (subtract)
        F::neg(y1, Y1);
    else
        F::copy(y1, Y1);
    laJacobianAddTerms<F>(regs, stride, X1, y1, z1);
    if (F::isZero(regs + 4 * stride)) {  // H = 0
        if (F::isZero(regs + 5 * stride)) {
            takeH();
            laJacobianDouble<F>(c, regs, stride);
        } else {
            F::setSmall(X0, 1);
            F::setSmall(Y0, 1);
            F::setSmall(Z0, 0);
        }
        return;
    }
    laJacobianAddFinish<F>(regs, stride, z1);
}

// r := a where aMask is all ones, b where bMask is (the masks disjoint), r
// kept where both are 0.
template <class F>
LA_KERNEL_INLINE void laSelectWords(LaWord *r, const LaWord *a, LaWord aMask, const LaWord *b, LaWord bMask) {
    const LaWord keep = ~(aMask | bMask);
    for (LaWordLen k = 0; k < F::n; ++k) r[k] = (r[k] & keep) | (a[k] & aMask) | (b[k] & bMask);
}

// (X0, Y0, Z0) + h for the scalar multiplications with secret scalars:
// h = (X1, -Y1 where `negate` is all ones, Z1; Z1 = 1 for null, else
// followed by Z1^2 and Z1^3), the neutral point where `neutral1` is all
// ones. The neutral cases and the sign are taken by masks, and every
// product runs whatever the operands; the one branch is on h equal to the
// running sum (a doubling), which a scalar below the order of a point of
// prime order never meets.
template <class F>
LA_KERNEL_INLINE void laJacobianAddSecret(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride,
                                          const LaWord *X1, const LaWord *Y1, const LaWord *Z1, LaWord negate,
                                          LaWord neutral1) {
    constexpr LaWordLen n = F::n;
    LaWord *X0 = regs, *Y0 = regs + stride, *Z0 = regs + 2 * stride;
    LaWord kept[3 * n], y1[n], one[n];
    F::copy(kept, X0);
    F::copy(kept + n, Y0);
    F::copy(kept + 2 * n, Z0);
    F::setSmall(one, 1);
    const LaWord *z1 = Z1 != nullptr ? Z1 : one;
    laNegateWhere<F>(y1, Y1, negate);
    const LaWord neutral0 = laZeroMask<F>(Z0);
    laJacobianAddTerms<F>(regs, stride, X1, y1, Z1, Z1 != nullptr ? Z1 + n : nullptr);
    const LaWord hZero = laZeroMask<F>(regs + 4 * stride);
    const LaWord rZero = laZeroMask<F>(regs + 5 * stride);
    if ((hZero & rZero & ~neutral0 & ~neutral1) != 0) {
        F::copy(X0, X1);
        F::copy(Y0, y1);
        F::copy(Z0, z1);
        laJacobianDoubleFormulas<F>(c, regs, stride);
        return;
    }
    laJacobianAddFinish<F>(regs, stride, Z1);
    // h where the running sum was neutral, the sum kept where h is.
    const LaWord takeH = neutral0 & ~neutral1;
    laSelectWords<F>(X0, X1, takeH, kept, neutral1);
    laSelectWords<F>(Y0, y1, takeH, kept + n, neutral1);
    laSelectWords<F>(Z0, z1, takeH, kept + 2 * n, neutral1);
}

// The engine of a field F: the formulas above, each one function.
template <class F> struct LaCryptoEpEngineOf {
    static void dbl(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride) {
        laJacobianDouble<F>(c, regs, stride);
    }
    static void add(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, const LaWord *X1, const LaWord *Y1,
                    const LaWord *Z1, bool subtract) {
        laJacobianAdd<F>(c, regs, stride, X1, Y1, Z1, subtract);
    }
    static void dblSecret(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, unsigned int times) {
        for (unsigned int i = 0; i < times; ++i) laJacobianDoubleFormulas<F>(c, regs, stride);
    }
    static void addSecret(const LaCryptoEpConstants &c, LaWord *regs, LaWordLen stride, const LaWord *X1,
                          const LaWord *Y1, const LaWord *Z1, LaWord negate, LaWord neutral1) {
        laJacobianAddSecret<F>(c, regs, stride, X1, Y1, Z1, negate, neutral1);
    }
    static constexpr LaCryptoEpEngine with(const LaCryptoEpDomain *domain) { return with(domain, domain); }
    static constexpr LaCryptoEpEngine with(const LaCryptoEpDomain *domain, const LaCryptoEpDomain *fixedWindowDomain) {
        return {dbl, add, dblSecret, addSecret, domain, fixedWindowDomain};
    }
};
