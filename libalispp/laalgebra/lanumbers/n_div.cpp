/*
 * Divides one natural number by another in place, settling zero and smaller dividends first and
 * leaving long division for the rest.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lan.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

LaN &LaN::operator/=(const LaN &n) {
    if (n == 0u) {
        if (*this == 0u) return *this;
        LA_THROW(LaDivByZeroException, "Division by zero.", "LaN& LaN::operator /=(const LaN &n)");
    }
    if (*this < n) {
        *this = 0u;
        return *this;
    }
    // Since this >= n > 0, the quotient fits in this many words: 5 words divided by 3 significant
    // words need at most 3.
    const LaWordLen words = len - laSignificantWords(n.w, n.len) + 1;
    LaWordMem quotient(words);
    LaWordLen used = 0;
    longvDivClassical(w, len, n.w, n.len, quotient + 0, &used);
    adopt(quotient, words, used);
    return *this;
}

LaN &LaN::operator/=(int a) { return *this /= LaN(static_cast<unsigned int>(a), 1); }
