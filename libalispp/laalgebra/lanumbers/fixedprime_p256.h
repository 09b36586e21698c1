#pragma once

// P-256 field arithmetic on 64-bit words: the fast reduction of a
// double-length value, and product-and-reduce routines in a portable form and
// one for processors with BMI2 and ADX (MULX with two carry chains). Both
// forms give the same words; one is chosen once per process. Internal to the
// fixed-prime kernels, exposed so that the tests can run both.

#include <cstdint>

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

// 2^256 - p, and its multiples k*c for k = -4 .. 5 as five-word two's
// complement values: the correction of a sum's signed top word.
struct Wide {
    LaWord w[5];
};

constexpr Wide multipleOfC(int k) {
    const LaWord *p = PRIME<LaFixedPrime::P256>.words;
    const LaWord c[4] = {~p[0] + 1, ~p[1], ~p[2], ~p[3]};  // p[0] is odd: no carry past word 0
    const LaWord m = static_cast<LaWord>(k < 0 ? -k : k);
    Wide r{};
    LaDoubleWord carry = 0;
    for (int i = 0; i < 4; ++i) {
        carry += static_cast<LaDoubleWord>(c[i]) * m;
        r.w[i] = static_cast<LaWord>(carry);
        carry >>= LA_WORD_BITS;
    }
    r.w[4] = static_cast<LaWord>(carry);
    if (k < 0) {
        LaWord carry1 = 1;  // two's complement: invert, add one
        for (LaWord &x : r.w) {
            x = ~x + carry1;
            carry1 = carry1 != 0 && x == 0;
        }
    }
    return r;
}

inline constexpr Wide MULTIPLES_OF_C[] = {multipleOfC(-4), multipleOfC(-3), multipleOfC(-2), multipleOfC(-1),
                                          multipleOfC(0),  multipleOfC(1),  multipleOfC(2),  multipleOfC(3),
                                          multipleOfC(4),  multipleOfC(5)};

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
// word k is folded back as k*(2^256 - p), which leaves a value in (-p, 2p)
// that one addition or subtraction of p settles. r may be t. Chains runs the
// five-word additions and subtractions (PortableChains or a form with the
// same results).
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

    // x = acc[0..3] + k*(2^256 - p), k the signed top word.
    const LaWord *kc = MULTIPLES_OF_C[static_cast<std::int64_t>(acc[4]) + 4].w;
    acc[4] = 0;
    Chains::template apply<false>(acc, kc[0], kc[1], kc[2], kc[3], kc[4]);
    const LaWord *p = PRIME<LaFixedPrime::P256>.words;
    if (static_cast<std::int64_t>(acc[4]) < 0) {
        Chains::template apply<false>(acc, p[0], p[1], p[2], p[3], 0);
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) r[i] = acc[i];
        return;
    }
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
