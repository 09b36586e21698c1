/*
 * Computes a greatest common divisor by the binary method, with shifts and subtractions on two
 * working copies that are wiped before they are freed. The output is written only once the inputs
 * are no longer needed, so it may share their storage.
 */
#include "labasic/laalloc.h"
#include "labasic/lasecure.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

void gcdWords(const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb, LaWord *out, LaWordLen nout) {
    na = laSignificantWords(a, na);
    nb = laSignificantWords(b, nb);
    if (na == 0 || nb == 0) {
        // gcd(0, b) = b, gcd(a, 0) = a; copying through assignWords keeps aliasing safe.
        if (na == 0)
            assignWords(out, nout, b, nb);
        else
            assignWords(out, nout, a, na);
        return;
    }
    if (isOneWords(a, na) || isOneWords(b, nb)) {
        setWords(out, nout, 1);
        return;
    }
    const LaWordLen n = na > nb ? na : nb;
    const std::size_t workWords = 2 * std::size_t{n};
    LaWord *work = LA_NEW_ARRAY(LaWord, workWords);
    LaWord *u = work;
    LaWord *v = work + n;
    assignWords(u, n, a, na);
    assignWords(v, n, b, nb);

    const unsigned int zu = laTrailingZeroBits(u, n);
    const unsigned int zv = laTrailingZeroBits(v, n);
    // The twos common to both numbers are set aside here and put back by the final left shift.
    const unsigned int k = zu < zv ? zu : zv;
    // Both values are odd after the shifts, so their difference is even and shrinks again in the
    // next pass. For 12 and 18, k is 1 and the odd parts are 3 and 9; 9 - 3 = 6 shifts to 3, both
    // are equal, and 3 << 1 = 6.
    for (;;) {
        shrWords(u, n, laTrailingZeroBits(u, n));
        shrWords(v, n, laTrailingZeroBits(v, n));
        if (isOneWords(u, n) || isOneWords(v, n)) {
            setWords(u, n, 1);
            break;
        }
        const int c = compareWordsEq(u, v, n);
        if (c == 0) break;
        LaWord borrow = 0;
        if (c > 0)
            subWordsEq(u, v, n, &borrow);
        else
            subWordsEq(v, u, n, &borrow);
    }
    shlWords(u, n, k);
    assignWords(out, nout, u, n);
    laSecureZero(work, workWords * sizeof(LaWord));
    delete[] work;
}
