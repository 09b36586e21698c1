#pragma once

// Fixed-length word kernels: full products, squares and Montgomery
// reductions of numbers held as arrays of 64-bit words, least significant
// word first. One kernel per length, rows straight-line code; no state, no
// allocation, no error reporting.
//
// Product and square: out holds 2N words and must not overlap a or b;
// nothing beyond out[2N-1] is written.
//
// Montgomery reduction of T (2N words, in place) by the odd modulus m (N
// words, non-zero top word) with mPrime = -m^-1 mod 2^64, R = 2^(64N):
// T[0..N-1] = T*R^-1 mod m, fully reduced when T < m*R. T[N..2N-1] is left
// holding the value before the final subtraction. Status: -1 when no final
// subtraction was made, else its borrow (0: the value was >= m and fitted in
// 2N words, 1: it had overflowed 2N words). The sparse variants require
// words 1..N-2 of m to be zero.

#include "labasic/latypes.h"

// Members exist for N in {3, 4, 5, 6, 7, 8, 9, 12, 16, 17}.
template <int N> void mulWordsFixed(LaWord *out, const LaWord *a, const LaWord *b);
template <int N> void sqrWordsFixed(LaWord *out, const LaWord *a);
// Members exist for N in {3, 4, 5, 6, 7, 8, 12, 16}, Sparse false or true.
template <int N, bool Sparse> int montReduceWordsFixed(LaWord *t, const LaWord *m, LaWord mPrime);

// The kernels by name (references to the members above).
inline constexpr auto &mulWords3 = mulWordsFixed<3>, &mulWords4 = mulWordsFixed<4>, &mulWords5 = mulWordsFixed<5>, &mulWords6 = mulWordsFixed<6>, &mulWords7 = mulWordsFixed<7>, &mulWords8 = mulWordsFixed<8>, &mulWords9 = mulWordsFixed<9>, &mulWords12 = mulWordsFixed<12>, &mulWords16 = mulWordsFixed<16>, &mulWords17 = mulWordsFixed<17>;
inline constexpr auto &sqrWords3 = sqrWordsFixed<3>, &sqrWords4 = sqrWordsFixed<4>, &sqrWords5 = sqrWordsFixed<5>, &sqrWords6 = sqrWordsFixed<6>, &sqrWords7 = sqrWordsFixed<7>, &sqrWords8 = sqrWordsFixed<8>, &sqrWords9 = sqrWordsFixed<9>, &sqrWords12 = sqrWordsFixed<12>, &sqrWords16 = sqrWordsFixed<16>, &sqrWords17 = sqrWordsFixed<17>;
inline constexpr auto &montReduceWords3 = montReduceWordsFixed<3, false>, &montReduceWords4 = montReduceWordsFixed<4, false>, &montReduceWords5 = montReduceWordsFixed<5, false>, &montReduceWords6 = montReduceWordsFixed<6, false>, &montReduceWords7 = montReduceWordsFixed<7, false>, &montReduceWords8 = montReduceWordsFixed<8, false>, &montReduceWords12 = montReduceWordsFixed<12, false>, &montReduceWords16 = montReduceWordsFixed<16, false>;
inline constexpr auto &montReduceSparseWords3 = montReduceWordsFixed<3, true>, &montReduceSparseWords4 = montReduceWordsFixed<4, true>, &montReduceSparseWords5 = montReduceWordsFixed<5, true>, &montReduceSparseWords6 = montReduceWordsFixed<6, true>, &montReduceSparseWords7 = montReduceWordsFixed<7, true>, &montReduceSparseWords8 = montReduceWordsFixed<8, true>, &montReduceSparseWords12 = montReduceWordsFixed<12, true>, &montReduceSparseWords16 = montReduceWordsFixed<16, true>;

// Montgomery reduction of any length n >= 1 (T 2n words, m n words); same
// result and status as the fixed kernels.
int montReduceWords(LaWord *t, const LaWord *m, LaWord mPrime, int n);

// Lazy reduction for a modulus extended by one zero top word (n = its
// length): T[0..n-1] = (T + U*m)/R truncated to n words, U the quotient
// words; no comparison, no subtraction, the carry out of word 2n-1 dropped.
// Inputs below 2m give results below 2m.
void montReduceWordsLazy(LaWord *t, const LaWord *m, LaWord mPrime, int n);
