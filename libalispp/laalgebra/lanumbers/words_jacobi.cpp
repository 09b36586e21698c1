/*
 * Computes the Jacobi symbol by the Euclidean algorithm, collecting sign changes on the way. Even
 * n is accepted too, its twos being split off first, as in the Kronecker symbol.
 */
#include <utility>

#include "labasic/laalloc.h"
#include "labasic/lasecure.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

namespace {

// (2 | r) for r = value mod 8.
constexpr int kTwoSymbol[8] = {0, 1, 0, -1, 0, -1, 0, 1};

}  // namespace

int jacobiWords(const LaWord *a, LaWordLen na, const LaWord *n, LaWordLen nn) {
    na = laSignificantWords(a, na);
    nn = laSignificantWords(n, nn);
    if (nn == 0) return isOneWords(a, na) ? 1 : 0;
    const bool aEven = na == 0 || (a[0] & 1) == 0;
    if (aEven && (n[0] & 1) == 0) return 0;

    const LaWordLen size = na > nn ? na : nn;
    const std::size_t workWords = 2 * std::size_t{size};
    LaWord *work = LA_NEW_ARRAY(LaWord, workWords);
    LaWord *x = work;
    LaWord *y = work + size;
    assignWords(x, size, a, na);
    assignWords(y, size, n, nn);

    int result = 1;
    if ((y[0] & 1) == 0) {
        const unsigned int k = laTrailingZeroBits(y, size);
        shrWords(y, size, k);
        // a is odd here, since two even inputs have already returned 0. An even power of two
        // contributes a factor of 1.
        if (k & 1) result = kTwoSymbol[x[0] & 7];
    }
    while (!isZeroWords(x, size)) {
        const unsigned int j = laTrailingZeroBits(x, size);
        shrWords(x, size, j);
        if (j & 1) result *= kTwoSymbol[y[0] & 7];
        // Reciprocity flips the sign only when both are 3 modulo 4: for 3 over 7 it flips once, 7
        // mod 3 leaves 1, and the result is -1.
        if ((x[0] & 3) == 3 && (y[0] & 3) == 3) result = -result;
        modWords(y, size, x, size);
        std::swap(x, y);
    }
    // y now holds the gcd, and the symbol is 0 unless that is 1.
    if (!isOneWords(y, size)) result = 0;
    // The swaps exchanged only x and y, so work still points to the start of the buffer.
    laSecureZero(work, workWords * sizeof(LaWord));
    delete[] work;
    return result;
}
