/*
 * Compares, copies, fills and shifts arrays of words stored least significant word first. Lengths
 * are taken as given, and leading zero words are allowed. The shifts work in place, moving whole
 * words first and then the remaining bits.
 */
#include <cstring>

#include "laalgebra/lanumbers/lawords.h"

int compareWordsEq(const LaWord *a, const LaWord *b, LaWordLen n) {
    for (LaWordLen i = n; i-- > 0;)
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    return 0;
}

// The lengths may differ by leading zero words: {5, 0} and {5} compare as equal.
int compareWords(const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb) {
    for (LaWordLen i = na; i > nb; --i)
        if (a[i - 1] != 0) return 1;
    for (LaWordLen i = nb; i > na; --i)
        if (b[i - 1] != 0) return -1;
    return compareWordsEq(a, b, na < nb ? na : nb);
}

bool isZeroWords(const LaWord *a, LaWordLen n) {
    for (LaWordLen i = 0; i < n; ++i)
        if (a[i] != 0) return false;
    return true;
}

bool isOneWords(const LaWord *a, LaWordLen n) { return n != 0 && a[0] == 1 && isZeroWords(a + 1, n - 1); }

void copyWords(LaWord *dst, const LaWord *src, LaWordLen n) {
    if (n != 0) std::memmove(dst, src, std::size_t{n} * sizeof(LaWord));
}

// Needs n >= 1, as a[0] is written without a check.
void setWords(LaWord *a, LaWordLen n, LaWord w) {
    a[0] = w;
    zeroWords(a + 1, n - 1);
}

void zeroWords(LaWord *a, LaWordLen n) {
    if (n != 0) std::memset(a, 0, std::size_t{n} * sizeof(LaWord));
}

// Source words past nd are dropped without a report, so the value has to fit. The arrays may
// overlap, because the zeros are written only after the move.
void assignWords(LaWord *dst, LaWordLen nd, const LaWord *src, LaWordLen ns) {
    const LaWordLen n = nd < ns ? nd : ns;
    if (n != 0 && dst != src) std::memmove(dst, src, std::size_t{n} * sizeof(LaWord));
    zeroWords(dst + n, nd - n);
}

// Returns only the bits that the part-word shift pushes out of the top; words lost whole are not
// reported.
LaWord shlWords(LaWord *a, LaWordLen n, unsigned int bits) {
    if (n == 0) return 0;
    const unsigned int whole = bits / LA_WORD_BITS;
    const unsigned int s = bits % LA_WORD_BITS;
    if (whole >= n) {
        zeroWords(a, n);
        return 0;
    }
    if (whole != 0) {
        copyWords(a + whole, a, n - whole);
        zeroWords(a, whole);
    }
    // Shifting by the full word width is undefined in C++, so s = 0 must return before
    // LA_WORD_BITS - s is used.
    if (s == 0) return 0;
    const LaWord out = a[n - 1] >> (LA_WORD_BITS - s);
    // Runs from the top down so that a[i - 1] is still unshifted when its high bits are taken.
    for (LaWordLen i = n - 1; i > whole; --i) a[i] = (a[i] << s) | (a[i - 1] >> (LA_WORD_BITS - s));
    a[whole] <<= s;
    return out;
}

// Returns the bits dropped by the part-word shift, not the whole words dropped before it: {11}
// shifted by 2 becomes {2} and returns 3.
LaWord shrWords(LaWord *a, LaWordLen n, unsigned int bits) {
    if (n == 0) return 0;
    const unsigned int whole = bits / LA_WORD_BITS;
    const unsigned int s = bits % LA_WORD_BITS;
    if (whole >= n) {
        zeroWords(a, n);
        return 0;
    }
    if (whole != 0) {
        for (LaWordLen i = 0; i < n - whole; ++i) a[i] = a[i + whole];
        zeroWords(a + n - whole, whole);
    }
    if (s == 0) return 0;
    const LaWordLen top = n - whole - 1;
    const LaWord out = a[0] & ((LaWord{1} << s) - 1);
    // Runs from the bottom up, as a[i + 1] must still be unshifted here.
    for (LaWordLen i = 0; i < top; ++i) a[i] = (a[i] >> s) | (a[i + 1] << (LA_WORD_BITS - s));
    a[top] >>= s;
    return out;
}

void shr1Words(LaWord *a, LaWordLen n) {
    if (n == 0) return;
    for (LaWordLen i = 0; i + 1 < n; ++i) a[i] = (a[i] >> 1) | (a[i + 1] << (LA_WORD_BITS - 1));
    a[n - 1] >>= 1;
}
