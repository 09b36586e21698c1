#pragma once

// P-256 field arithmetic on 64-bit words: the fast reduction of a
// double-length value, and product-and-reduce routines in a portable form and
// one for processors with BMI2 and ADX (MULX with two carry chains). Both
// forms give the same words; one is chosen once per process. Internal to the
// fixed-prime kernels, exposed so that the tests can run both.

#include <cstdint>

#include "laalgebra/lanumbers/fixedprime_base.h"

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

// The forms this processor runs, chosen on first use.
const Routines &routines();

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

// acc (four words and a signed top word) += or -= the term (s3, s2, s1, s0).
template <bool Subtract>
LA_KERNEL_INLINE void accumulate(LaWord *acc, LaWord s0, LaWord s1, LaWord s2, LaWord s3) {
    unsigned char c = 0;
    acc[0] = lakernels::carryChain<Subtract>(acc[0], s0, &c);
    acc[1] = lakernels::carryChain<Subtract>(acc[1], s1, &c);
    acc[2] = lakernels::carryChain<Subtract>(acc[2], s2, &c);
    acc[3] = lakernels::carryChain<Subtract>(acc[3], s3, &c);
    acc[4] = lakernels::carryChain<Subtract>(acc[4], 0, &c);
}

// r (4 words) = t mod p for any t of 8 words, by the published decomposition
// T = s1 + 2 s2 + 2 s3 + s4 + s5 - s6 - s7 - s8 - s9 with its 32-bit entries
// gathered into 64-bit words. The sum lies in (-4*2^256, 6*2^256); its top
// word k is folded back as k*(2^256 - p), which leaves a value in (-p, 2p)
// that one addition or subtraction of p settles. r may be t.
LA_KERNEL_INLINE void reduceWide(LaWord *r, const LaWord *t) {
    const LaWord t4 = t[4], t5 = t[5], t6 = t[6], t7 = t[7];
    LaWord acc[5] = {t[0], t[1], t[2], t[3], 0};  // s1
    // s2 + s3 = (t7, t6, t5 & HIGH, 0) + (t7 >> 32, t6 >> 32 | t7 << 32, t6 << 32, 0), added twice.
    unsigned char c = 0;
    const LaWord u1 = lakernels::addBit(t5 & HIGH, t6 << 32, &c);
    const LaWord u2 = lakernels::addBit(t6, (t6 >> 32) | (t7 << 32), &c);
    const LaWord u3 = lakernels::addBit(t7, t7 >> 32, &c);
    const LaWord u4 = c;
#pragma GCC unroll 2
    for (int twice = 0; twice < 2; ++twice) {
        c = 0;
        acc[1] = lakernels::addBit(acc[1], u1, &c);
        acc[2] = lakernels::addBit(acc[2], u2, &c);
        acc[3] = lakernels::addBit(acc[3], u3, &c);
        acc[4] = lakernels::addBit(acc[4], u4, &c);
    }
    accumulate<false>(acc, t4, t5 & LOW, 0, t7);                                                     // s4
    accumulate<false>(acc, (t4 >> 32) | (t5 << 32), (t5 >> 32) | (t6 & HIGH), t7, (t6 >> 32) | (t4 << 32));  // s5
    accumulate<true>(acc, (t5 >> 32) | (t6 << 32), t6 >> 32, 0, (t4 & LOW) | (t5 << 32));            // s6
    accumulate<true>(acc, t6, t7, 0, (t4 >> 32) | (t5 & HIGH));                                      // s7
    accumulate<true>(acc, (t6 >> 32) | (t7 << 32), (t7 >> 32) | (t4 << 32), (t4 >> 32) | (t5 << 32), t6 << 32);  // s8
    accumulate<true>(acc, t7, t4 & HIGH, t5, t6 & HIGH);                                             // s9

    // x = acc[0..3] + k*(2^256 - p), k the signed top word.
    const LaWord *kc = MULTIPLES_OF_C[static_cast<std::int64_t>(acc[4]) + 4].w;
    LaWord x[5];
    c = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) x[i] = lakernels::addBit(acc[i], kc[i], &c);
    x[4] = lakernels::addBit(0, kc[4], &c);
    const LaWord *p = PRIME<LaFixedPrime::P256>.words;
    if (static_cast<std::int64_t>(x[4]) < 0) {
        c = 0;
#pragma GCC unroll 4
        for (int i = 0; i < 4; ++i) r[i] = lakernels::addBit(x[i], p[i], &c);
        return;
    }
    // x < 2p: x - p when that does not borrow.
    LaWord d[4];
    unsigned char borrow = 0;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) d[i] = lakernels::subBit(x[i], p[i], &borrow);
    lakernels::subBit(x[4], 0, &borrow);
    const LaWord keep = LaWord{0} - borrow;
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) r[i] = (x[i] & keep) | (d[i] & ~keep);
}

}  // namespace lafixedprime::p256
