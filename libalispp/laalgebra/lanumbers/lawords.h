#pragma once

// Arithmetic on raw word arrays (least significant word first), the layer
// under natural numbers, moduli, residues and the fixed-length kernels.
// Carries and borrows are words holding 0 or 1, passed by pointer: the
// carry-in is read from the same location that receives the carry-out.
// Nothing here allocates except division, gcd and the Jacobi symbol (one work
// buffer each, wiped before it is freed).

#include <cstdint>

#include "labasic/latypes.h"

#if defined(__LP64__) || defined(_WIN64)
typedef unsigned __int128 LaDoubleWord;
#else
typedef std::uint64_t LaDoubleWord;
#endif
static_assert(sizeof(LaDoubleWord) == 2 * sizeof(LaWord), "double word must hold a word product");

// a + b + *carry mod 2^W; *carry = carry out.
inline LaWord addWordsCarry(LaWord a, LaWord b, LaWord *carry) {
    const LaDoubleWord s = static_cast<LaDoubleWord>(a) + b + *carry;
    *carry = static_cast<LaWord>(s >> LA_WORD_BITS);
    return static_cast<LaWord>(s);
}

// a - *borrow - b mod 2^W; *borrow = borrow out.
inline LaWord subWordsBorrow(LaWord a, LaWord b, LaWord *borrow) {
    const LaDoubleWord d = static_cast<LaDoubleWord>(a) - b - *borrow;
    *borrow = static_cast<LaWord>(d >> LA_WORD_BITS) & 1;
    return static_cast<LaWord>(d);
}

// Low word of a*b; *hi = high word.
inline LaWord mulWord(LaWord a, LaWord b, LaWord *hi) {
    const LaDoubleWord p = static_cast<LaDoubleWord>(a) * b;
    *hi = static_cast<LaWord>(p >> LA_WORD_BITS);
    return static_cast<LaWord>(p);
}

// Low word of a*b + *carry; *carry = high word. The additions after the
// product are carried by comparisons: compilers keep those in registers
// across unrolled rows, where double-word sums go through memory.
inline LaWord mulAddWord(LaWord a, LaWord b, LaWord *carry) {
    LaWord hi;
    LaWord lo = mulWord(a, b, &hi);
    lo += *carry;
    hi += lo < *carry;
    *carry = hi;
    return lo;
}

// Low word of a*b + c + *carry; *carry = high word (never overflows).
inline LaWord mulAddAddWord(LaWord a, LaWord b, LaWord c, LaWord *carry) {
    LaWord hi;
    LaWord lo = mulWord(a, b, &hi);
    lo += c;
    hi += lo < c;
    lo += *carry;
    hi += lo < *carry;
    *carry = hi;
    return lo;
}

// floor((hi*2^W + lo) / d), *rem = remainder; requires hi < d.
inline LaWord divWord(LaWord lo, LaWord hi, LaWord d, LaWord *rem) {
#if defined(__x86_64__)
    LaWord q, r;
    __asm__("divq %4" : "=a"(q), "=d"(r) : "a"(lo), "d"(hi), "rm"(d) : "cc");
    *rem = r;
    return q;
#else
    const LaDoubleWord x = (static_cast<LaDoubleWord>(hi) << LA_WORD_BITS) | lo;
    *rem = static_cast<LaWord>(x % d);
    return static_cast<LaWord>(x / d);
#endif
}

// out[0..n-1] = a*w; returns the top word. out may equal a.
LaWord mulWordsByWord(LaWord *out, const LaWord *a, LaWord w, LaWordLen n);
// a = a*w in place; returns the top word.
LaWord mulWordsByWordInPlace(LaWord *a, LaWord w, LaWordLen n);
// out[0..na+nb-1] = a*b (schoolbook); out must not overlap a or b.
void mulWords(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb);
// out[0..2n-1] = a^2; out must not overlap a.
void sqrWords(LaWord *out, const LaWord *a, LaWordLen n);

// a += b (or a -= b) over n words in place, carry (borrow) in and out through
// the pointer; returns the carry (borrow) out.
LaWord addWordsEq(LaWord *a, const LaWord *b, LaWordLen n, LaWord *carry);
LaWord subWordsEq(LaWord *a, const LaWord *b, LaWordLen n, LaWord *borrow);
// a += b (or a -= b) in place with na >= nb: nb words with carry, then the
// carry propagated through the higher words of a until it dies; returns the
// final carry (borrow) out of word na-1.
LaWord addWords(LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb, LaWord *carry);
LaWord subWords(LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb, LaWord *borrow);
// a + 1, returning the carry out; a - 1 (wraps from zero).
LaWord incWords(LaWord *a, LaWordLen n);
void decWords(LaWord *a, LaWordLen n);

// -1, 0 or 1: a against b, n words each, from the top word down.
int compareWordsEq(const LaWord *a, const LaWord *b, LaWordLen n);
// -1, 0 or 1: numbers of different lengths (leading zero words allowed).
int compareWords(const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb);
bool isZeroWords(const LaWord *a, LaWordLen n);
bool isOneWords(const LaWord *a, LaWordLen n);

// Copies n words from the top word down (so dst may lie above an overlapping src).
void copyWords(LaWord *dst, const LaWord *src, LaWordLen n);
// a[0] = w, a[1..n-1] = 0; n >= 1.
void setWords(LaWord *a, LaWordLen n, LaWord w);
void zeroWords(LaWord *a, LaWordLen n);
// dst[0..nd-1] = the low min(nd, ns) words of src, the rest of dst cleared.
void assignWords(LaWord *dst, LaWordLen nd, const LaWord *src, LaWordLen ns);

// Shifts within n words, zeros shifted in (whole words moved first, then the
// bit shift). Return the bits shifted out by the bit step, right-aligned: the
// top bits for shlWords, the low bits for shrWords (all bits shifted out when
// bits < W; 0 when bits is a multiple of W).
LaWord shlWords(LaWord *a, LaWordLen n, unsigned int bits);
LaWord shrWords(LaWord *a, LaWordLen n, unsigned int bits);
void shr1Words(LaWord *a, LaWordLen n);

// Classical long division. Quotient into q (room for nx - nm' + 1 words, nm'
// the significant words of m), its length into *nq (0 when x < m); the
// remainder into x (nx words, zero-extended). LaDivByZeroException for a zero
// divisor, thrown before anything changes.
void longvDivClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *q, LaWordLen *nq);
// Remainder x mod m into x (nx words) and into c (cWords words, zero-extended).
void longvModClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *c, LaWordLen cWords);
// x = x mod m.
void modWords(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm);

// Binary greatest common divisor into out (nout words, zero-extended; room
// for min(na, nb) words suffices). out may be a or b. gcd(0, b) = b.
void gcdWords(const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb, LaWord *out, LaWordLen nout);
// Jacobi symbol (a | n), the Kronecker symbol for even n: -1, 0 or 1.
int jacobiWords(const LaWord *a, LaWordLen na, const LaWord *n, LaWordLen nn);
