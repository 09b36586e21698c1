/*
 * Remainders of word arrays by the shared long division, which is given a null quotient so that
 * only the remainder is stored.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/longdiv.h"

void longvModClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *c, LaWordLen cWords) {
    // laLongDivide requires a non-zero divisor; throwing first leaves x and c unchanged.
    if (nm == 0 || isZeroWords(m, nm))
        LA_THROW(LaDivByZeroException, "Division by zero.",
                 "void longvModClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *c, "
                 "LaWordLen cWords)");
    laLongDivide(x, nx, m, nm, nullptr, nullptr, c, cWords);
}

void modWords(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm) { longvModClassical(x, nx, m, nm, x, nx); }
