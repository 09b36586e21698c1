#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

LaN &LaN::operator*=(const LaN &n) {
    const LaWordLen words = len + n.len;
    LaWordMem product(words);
    if (&n == this)
        sqrWords(product + 0, w, len);
    else
        mulWords(product + 0, w, len, n.w, n.len);
    adopt(product, words, words);
    return *this;
}

LaN &LaN::operator*=(unsigned int a) {
    // The top word can overflow only when its own product reaches the next
    // word or the carry from below (less than a) pushes it there.
    LaWord hi;
    const LaWord lo = mulWord(w[len - 1], a, &hi);
    if (len == cap && (hi != 0 || lo + a < lo)) reserve(len + 1);
    const LaWord top = mulWordsByWordInPlace(w, a, len);
    if (top != 0) w[len++] = top;
    normalise();
    return *this;
}
