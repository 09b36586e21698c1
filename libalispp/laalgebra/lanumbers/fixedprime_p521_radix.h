#pragma once

// P-521 elements in radix 2^58: nine limbs, limb i of weight 2^(58i), not
// fully carried. As 2^522 = 2 mod p, a product's columns 9..16 fold into
// 0..7 twice over, and each column of a product sums in 128 bits without a
// carry chain between the columns; additions and subtractions carry in one
// step that runs on all limbs at once. Nothing branches on the values.
//
// A reduced element has limbs 0..7 below 2^58 + 2^12 and limb 8 below
// 2^57 + 2^6; every operation takes and gives reduced elements (r may be an
// operand), but the uncarried ones (twice, thrice, sumAndDifference), whose
// limbs stay below 2^61: the products and add take those too. The canonical
// form (canonical, zeroMask, toWords) has limbs below 2^58, limb 8 below
// 2^57 and a value below p.

#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/lalimbs.h"
#include "laalgebra/lanumbers/wordbits.h"

namespace lafixedprime::p521::radix58 {

inline constexpr int LIMBS = 9;
inline constexpr int BITS = 58;
inline constexpr LaWord MASK = (LaWord{1} << BITS) - 1;
inline constexpr LaWord TOP_MASK = (LaWord{1} << (BITS - 1)) - 1;  // limb 8 of p
using Wide = unsigned __int128;

// One step of carries on limbs below 2^63: each limb keeps its own bits
// and takes the carry of the limb below; limb 8 carries past bit 521 into
// limb 0 (2^521 = 1 mod p).
LA_KERNEL_INLINE void carry(LaWord *r, const LaWord *t) {
    LaWord c[LIMBS];
#pragma GCC unroll 8
    for (int i = 0; i < LIMBS - 1; ++i) c[i] = t[i] >> BITS;
    const LaWord top = t[LIMBS - 1] >> (BITS - 1);
    r[LIMBS - 1] = (t[LIMBS - 1] & TOP_MASK) + c[LIMBS - 2];
#pragma GCC unroll 7
    for (int i = LIMBS - 2; i > 0; --i) r[i] = (t[i] & MASK) + c[i - 1];
    r[0] = (t[0] & MASK) + top;
}

// Limb i of k*p (k = 1, 2).
template <int K> inline constexpr LaWord P_LIMB = K * MASK;
template <int K> inline constexpr LaWord P_TOP = K * TOP_MASK;

LA_KERNEL_INLINE void add(LaWord *r, const LaWord *a, const LaWord *b) {
    LaWord t[LIMBS];
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) t[i] = a[i] + b[i];
    carry(r, t);
}

// Uncarried: 2a, 3a, and a + b with a - b + 2p.
LA_KERNEL_INLINE void twice(LaWord *r, const LaWord *a) {
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) r[i] = 2 * a[i];
}

LA_KERNEL_INLINE void thrice(LaWord *r, const LaWord *a) {
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) r[i] = 3 * a[i];
}

LA_KERNEL_INLINE void sumAndDifference(LaWord *s, LaWord *d, const LaWord *a, const LaWord *b) {
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) {
        const LaWord x = a[i], y = b[i];
        s[i] = x + y;
        d[i] = x + (i + 1 < LIMBS ? P_LIMB<2> : P_TOP<2>) - y;
    }
}

// a - b + 2p: each limb of 2p exceeds that of a reduced b.
LA_KERNEL_INLINE void sub(LaWord *r, const LaWord *a, const LaWord *b) {
    LaWord t[LIMBS];
#pragma GCC unroll 8
    for (int i = 0; i < LIMBS - 1; ++i) t[i] = a[i] + P_LIMB<2> - b[i];
    t[LIMBS - 1] = a[LIMBS - 1] + P_TOP<2> - b[LIMBS - 1];
    carry(r, t);
}

LA_KERNEL_INLINE void neg(LaWord *r, const LaWord *a) {
    LaWord t[LIMBS];
#pragma GCC unroll 8
    for (int i = 0; i < LIMBS - 1; ++i) t[i] = P_LIMB<2> - a[i];
    t[LIMBS - 1] = P_TOP<2> - a[LIMBS - 1];
    carry(r, t);
}

// a/2: the value's parity is limb 0's; p is added to an odd value, then
// each limb shifts down and takes the low bit of the limb above as its bit 57.
LA_KERNEL_INLINE void half(LaWord *r, const LaWord *a) {
    const LaWord odd = LaWord{0} - (a[0] & 1);
    LaWord u[LIMBS], t[LIMBS];
#pragma GCC unroll 8
    for (int i = 0; i < LIMBS - 1; ++i) u[i] = a[i] + (P_LIMB<1> & odd);
    u[LIMBS - 1] = a[LIMBS - 1] + (P_TOP<1> & odd);
#pragma GCC unroll 8
    for (int i = 0; i < LIMBS - 1; ++i) t[i] = (u[i] >> 1) + ((u[i + 1] & 1) << (BITS - 1));
    t[LIMBS - 1] = u[LIMBS - 1] >> 1;
    carry(r, t);
}

// The columns c[0..8] of a product (below 2^127 each) carried into r; the
// carry out of limb 8 adds below 2^12 to limb 1.
LA_KERNEL_INLINE void carryColumns(LaWord *r, Wide *c) {
#pragma GCC unroll 8
    for (int k = 0; k < LIMBS - 1; ++k) {
        r[k] = static_cast<LaWord>(c[k]) & MASK;
        c[k + 1] += c[k] >> BITS;
    }
    r[LIMBS - 1] = static_cast<LaWord>(c[LIMBS - 1]) & TOP_MASK;
    const Wide top = (c[LIMBS - 1] >> (BITS - 1)) + r[0];
    r[0] = static_cast<LaWord>(top) & MASK;
    r[1] += static_cast<LaWord>(top >> BITS);
}

// Column k takes a[i]*b[k-i] and, for the terms of weight 2^(58(k+9)),
// a[i]*2b[k+9-i]: nine terms below 2^123 for limbs below 2^61.
LA_KERNEL_INLINE void mulColumns(LaWord *r, const LaWord *a, const LaWord *b) {
    LaWord b2[LIMBS];
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) b2[i] = 2 * b[i];
    Wide c[LIMBS];
#pragma GCC unroll 9
    for (int k = 0; k < LIMBS; ++k) {
        Wide s = 0;
#pragma GCC unroll 9
        for (int i = 0; i < LIMBS; ++i)
            s += static_cast<Wide>(a[i]) * (i <= k ? b[k - i] : b2[k + LIMBS - i]);
        c[k] = s;
    }
    carryColumns(r, c);
}

// The cross products once, doubled by the factor on one operand (4 for
// those that fold).
LA_KERNEL_INLINE void sqrColumns(LaWord *r, const LaWord *a) {
    LaWord a2[LIMBS], a4[LIMBS];
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) {
        a2[i] = 2 * a[i];
        a4[i] = 4 * a[i];
    }
    Wide c[LIMBS];
#pragma GCC unroll 9
    for (int k = 0; k < LIMBS; ++k) {
        Wide s = 0;
#pragma GCC unroll 9
        for (int i = 0; i < LIMBS; ++i) {
            // Pairs i <= j with i + j = k, then those with i + j = k + 9.
            const int j = i <= k ? k - i : k + LIMBS - i;
            if (j < i) continue;
            const bool folds = i > k;
            const LaWord f = i == j ? (folds ? a2[j] : a[j]) : (folds ? a4[j] : a2[j]);
            s += static_cast<Wide>(a[i]) * f;
        }
        c[k] = s;
    }
    carryColumns(r, c);
}

// The products as routines (fixedprime_p521.cpp): inlined into the point
// formulas, the scalar multiplication took about 1.4 times as long.
void mul(LaWord *r, const LaWord *a, const LaWord *b);
void sqr(LaWord *r, const LaWord *a);

// The canonical form of a reduced element: two passes of serial carries
// (the second wrap cannot carry on), then p itself taken to 0.
LA_KERNEL_INLINE void canonical(LaWord *r, const LaWord *a) {
    LaWord t[LIMBS];
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) t[i] = a[i];
#pragma GCC unroll 2
    for (int pass = 0; pass < 2; ++pass) {
#pragma GCC unroll 8
        for (int i = 0; i < LIMBS - 1; ++i) {
            t[i + 1] += t[i] >> BITS;
            t[i] &= MASK;
        }
        t[0] += t[LIMBS - 1] >> (BITS - 1);
        t[LIMBS - 1] &= TOP_MASK;
    }
    // t + 1 reaches 2^521 exactly when t = p.
    LaWord all = t[LIMBS - 1] ^ TOP_MASK;
#pragma GCC unroll 8
    for (int i = 0; i < LIMBS - 1; ++i) all |= t[i] ^ MASK;
    const LaWord keep = ~laEqualMask(all, 0);
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) r[i] = t[i] & keep;
}

// All ones when a = 0 mod p, else 0.
LA_KERNEL_INLINE LaWord zeroMask(const LaWord *a) {
    LaWord t[LIMBS];
    canonical(t, a);
    LaWord any = 0;
#pragma GCC unroll 9
    for (int i = 0; i < LIMBS; ++i) any |= t[i];
    return laEqualMask(any, 0);
}

// Conversions in place from and to the nine words of an element below p.
inline void fromWords(LaWord *x) {
    LaWord limbs[LIMBS];
    laSplitLimbs(limbs, LIMBS, BITS, x, LIMBS);
    for (int i = 0; i < LIMBS; ++i) x[i] = limbs[i];
}

inline void toWords(LaWord *x) {
    LaWord limbs[LIMBS];
    canonical(limbs, x);
    laJoinLimbs(x, LIMBS, limbs, LIMBS, BITS);
}

}  // namespace lafixedprime::p521::radix58
