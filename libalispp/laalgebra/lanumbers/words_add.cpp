/*
 * Adds and subtracts in place on word arrays with the least significant word first. The carry or
 * borrow is read as well as written through its pointer, so the caller must set it first and can
 * chain calls.
 */
#include "laalgebra/lanumbers/lawords.h"

LaWord addWordsEq(LaWord *a, const LaWord *b, LaWordLen n, LaWord *carry) {
    LaWord c = *carry;
    for (LaWordLen i = 0; i < n; ++i) a[i] = addWordsCarry(a[i], b[i], &c);
    *carry = c;
    return c;
}

LaWord subWordsEq(LaWord *a, const LaWord *b, LaWordLen n, LaWord *borrow) {
    LaWord c = *borrow;
    for (LaWordLen i = 0; i < n; ++i) a[i] = subWordsBorrow(a[i], b[i], &c);
    *borrow = c;
    return c;
}

// Needs na >= nb, because the first loop covers nb words without looking at na.
LaWord addWords(LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb, LaWord *carry) {
    LaWord c = *carry;
    LaWordLen i = 0;
    for (; i < nb; ++i) a[i] = addWordsCarry(a[i], b[i], &c);
    // Past the end of b the carry moves on only through words that wrap: with max the largest
    // word, {max, max, 5} plus 1 becomes {0, 0, 6}.
    for (; c != 0 && i < na; ++i) c = (++a[i] == 0);
    *carry = c;
    return c;
}

LaWord subWords(LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb, LaWord *borrow) {
    LaWord c = *borrow;
    LaWordLen i = 0;
    for (; i < nb; ++i) a[i] = subWordsBorrow(a[i], b[i], &c);
    // A borrow moves on only through words that were 0, which become all ones.
    for (; c != 0 && i < na; ++i) c = (a[i]-- == 0);
    *borrow = c;
    return c;
}

LaWord incWords(LaWord *a, LaWordLen n) {
    for (LaWordLen i = 0; i < n; ++i)
        if (++a[i] != 0) return 0;
    // Reached only when all words wrapped to 0, so the carry out is 1, or 0 for an empty array.
    return n != 0;
}

// Stops at the first word that was not 0; an array of zeros turns into all ones.
void decWords(LaWord *a, LaWordLen n) {
    for (LaWordLen i = 0; i < n; ++i)
        if (a[i]-- != 0) return;
}
