#pragma once

// P-256 field arithmetic on 64-bit words: the fast reduction of a
// double-length value, and product-and-reduce routines in a portable form and
// one for processors with BMI2 and ADX (MULX with two carry chains). Both
// forms give the same words; one is chosen once per process. Internal to the
// fixed-prime kernels, exposed so that the tests can run both.

#include "laalgebra/lanumbers/fixedprime_field.h"

namespace lafixedprime::p256 {

// r = a*b mod p and r = a^2 mod p for reduced a and b (4 words each); r may
// be a or b.
using MulFn = void (*)(LaWord *r, const LaWord *a, const LaWord *b);
using SqrFn = void (*)(LaWord *r, const LaWord *a);

void mulPortable(LaWord *r, const LaWord *a, const LaWord *b);
void sqrPortable(LaWord *r, const LaWord *a);
// Only on x86-64 processors with BMI2 and ADX (see adxAvailable).
void mulAdx(LaWord *r, const LaWord *a, const LaWord *b);
void sqrAdx(LaWord *r, const LaWord *a);
bool adxAvailable();

struct Routines {
    MulFn mul;
    SqrFn sqr;
};

Routines chooseRoutines();
// The forms this processor runs, chosen on first use.
inline const Routines &routines() {
    static const Routines chosen = chooseRoutines();
    return chosen;
}

inline constexpr LaWord LOW = 0xFFFFFFFF, HIGH = ~LOW;

// The fold of a sum's signed top word k (-4 <= k <= 5) into its four low
// words: k*(2^256 - p), plus p when k < 0, which together leave the sums of
// reduceWide in [0, 2p). Both are j*(2^256 - p) mod 2^256 with j = k, or
// k - 1 when k < 0, and these words are made from k by shifts and masks
// (no branch, no table): (j, -(j << 32) - [k < 0], -[k > 0],
// (j << 32) - j - [k > 0]).
struct Fold {
    LaWord w[4];
};

LA_KERNEL_INLINE Fold foldOfTop(LaWord k) {
    const LaWord below = LaWord{0} - (k >> (LA_WORD_BITS - 1));
    const LaWord above = LaWord{0} - ((LaWord{0} - k) >> (LA_WORD_BITS - 1));
    const LaWord j = k + below, shifted = j << 32;
    return {{j, below - shifted, above, shifted - j + above}};
}

// Five-word carry chains in portable form: acc += s or acc -= s mod 2^320.
struct PortableChains {
    template <bool Subtract>
    static LA_KERNEL_INLINE void apply(LaWord *acc, LaWord s0, LaWord s1, LaWord s2, LaWord s3, LaWord s4) {
        unsigned char c = 0;
        acc[0] = lakernels::carryChain<Subtract>(acc[0], s0, &c);
        acc[1] = lakernels::carryChain<Subtract>(acc[1], s1, &c);
        acc[2] = lakernels::carryChain<Subtract>(acc[2], s2, &c);
        acc[3] = lakernels::carryChain<Subtract>(acc[3], s3, &c);
        acc[4] = lakernels::carryChain<Subtract>(acc[4], s4, &c);
    }
};

// r (4 words) = t mod p for any t of 8 words, by the published decomposition
// T = s1 + 2 s2 + 2 s3 + s4 + s5 - s6 - s7 - s8 - s9 with its 32-bit entries
// gathered into 64-bit words. The sum lies in (-4*2^256, 6*2^256); its top
// word is folded back (foldOfTop), which leaves a value in [0, 2p) that a
// subtraction of p, kept by the borrow's mask, settles: no branch and no
// memory index depends on t, which may be secret. r may be t. Chains runs
// the five-word additions and subtractions (PortableChains or a form with
// the same results).
template <class Chains> LA_KERNEL_INLINE void reduceWide(LaWord *r, const LaWord *t) {
    const LaWord t4 = t[4], t5 = t[5], t6 = t[6], t7 = t[7];
    // u = s2 + s3 = (t7, t6, t5 & HIGH, 0) + (t7 >> 32, t6 >> 32 | t7 << 32, t6 << 32, 0)
    LaWord u[5] = {0, t5 & HIGH, t6, t7, 0};
    Chains::template apply<false>(u, 0, t6 << 32, (t6 >> 32) | (t7 << 32), t7 >> 32, 0);
    LaWord acc[5] = {t[0], t[1], t[2], t[3], 0};  // s1
    Chains::template apply<false>(acc, 0, u[1], u[2], u[3], u[4]);
    Chains::template apply<false>(acc, 0, u[1], u[2], u[3], u[4]);
    Chains::template apply<false>(acc, t4, t5 & LOW, 0, t7, 0);  // s4
    Chains::template apply<false>(acc, (t4 >> 32) | (t5 << 32), (t5 >> 32) | (t6 & HIGH), t7,
                                  (t6 >> 32) | (t4 << 32), 0);                                          // s5
    Chains::template apply<true>(acc, (t5 >> 32) | (t6 << 32), t6 >> 32, 0, (t4 & LOW) | (t5 << 32), 0);  // s6
    Chains::template apply<true>(acc, t6, t7, 0, (t4 >> 32) | (t5 & HIGH), 0);                            // s7
    Chains::template apply<true>(acc, (t6 >> 32) | (t7 << 32), (t7 >> 32) | (t4 << 32), (t4 >> 32) | (t5 << 32),
                                 t6 << 32, 0);                                                          // s8
    Chains::template apply<true>(acc, t7, t4 & HIGH, t5, t6 & HIGH, 0);                                   // s9

    const Fold f = foldOfTop(acc[4]);
    acc[4] = 0;
    Chains::template apply<false>(acc, f.w[0], f.w[1], f.w[2], f.w[3], 0);
    const LaWord *p = PRIME<LaFixedPrime::P256>.words;
    // x < 2p: x - p when that does not borrow.
    LaWord d[5] = {acc[0], acc[1], acc[2], acc[3], acc[4]};
    Chains::template apply<true>(d, p[0], p[1], p[2], p[3], 0);
    const LaWord keep = LaWord{0} - (d[4] >> (LA_WORD_BITS - 1));
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) r[i] = (acc[i] & keep) | (d[i] & ~keep);
}

// The portable product-and-reduce routines, inline.
struct PortableProducts {
    static LA_KERNEL_INLINE void mul(LaWord *r, const LaWord *a, const LaWord *b) {
        LaWord t[8];
        lakernels::mulRows(t, a, b, 4);
        reduceWide<PortableChains>(r, t);
    }
    static LA_KERNEL_INLINE void sqr(LaWord *r, const LaWord *a) {
        LaWord t[8];
        lakernels::sqrRows(t, a, 4);
        reduceWide<PortableChains>(r, t);
    }
};

}  // namespace lafixedprime::p256
