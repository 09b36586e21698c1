/*
 * Raises numbers to a power by square and multiply, and hands gcd and Jacobi symbol to the word
 * routines.
 */
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

LaN power(const LaN &a, int e) {
    LaN result(1, 1);
    LaN base(a);
    for (unsigned int bits = static_cast<unsigned int>(e); bits != 0; bits >>= 1) {
        if (bits & 1) result *= base;
        // No square follows the last bit, as it would be the largest product and go unused.
        if (bits > 1) base *= base;
    }
    return result;
}

LaN gcd(const LaN &a, const LaN &b) {
    if (a == 0u) return b;
    if (b == 0u) return a;
    // The gcd is at most b, so a copy of b has room for it and serves as input and output at once.
    LaN result(b);
    gcdWords(a.getWords(), a.getWordLen(), result.getWords(), result.getWordLen(), result.getWords(),
             result.getWordLen());
    result.normalise();
    return result;
}

int LaN::jacobi(const LaN &n) const { return jacobiWords(w, len, n.w, n.len); }
