#pragma once

// Field kernels of six fixed curve primes: reduction of a double-length
// value by the special form of the prime, and nine operations on fully
// reduced elements of n words (least significant first; elements stay in
// ordinary, non-Montgomery form).
//
//   prime       n  value
//   secp160r1   3  2^160 - 2^31 - 1
//   P-192       3  2^192 - 2^64 - 1
//   P-224       4  2^224 - 2^96 + 1
//   P-256       4  2^256 - 2^224 + 2^192 + 2^96 - 1
//   P-384       6  2^384 - 2^128 - 2^96 + 2^32 - 1
//   P-521       9  2^521 - 1
//
// The target x of negMod*, mulMod* and sqrMod* is a buffer of 3n words: the
// value in words 0..n-1, then 2n scratch words those operations overwrite.
// Other operands need only their n value words. y may be x itself.
// The reductions and the field operations take the same steps whatever the
// values (no branch on them, no memory index by them); the element tests
// answer with a bool.

#include "labasic/latypes.h"

// The primes, in this order.
enum class LaFixedPrime { SECP160R1, P192, P224, P256, P384, P521 };

// The prime as a constant array of its n words, and n.
const LaWord *laFixedPrimeWords(LaFixedPrime prime);
LaWordLen laFixedPrimeWordLen(LaFixedPrime prime);

// Reductions in place on T (2n words): T[0..n-1] = T mod p. Words always zero
// for a value below p^2 are not read (word 5 for secp160r1, 7 for P-224, 17
// for P-521); any values in the others are reduced. Upper words on return: secp160r1 clears words
// 3, 4 and the upper half of word 2; P-192 clears 3..5; P-224 clears the
// upper half of word 3 and words 4..6; P-256 clears 4..7; P-384 clears 6..11;
// P-521 leaves 9..17 as they were.
void reduceSecp160r1(LaWord *t);
void reduceP192(LaWord *t);
void reduceP224(LaWord *t);
void reduceP256(LaWord *t);
void reduceP384(LaWord *t);
void reduceP521(LaWord *t);

// Special-prime kernels of a modulus: t (2n words) = a*b (or a^2), then the
// reduction of the prime on t; the result is in t[0..n-1]. t must not
// overlap a or b.
template <LaFixedPrime P> void specialMulFixed(LaWord *t, const LaWord *a, const LaWord *b);
template <LaFixedPrime P> void specialSqrFixed(LaWord *t, const LaWord *a);
// P-256 and P-521 multiply and square with fused product-and-reduce
// routines (P-521 leaves t[9..17] as they were).
template <> void specialMulFixed<LaFixedPrime::P256>(LaWord *t, const LaWord *a, const LaWord *b);
template <> void specialSqrFixed<LaFixedPrime::P256>(LaWord *t, const LaWord *a);
template <> void specialMulFixed<LaFixedPrime::P521>(LaWord *t, const LaWord *a, const LaWord *b);
template <> void specialSqrFixed<LaFixedPrime::P521>(LaWord *t, const LaWord *a);
inline constexpr auto &specialMulSecp160r1 = specialMulFixed<LaFixedPrime::SECP160R1>, &specialMulP192 = specialMulFixed<LaFixedPrime::P192>, &specialMulP224 = specialMulFixed<LaFixedPrime::P224>, &specialMulP256 = specialMulFixed<LaFixedPrime::P256>, &specialMulP384 = specialMulFixed<LaFixedPrime::P384>, &specialMulP521 = specialMulFixed<LaFixedPrime::P521>;
inline constexpr auto &specialSqrSecp160r1 = specialSqrFixed<LaFixedPrime::SECP160R1>, &specialSqrP192 = specialSqrFixed<LaFixedPrime::P192>, &specialSqrP224 = specialSqrFixed<LaFixedPrime::P224>, &specialSqrP256 = specialSqrFixed<LaFixedPrime::P256>, &specialSqrP384 = specialSqrFixed<LaFixedPrime::P384>, &specialSqrP521 = specialSqrFixed<LaFixedPrime::P521>;

// Element tests and copy, shared by the primes of equal n.
template <int N> void copyWordsFixed(LaWord *dst, const LaWord *src);
template <int N> bool equalWordsFixed(const LaWord *a, const LaWord *b);
template <int N> bool isZeroWordsFixed(const LaWord *a);
template <int N> bool isOneWordsFixed(const LaWord *a);  // word 0 is 1, the others 0
inline constexpr auto &copyWords3 = copyWordsFixed<3>, &copyWords4 = copyWordsFixed<4>, &copyWords6 = copyWordsFixed<6>, &copyWords9 = copyWordsFixed<9>;
inline constexpr auto &equalWords3 = equalWordsFixed<3>, &equalWords4 = equalWordsFixed<4>, &equalWords6 = equalWordsFixed<6>, &equalWords9 = equalWordsFixed<9>;
inline constexpr auto &isZeroWords3 = isZeroWordsFixed<3>, &isZeroWords4 = isZeroWordsFixed<4>, &isZeroWords6 = isZeroWordsFixed<6>, &isZeroWords9 = isZeroWordsFixed<9>;
inline constexpr auto &isOneWords3 = isOneWordsFixed<3>, &isOneWords4 = isOneWordsFixed<4>, &isOneWords6 = isOneWordsFixed<6>, &isOneWords9 = isOneWordsFixed<9>;

// Field operations of each prime:
//   negMod(x)     x = -x mod p; 0 stays 0 and its scratch words are not written
//   addMod(x, y)  x = x + y mod p; returns -1 when no subtraction of p was
//                 needed, else 1 if the sum carried out of n words, 0 if not
//   subMod(x, y)  x = x - y mod p; returns 1 when p was added back, else 0
//   mulMod(x, y)  x = x*y mod p
//   sqrMod(x)     x = x^2 mod p
template <LaFixedPrime P> void negModFixed(LaWord *x);
template <LaFixedPrime P> int addModFixed(LaWord *x, const LaWord *y);
template <LaFixedPrime P> int subModFixed(LaWord *x, const LaWord *y);
template <LaFixedPrime P> void mulModFixed(LaWord *x, const LaWord *y);
template <LaFixedPrime P> void sqrModFixed(LaWord *x);
template <> void mulModFixed<LaFixedPrime::P256>(LaWord *x, const LaWord *y);
template <> void sqrModFixed<LaFixedPrime::P256>(LaWord *x);
template <> void mulModFixed<LaFixedPrime::P521>(LaWord *x, const LaWord *y);
template <> void sqrModFixed<LaFixedPrime::P521>(LaWord *x);
inline constexpr auto &negModSecp160r1 = negModFixed<LaFixedPrime::SECP160R1>, &negModP192 = negModFixed<LaFixedPrime::P192>, &negModP224 = negModFixed<LaFixedPrime::P224>, &negModP256 = negModFixed<LaFixedPrime::P256>, &negModP384 = negModFixed<LaFixedPrime::P384>, &negModP521 = negModFixed<LaFixedPrime::P521>;
inline constexpr auto &addModSecp160r1 = addModFixed<LaFixedPrime::SECP160R1>, &addModP192 = addModFixed<LaFixedPrime::P192>, &addModP224 = addModFixed<LaFixedPrime::P224>, &addModP256 = addModFixed<LaFixedPrime::P256>, &addModP384 = addModFixed<LaFixedPrime::P384>, &addModP521 = addModFixed<LaFixedPrime::P521>;
inline constexpr auto &subModSecp160r1 = subModFixed<LaFixedPrime::SECP160R1>, &subModP192 = subModFixed<LaFixedPrime::P192>, &subModP224 = subModFixed<LaFixedPrime::P224>, &subModP256 = subModFixed<LaFixedPrime::P256>, &subModP384 = subModFixed<LaFixedPrime::P384>, &subModP521 = subModFixed<LaFixedPrime::P521>;
inline constexpr auto &mulModSecp160r1 = mulModFixed<LaFixedPrime::SECP160R1>, &mulModP192 = mulModFixed<LaFixedPrime::P192>, &mulModP224 = mulModFixed<LaFixedPrime::P224>, &mulModP256 = mulModFixed<LaFixedPrime::P256>, &mulModP384 = mulModFixed<LaFixedPrime::P384>, &mulModP521 = mulModFixed<LaFixedPrime::P521>;
inline constexpr auto &sqrModSecp160r1 = sqrModFixed<LaFixedPrime::SECP160R1>, &sqrModP192 = sqrModFixed<LaFixedPrime::P192>, &sqrModP224 = sqrModFixed<LaFixedPrime::P224>, &sqrModP256 = sqrModFixed<LaFixedPrime::P256>, &sqrModP384 = sqrModFixed<LaFixedPrime::P384>, &sqrModP521 = sqrModFixed<LaFixedPrime::P521>;

// The nine operations of one prime, in the order of an optimised curve's
// kernel table.
struct LaFpKernels {
    void (*fpCopy)(LaWord *dst, const LaWord *src);
    bool (*fpIsEqual)(const LaWord *a, const LaWord *b);
    bool (*fpIsZero)(const LaWord *a);
    bool (*fpIsOne)(const LaWord *a);
    void (*fpNeg)(LaWord *x);
    int (*fpAdd)(LaWord *x, const LaWord *y);
    int (*fpSub)(LaWord *x, const LaWord *y);
    void (*fpMul)(LaWord *x, const LaWord *y);
    void (*fpSqr)(LaWord *x);
};

// The table of a prime.
const LaFpKernels &laFpKernels(LaFixedPrime prime);
