/*
 * Assignment of a residue, which brings its modulus along, or of an int, which needs a nonzero
 * modulus already set.
 */
#include "labasic/laexception.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"

LaZn &LaZn::operator=(const LaZn &y) {
    if (this == &y) return *this;
    v = y.v;
    nWords = y.nWords;
    n = y.n;
    kind = y.kind;
    return *this;
}

LaZn &LaZn::operator=(int a) {
    if (n == nullptr || *n == 0u)
        LA_THROW(LaNotInitException, "Uninitialised modulus pointer or modulus equel zero.",
                 "LaZn& LaZn::operator =(int a)");
    // Zero has the same words in every form, so no conversion is needed.
    if (a == 0) {
        zeroWords(v.data(), nWords);
        return *this;
    }
    const LaZn value(a, n);
    return *this = value;
}
