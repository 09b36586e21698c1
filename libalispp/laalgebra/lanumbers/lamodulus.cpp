/*
 * Builds, copies and tears down the data that arithmetic modulo n relies on. The value-taking
 * constructors hand n to the base number and then call init(), which computes powers of R by long
 * division, drops factor data and settles on one reduction kind with its constants and kernels.
 * Copying avoids those divisions: it takes over the finished constants and leaves the heap-held
 * factors and CRT moduli to adoptFactorsOf(). init() may leave constants of a kind it did not
 * choose in place, so reductionKind has to be consulted before they are used.
 */
#include "laalgebra/lanumbers/lamodulus.h"

#include "labasic/laalloc.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/modkernels.h"

namespace {

// The word count fixes R and the choice of kernels, so zero top words must go first: LaN(5, 4) is
// four words wide and becomes one.
LaN normalised(const LaN &n) {
    LaN copy(n);
    copy.normalise();
    return copy;
}

// R^k mod n as exactly `words` words, R = 2^(64*words).
void storePowerOfR(LaWordBuf &out, const LaN &n, LaWordLen words, unsigned int k) {
    // With words = 3 and k = 2 the shift is 3 * 64 * 2 = 384 bits, giving 2^384 mod n.
    laStorePowerOfTwo(out, n, words, words * LA_WORD_BITS * k);
}

}  // namespace

// Builds 2^bits in full and takes one remainder, which is below n and so fits when words is at
// least n's length. A zero n throws in the remainder, before out is touched.
void laStorePowerOfTwo(LaWordBuf &out, const LaN &n, LaWordLen words, unsigned int bits) {
    LaN r(1, 1);
    r <<= bits;
    r %= n;
    out.grow(words);
    assignWords(out.data(), words, r.getWords(), r.getWordLen());
}

LaModulus::LaModulus() = default;

LaModulus::LaModulus(const LaN &n, int option) : LaN(normalised(n)) { init(option); }

LaModulus::LaModulus(const LaWordMem &w, int option) : LaN(w) { init(option); }

LaModulus::LaModulus(const char *text, int option) : LaN(text) { init(option); }

LaModulus::LaModulus(const LaOctet *oct, unsigned int len, int order, int option) : LaN(oct, len, order) {
    init(option);
}

// The factor pointers start as null through their member initialisers, so adoptFactorsOf() finds
// nothing to release here.
LaModulus::LaModulus(const LaModulus &m)
    : LaN(normalised(m)),
      reductionKind(m.reductionKind),
      nPrime(m.nPrime),
      montMul(m.montMul),
      montSqr(m.montSqr),
      rModN(m.rModN),
      r2ModN(m.r2ModN),
      r3ModN(m.r3ModN),
      extModulus(m.extModulus),
      extLen(m.extLen),
      extMontMul(m.extMontMul),
      extMontSqr(m.extMontSqr),
      extRModN(m.extRModN),
      extR2ModN(m.extR2ModN),
      extR3ModN(m.extR3ModN),
      specialPrimeBits(m.specialPrimeBits),
      specialMul(m.specialMul),
      specialSqr(m.specialSqr) {
    adoptFactorsOf(m);
}

LaModulus::~LaModulus() { releaseFactors(); }

void LaModulus::adoptFactorsOf(const LaModulus &m) {
    // Allocate every copy before anything of this modulus is released.
    LaN *newFactors = nullptr;
    int *newExponents = nullptr;
    LaModulus *newP = nullptr;
    LaModulus *newQ = nullptr;
    LaWordBuf exponent, exponentP, exponentQ, coefficientP, liftP, liftQ;
    try {
        if (m.factorCount > 0) {
            newFactors = LA_NEW_ARRAY(LaN, m.factorCount);
            newExponents = LA_NEW_ARRAY(int, m.factorCount);
            for (unsigned int i = 0; i < m.factorCount; ++i) {
                newFactors[i] = m.factors[i];
                newExponents[i] = m.exponents[i];
            }
        }
        // The CRT bit alone vouches for crtP and crtQ being non-null. Copying them goes through
        // the copy constructor, so their own factor data is duplicated too.
        if (m.properties & CRT) {
            newP = LA_NEW_OBJECT(LaModulus, *m.crtP);
            newQ = LA_NEW_OBJECT(LaModulus, *m.crtQ);
            crtCoefficient = m.crtCoefficient;
            exponent = m.crtExponent;
            exponentP = m.crtExponentP;
            exponentQ = m.crtExponentQ;
            coefficientP = m.crtCoefficientP;
            liftP = m.crtLiftP;
            liftQ = m.crtLiftQ;
        }
    } catch (...) {
        // Whatever was not yet allocated is still null, and deleting null does nothing, so one
        // handler serves a failure at any step.
        delete[] newFactors;
        delete[] newExponents;
        delete newP;
        delete newQ;
        throw;
    }
    releaseFactors();
    properties = m.properties;
    factorCount = m.factorCount;
    factors = newFactors;
    exponents = newExponents;
    crtP = newP;
    crtQ = newQ;
    crtExponent = exponent;
    crtExponentP = exponentP;
    crtExponentQ = exponentQ;
    crtCoefficientP = coefficientP;
    crtWidth = m.crtWidth;
    crtLiftP = liftP;
    crtLiftQ = liftQ;
}

// Leaves properties alone, so a caller that keeps using the object must assign it afterwards: a
// leftover CRT bit would make the next copy dereference null.
void LaModulus::releaseFactors() noexcept {
    delete[] factors;
    delete[] exponents;
    delete crtP;
    delete crtQ;
    factors = nullptr;
    exponents = nullptr;
    crtP = nullptr;
    crtQ = nullptr;
    factorCount = 0;
    // Emptied buffers are wiped as they are freed (no allocation).
    crtExponent = LaWordBuf();
    crtExponentP = LaWordBuf();
    crtExponentQ = LaWordBuf();
    crtCoefficientP = LaWordBuf();
    crtWidth = 0;
    crtLiftP = LaWordBuf();
    crtLiftQ = LaWordBuf();
}

void LaModulus::init(int option) {
    const LaWord *n = getWords();
    const LaWordLen len = getWordLen();

    // The powers of R (long divisions) are computed before any field changes.
    LaSpecialPrime special{};
    const bool isSpecial = (option & LA_MODULUS_SPECIAL) && laFindSpecialPrime(n, len, &special);
    // A recognised special prime overrides the Montgomery bits; otherwise they are the fallback.
    // Option 40 (32 + 8) on an ordinary odd n ends as kind 1, while 32 alone stays classical.
    const bool montgomery = !isSpecial && (option & (LA_MODULUS_MONTGOMERY | LA_MODULUS_MONTGOMERY_EXT));
    const bool odd = !isEven();
    const bool extended = !(option & LA_MODULUS_MONTGOMERY);
    if (montgomery && odd) {
        // The extra word changes R as well: a 3-word n has R = 2^192 in the full form and 2^256 in
        // the extended one. The two sets of powers are therefore not interchangeable and have
        // separate fields.
        const LaWordLen words = extended ? len + 1 : len;
        LaWordBuf &r1 = extended ? extRModN : rModN;
        LaWordBuf &r2 = extended ? extR2ModN : r2ModN;
        LaWordBuf &r3 = extended ? extR3ModN : r3ModN;
        LaWordBuf r1New, r2New, r3New;
        // R mod n is the Montgomery form of 1. A Montgomery product with R^2 brings a number into
        // that form, and one with R^3 turns the inverse of a*R into a^-1*R.
        storePowerOfR(r1New, *this, words, 1);
        storePowerOfR(r2New, *this, words, 2);
        storePowerOfR(r3New, *this, words, 3);
        if (extended) {
            LaWordBuf ext(words);
            copyWords(ext.data(), n, len);
            extModulus = ext;
        }
        r1 = r1New;
        r2 = r2New;
        r3 = r3New;
    }

    releaseFactors();
    properties = (option & LA_MODULUS_PRIME) ? PRIME : 0;
    reductionKind = LA_REDUCTION_CLASSICAL;
    specialPrimeBits = 0;
    specialMul = nullptr;
    specialSqr = nullptr;
    if (option == 0) return;
    if (isSpecial) {
        specialPrimeBits = special.bits;
        specialMul = special.mul;
        specialSqr = special.sqr;
        return;
    }
    if (!montgomery) return;
    // R is a power of two and has no inverse modulo an even n, so no Montgomery constants exist.
    if (!odd) {
        reductionKind = LA_REDUCTION_EVEN;
        return;
    }
    // The lowest word is enough because the constant is taken modulo 2^64: for n[0] = 3 it is
    // 0x5555555555555555, as three times that is 2^64 - 1.
    nPrime = laMontgomeryNPrime(n[0]);
    if (extended) {
        reductionKind = LA_REDUCTION_MONTGOMERY_EXT;
        extLen = len + 1;
        extMontMul = laMontMulCiosLazy;
        extMontSqr = laMontSqrLazy;
    } else {
        reductionKind = LA_REDUCTION_MONTGOMERY;
        const LaMontKernels kernels = laMontKernels(n, len);
        montMul = kernels.mul;
        montSqr = kernels.sqr;
    }
}
