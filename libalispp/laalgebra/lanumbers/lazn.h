#pragma once

#include "laalgebra/laabstractalgebra/lagroupelem.h"
#include "laalgebra/lanumbers/lamodulus.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawordbuf.h"

// An element of Z/nZ: a residue bound to its modulus, which must outlive it.
// The value is stored in the representation the modulus chose: plain (below
// n), Montgomery (x*R mod n, below n) or Montgomery with an extra word
// (congruent to x*R' mod n, below 2n). Residues combined by an operation
// must share their modulus.
class LaZn : public LaGroupElem {
public:
    // No modulus; must be assigned a residue before use.
    LaZn();
    LaZn(const LaZn &x);
    // Zero.
    explicit LaZn(const LaModulus *n);
    // a mod n; a negative a gives n - (|a| mod n), 0 when n divides a.
    LaZn(int a, const LaModulus *n);
    LaZn(LaN x, const LaModulus *n);
    LaZn(const LaWordMem &w, const LaModulus *n);
    // LaN(text) mod n; a leading '-' negates the rest.
    LaZn(const char *text, const LaModulus *n);
    // Big-endian octets (order 0).
    LaZn(const LaOctet *oct, unsigned int len, int order, const LaModulus *n);
    LaZn(const LaWord *w, unsigned int count, const LaModulus *n);
    ~LaZn() override;

    LaZn &operator=(const LaZn &y);
    // LaZn(a, n) with this residue's modulus; LaNotInitException without one.
    LaZn &operator=(int a);

    // The residue as a natural number in [0, n).
    LaN asLaN() const;
    const LaModulus *getModulus() const noexcept { return n; }

    bool operator==(const LaZn &y) const;
    bool operator!=(const LaZn &y) const;
    bool operator==(int a) const;
    bool operator!=(int a) const;

    LaZn &operator+=(const LaZn &y);
    LaZn &operator-=(const LaZn &y);
    LaZn operator-() const;
    LaZn &operator*=(const LaZn &y);
    // this * a^-1; 0 / 0 = 0. LaDivByZeroException for a zero divisor,
    // LaInvException when a has no inverse; this is unchanged then.
    LaZn &operator/=(LaZn a);
    // this^e: CRT when the modulus carries CRT data, factor by factor when
    // it carries a factorisation, else fixed-window.
    LaZn &operator^=(const LaN &e);
    // Left-to-right binary method (public exponents).
    LaZn &operator^=(unsigned int e);

    // A residue has nothing to precompute.
    void precompute() override;

private:
    friend LaN crtCombine(const LaZn *results, unsigned int count);

    // v = x (plain, below n) in len words, then the modulus's representation.
    void setValue(const LaN &x);
    void setRepresentation();
    // The words the representation reduces by: n's words, or extModulus.
    const LaWord *redWords() const noexcept;
    // True when the stored words are congruent to `words` (nWords words, below n).
    bool storedEquals(const LaWord *words) const;
    bool storedIsZero() const;
    // this = this * y through the modulus's kernels (square when y is this
    // residue's own buffer).
    void multiply(const LaWord *y);
    // this = this * y, by the square kernel when `square` (y then holds this
    // residue's words); no comparison of the words.
    void product(const LaWord *y, bool square);
    // Fixed-window power, timing-safe for a secret e, over at least `bits`
    // exponent bits (leading zero windows so that e's length stays hidden).
    void expWindow(const LaN &e, unsigned int bits);
    void expCrt(const LaN &e);
    // The value below n (fully reduced, plain) into out, nWords words; no
    // branch on the value.
    void plainWords(LaWord *out) const;
    // this = x mod n in n's form for x of `count` words below n*R', R' =
    // 2^(64*width) (count at most 2*width): one REDC over width words and a
    // product by lift = R'*R^2 mod n. Montgomery forms only; no branch on x.
    void setReduced(const LaWord *x, LaWordLen count, LaWordLen width, const LaWord *lift);
    void expFactors(const LaN &e);

    LaWordBuf v;
    LaWordLen nWords = 0;
    const LaModulus *n = nullptr;
    int kind = 0;
    LaWordBuf scratch;
};

LaZn operator+(const LaZn &x, const LaZn &y);
LaZn operator+(const LaZn &x, int a);
LaZn operator-(const LaZn &x, const LaZn &y);
LaZn operator-(const LaZn &x, int a);
LaZn operator*(const LaZn &x, const LaZn &y);
LaZn operator*(int a, const LaZn &x);
LaZn operator/(const LaZn &x, const LaZn &y);
// LaZn(a, n) / x; 1 / x is the inverse.
LaZn operator/(int a, const LaZn &x);
LaZn operator^(const LaZn &x, const LaN &e);
LaZn operator^(const LaZn &x, int e);

// A square root of x modulo a prime n (not checked to be one when x is not
// a square). LaArgumentRangeException when the modulus shows itself not to
// be prime (no quadratic non-residue among the small primes).
LaZn sqrtMod(const LaZn &x);

// Garner's recombination: the X below the product of the moduli with
// X = results[i] modulo the modulus of results[i]; the moduli pairwise coprime.
LaN crtCombine(const LaZn *results, unsigned int count);

// out = a^-1 mod n (len words each, a below n); returns 0, or non-zero (out
// unchanged) when a is 0 or gcd(a, n) is not 1. An odd n takes division
// steps whose sequence of operations depends only on n's length, an even
// n the binary extended Euclidean algorithm.
int invertWords(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len);
