#pragma once

// Bodies of the fixed-length word kernels, written once for any length and
// called with a constant n, so that each row's word loop unrolls into
// straight-line code. The generic reductions share the final step.

#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

#if defined(__x86_64__)
#include <x86intrin.h>
#endif

#define LA_KERNEL_INLINE inline __attribute__((always_inline))

namespace lakernels {

// The output registers of an asm block, in order, stored from r on.
template <class... Words> LA_KERNEL_INLINE void storeRegisters(LaWord *r, Words... words) {
    LaWordLen k = 0;
    ((r[k++] = words), ...);
}

// a + b + *carry (Subtract false) or a - b - *borrow (true) with a one-bit
// carry, so that the fixed-length chains become add/adc or sub/sbb where the
// processor has them.
template <bool Subtract> LA_KERNEL_INLINE LaWord carryChain(LaWord a, LaWord b, unsigned char *carry) {
#if defined(__x86_64__)
    unsigned long long r;
    *carry = Subtract ? _subborrow_u64(*carry, a, b, &r) : _addcarry_u64(*carry, a, b, &r);
    return r;
#else
    LaWord c = *carry;
    const LaWord r = Subtract ? subWordsBorrow(a, b, &c) : addWordsCarry(a, b, &c);
    *carry = static_cast<unsigned char>(c);
    return r;
#endif
}

LA_KERNEL_INLINE LaWord addBit(LaWord a, LaWord b, unsigned char *carry) { return carryChain<false>(a, b, carry); }
LA_KERNEL_INLINE LaWord subBit(LaWord a, LaWord b, unsigned char *borrow) { return carryChain<true>(a, b, borrow); }

// out[0..n-1] += a[0..n-1] when bit is 1, unchanged when it is 0, without a
// branch on bit; returns the carry out.
LA_KERNEL_INLINE LaWord addWhenBit(LaWord *out, const LaWord *a, LaWord bit, LaWordLen n) {
    const LaWord mask = laOpaqueWord(0 - bit);
    unsigned char carry = 0;
#pragma GCC unroll 64
    for (LaWordLen k = 0; k < n; ++k) out[k] = addBit(out[k], a[k] & mask, &carry);
    return carry;
}

// a[0..n-1] += x with the carry run through all n words (no branch on the
// values); returns the carry out.
LA_KERNEL_INLINE LaWord addWordThrough(LaWord *a, LaWord x, LaWordLen n) {
    unsigned char carry = 0;
    a[0] = addBit(a[0], x, &carry);
#pragma GCC unroll 64
    for (LaWordLen k = 1; k < n; ++k) a[k] = addBit(a[k], 0, &carry);
    return carry;
}

// out[0..2n-1] = a*b by operand scanning, one row per word of b.
LA_KERNEL_INLINE void mulRows(LaWord *__restrict out, const LaWord *__restrict a, const LaWord *__restrict b, LaWordLen n) {
    LaWord carry = 0;
#pragma GCC unroll 17
    for (LaWordLen i = 0; i < n; ++i) out[i] = mulAddWord(a[i], b[0], &carry);
    out[n] = carry;
    for (LaWordLen j = 1; j < n; ++j) {
        carry = 0;
        const LaWord bj = b[j];
#pragma GCC unroll 17
        for (LaWordLen i = 0; i < n; ++i) out[i + j] = mulAddAddWord(a[i], bj, out[i + j], &carry);
        out[j + n] = carry;
    }
}

// out[0..2n-1] = a^2: cross products once, doubled by a one-bit shift, then
// the squares on the diagonal. n >= 2.
LA_KERNEL_INLINE void sqrRows(LaWord *__restrict out, const LaWord *__restrict a, LaWordLen n) {
    out[0] = 0;
    LaWord carry = 0;
#pragma GCC unroll 17
    for (LaWordLen j = 1; j < n; ++j) out[j] = mulAddWord(a[j], a[0], &carry);
    out[n] = carry;
    for (LaWordLen i = 1; i + 1 < n; ++i) {
        carry = 0;
        const LaWord ai = a[i];
#pragma GCC unroll 17
        for (LaWordLen j = i + 1; j < n; ++j) out[i + j] = mulAddAddWord(a[j], ai, out[i + j], &carry);
        out[i + n] = carry;
    }
    const LaWordLen top = 2 * n - 1;
    out[top] = out[top - 1] >> (LA_WORD_BITS - 1);
#pragma GCC unroll 34
    for (LaWordLen k = top - 1; k > 0; --k) out[k] = (out[k] << 1) | (out[k - 1] >> (LA_WORD_BITS - 1));
    out[0] <<= 1;
    carry = 0;
#pragma GCC unroll 17
    for (LaWordLen i = 0; i < n; ++i) {
        out[2 * i] = mulAddAddWord(a[i], a[i], out[2 * i], &carry);
        out[2 * i + 1] = addWordsCarry(out[2 * i + 1], 0, &carry);
    }
}

// Word-by-word REDC rows on t (2n words): row i picks u = t[i]*mPrime, keeps
// it in t[i] and adds u*m at word i. The carry out of word i+n-1 enters word
// i+n together with the carry left at that word by the row before, so that
// t[n..2n-1] plus the returned carry (0 or 1) as word 2n is (T + U*m)/R.
// Sparse: words 1..n-2 of m are zero and are skipped (n >= 2).
template <bool Sparse>
LA_KERNEL_INLINE LaWord montRows(LaWord *__restrict t, const LaWord *__restrict m, LaWord mPrime, LaWordLen n) {
    LaWord top = 0;
    for (LaWordLen i = 0; i < n; ++i) {
        const LaWord u = t[i] * mPrime;
        LaWord carry = t[i];
        t[i] = u;
        mulAddWord(m[0], u, &carry);
        if constexpr (Sparse) {
#pragma GCC unroll 16
            for (LaWordLen k = 1; k + 1 < n; ++k) t[i + k] = addWordsCarry(t[i + k], 0, &carry);
            t[i + n - 1] = mulAddAddWord(m[n - 1], u, t[i + n - 1], &carry);
        } else {
#pragma GCC unroll 16
            for (LaWordLen k = 1; k < n; ++k) t[i + k] = mulAddAddWord(m[k], u, t[i + k], &carry);
        }
        const LaDoubleWord sum = static_cast<LaDoubleWord>(t[i + n]) + carry + top;
        t[i + n] = static_cast<LaWord>(sum);
        top = static_cast<LaWord>(sum >> LA_WORD_BITS);
    }
    return top;
}

// -1, 0 or 1: a against b over n words, from the top word down.
LA_KERNEL_INLINE int compareRows(const LaWord *a, const LaWord *b, LaWordLen n) {
#pragma GCC unroll 17
    for (LaWordLen i = n; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// out = x (+ overflow*R) less m when that value is not below m (below 2m),
// without a branch on the value: the borrow of x - m decides, and m masked by
// it is subtracted either way. out may be x. Returns -1 without subtraction,
// else the borrow of the subtraction.
LA_KERNEL_INLINE int reduceOnce(LaWord *out, const LaWord *x, const LaWord *m, LaWord overflow, LaWordLen n) {
    unsigned char below = 0;
#pragma GCC unroll 17
    for (LaWordLen k = 0; k < n; ++k) (void)subBit(x[k], m[k], &below);
    const LaWord keep = static_cast<LaWord>(below) & (overflow ^ 1);
    const LaWord mask = laOpaqueWord(keep - 1);
    unsigned char borrow = 0;
#pragma GCC unroll 17
    for (LaWordLen k = 0; k < n; ++k) out[k] = subBit(x[k], m[k] & mask, &borrow);
    return static_cast<int>(below) - 2 * static_cast<int>(keep);
}

// Final step of a full reduction: t[0..n-1] = t[n..2n-1] (+ overflow*R),
// reduced once by reduceOnce.
LA_KERNEL_INLINE int montFinish(LaWord *t, const LaWord *m, LaWord overflow, LaWordLen n) {
    return reduceOnce(t, t + n, m, overflow, n);
}

}  // namespace lakernels
