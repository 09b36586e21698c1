/*
 * Subtracts in place within the natural numbers. A result below zero throws before any word
 * changes, so the number then keeps its value.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"

LaN &LaN::operator-=(const LaN &n) {
    if (*this < n)
        LA_THROW(LaRevException, "There is no proper subtraction result in natural numbers.",
                 "LaN& LaN::operator -=(const LaN &n)");
    // this >= n, so n has no non-zero word at or above len.
    LaWord borrow = 0;
    subWords(w, len, n.w, n.len < len ? n.len : len, &borrow);
    // The comparison at the start rules out a final borrow, so it is not looked at.
    normalise();
    return *this;
}

LaN &LaN::operator-=(unsigned int n) {
    if (*this < n)
        LA_THROW(LaRevException, "There is no proper subtraction result in natural numbers.",
                 "LaN& LaN::operator -=(unsigned int n)");
    const LaWord word = n;
    LaWord borrow = 0;
    subWords(w, len, &word, 1, &borrow);
    normalise();
    return *this;
}

// Returns this number itself, already decremented, although the form is postfix.
LaN &LaN::operator--(int) {
    if (*this == 0u)
        LA_THROW(LaRevException, "Decrementation is not allowed, because number is equel 0.",
                 "LaN& LaN::operator --(int i)");
    // decWords reports no borrow out of the top, so zero has to be refused before this call.
    decWords(w, len);
    normalise();
    return *this;
}
