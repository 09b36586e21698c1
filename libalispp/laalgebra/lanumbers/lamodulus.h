#pragma once

#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawordbuf.h"

class LaZn;

// Kernels of a modulus. t is scratch of 2*len words and receives the result
// in its first len words; a and b are len-word operands below the modulus
// (below 2n for the lazy kernels, whose len is the extended length).
// t must not overlap a or b.
// Montgomery: t = a*b*R^-1 mod n (R = 2^(64*len)); fixed-length kernels ignore len.
typedef void (*LaMontMulKernel)(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime,
                                LaWordLen len);
typedef void (*LaMontSqrKernel)(LaWord *t, const LaWord *a, const LaWord *n, LaWord nPrime, LaWordLen len);
// Special prime p: t = a*b mod p, a^2 mod p.
typedef void (*LaSpecialMulKernel)(LaWord *t, const LaWord *a, const LaWord *b);
typedef void (*LaSpecialSqrKernel)(LaWord *t, const LaWord *a);

// Option bits of a modulus.
constexpr int LA_MODULUS_PRIME = 1;            // mark of a prime modulus; no arithmetic reads it
constexpr int LA_MODULUS_MONTGOMERY = 8;       // Montgomery arithmetic, full reduction (kind 1)
constexpr int LA_MODULUS_MONTGOMERY_EXT = 16;  // one extra word, lazy reduction (kind 2), without bit 3
constexpr int LA_MODULUS_SPECIAL = 32;         // kernels of a recognised special prime

// Reduction kinds.
constexpr int LA_REDUCTION_CLASSICAL = 0;
constexpr int LA_REDUCTION_MONTGOMERY = 1;
constexpr int LA_REDUCTION_MONTGOMERY_EXT = 2;
constexpr int LA_REDUCTION_EVEN = 3;

// A natural number n with the data that makes arithmetic modulo n fast:
// Montgomery constants and kernels chosen for n's length, or the kernels of a
// recognised special prime, and optionally n's factorisation with the data of
// the Chinese remainder theorem. Residues keep a pointer to their modulus,
// which must outlive them. Changing n through the LaN interface needs a new
// init().
class LaModulus : public LaN {
public:
    LaModulus();
    LaModulus(const LaN &n, int option);
    LaModulus(const LaWordMem &w, int option);
    LaModulus(const char *text, int option);
    LaModulus(const LaOctet *oct, unsigned int len, int order, int option);
    LaModulus(const LaModulus &m);
    LaModulus &operator=(const LaModulus &m);
    ~LaModulus() override;

    // Drops factorisation and CRT data and recomputes the reduction data.
    void init(int option);
    // Records n = p * (n / p) when p divides n; otherwise changes nothing.
    void setFactor(const LaN &p);
    // Montgomery arithmetic for n, then, when p divides n, the factors p and q
    // with CRT moduli of their own and the coefficient qInv = q^-1 mod p.
    void setCrt(const LaModulus &p, const LaModulus &q, const LaN &qInv);
    // With CRT data: keeps d and its halves d mod (p - 1) and d mod (q - 1)
    // beside it (wiped with it), so that exponentiation by d reduces no
    // exponent; without CRT data it does nothing.
    void setCrtExponent(const LaN &d);

    unsigned int getProperties() const noexcept { return properties; }
    unsigned int getFactorCount() const noexcept { return factorCount; }
    const LaN &getFactor(unsigned int i) const { return factors[i]; }
    int getExponent(unsigned int i) const { return exponents[i]; }
    const LaModulus *getCrtP() const noexcept { return crtP; }
    const LaModulus *getCrtQ() const noexcept { return crtQ; }
    const LaN &getCrtCoefficient() const noexcept { return crtCoefficient; }
    int getReductionKind() const noexcept { return reductionKind; }
    LaWord getNPrime() const noexcept { return nPrime; }
    int getSpecialPrimeBits() const noexcept { return specialPrimeBits; }
    LaMontMulKernel getMontMul() const noexcept { return montMul; }
    LaMontSqrKernel getMontSqr() const noexcept { return montSqr; }

    // Properties bits.
    static constexpr unsigned int PRIME = 1;
    static constexpr unsigned int FACTORED = 6;
    static constexpr unsigned int CRT = 8;

private:
    friend class LaZn;

    // Replaces the factorisation and CRT data by deep copies of m's (all
    // copies are made before the old data is released).
    void adoptFactorsOf(const LaModulus &m);
    void releaseFactors() noexcept;

    unsigned int properties = 0;
    unsigned int factorCount = 0;
    LaN *factors = nullptr;
    int *exponents = nullptr;
    LaModulus *crtP = nullptr;
    LaModulus *crtQ = nullptr;
    LaN crtCoefficient;
    // Of the CRT data: the private exponent and its halves (p's, q's), the
    // coefficient reduced modulo p (in p's residue words), the width in words
    // of the reduction of a value below n into either factor's form
    // (R' = 2^(64*width)), and the factors' lifts R'*R^2 mod p and mod q
    // (R of each factor's form).
    LaWordBuf crtExponent, crtExponentP, crtExponentQ;
    LaWordBuf crtCoefficientP;
    LaWordLen crtWidth = 0;
    LaWordBuf crtLiftP, crtLiftQ;
    int reductionKind = LA_REDUCTION_CLASSICAL;
    LaWord nPrime = 0;
    LaMontMulKernel montMul = nullptr;
    LaMontSqrKernel montSqr = nullptr;
    LaWordBuf rModN, r2ModN, r3ModN;
    LaWordBuf extModulus;
    LaWordLen extLen = 0;
    LaMontMulKernel extMontMul = nullptr;
    LaMontSqrKernel extMontSqr = nullptr;
    LaWordBuf extRModN, extR2ModN, extR3ModN;
    int specialPrimeBits = 0;
    LaSpecialMulKernel specialMul = nullptr;
    LaSpecialSqrKernel specialSqr = nullptr;
};

// x*R^-1 mod n, fully reduced, into out (len words); x has len words. n odd.
void fromMontgomery(LaWord *out, const LaWord *x, const LaWord *n, LaWordLen len);
