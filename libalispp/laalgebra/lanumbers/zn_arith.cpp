#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/znwords.h"

LaZn &LaZn::operator+=(const LaZn &y) {
    LaWord *x = v.data();
    const LaWord *m = redWords();
    LaWord carry = 0;
    addWordsEq(x, y.v.data(), nWords, &carry);
    if (carry != 0) {
        LaWord borrow = 0;
        subWordsEq(x, m, nWords, &borrow);
    }
    laReduceBelow(x, m, nWords);
    return *this;
}

LaZn &LaZn::operator-=(const LaZn &y) {
    LaWord *x = v.data();
    const LaWord *m = redWords();
    const LaWord *b = y.v.data();
    laReduceBelow(x, m, nWords);
    while (compareWordsEq(x, b, nWords) < 0) {
        LaWord carry = 0;
        addWordsEq(x, m, nWords, &carry);
        if (carry != 0) break;
    }
    LaWord borrow = 0;
    subWordsEq(x, b, nWords, &borrow);
    return *this;
}

LaZn LaZn::operator-() const {
    LaZn zero(n);
    zero -= *this;
    return zero;
}

void LaZn::multiply(const LaWord *y) { product(y, y == v.data() || compareWordsEq(v.data(), y, nWords) == 0); }

void LaZn::product(const LaWord *y, bool square) {
    const LaWordLen len = nWords;
    scratch.grow(2 * len);
    LaWord *t = scratch.data();
    const LaWord *x = v.data();
    switch (kind) {
        case LA_REDUCTION_MONTGOMERY:
            if (square)
                n->montSqr(t, x, n->getWords(), n->nPrime, len);
            else
                n->montMul(t, x, y, n->getWords(), n->nPrime, len);
            break;
        case LA_REDUCTION_MONTGOMERY_EXT:
            if (square)
                n->extMontSqr(t, x, n->extModulus.data(), n->nPrime, len);
            else
                n->extMontMul(t, x, y, n->extModulus.data(), n->nPrime, len);
            break;
        default:
            if (n->specialPrimeBits != 0) {
                if (square)
                    n->specialSqr(t, x);
                else
                    n->specialMul(t, x, y);
                break;
            }
            mulWords(t, x, len, y, len);
            longvModClassical(t, 2 * len, n->getWords(), len, v.data(), len);
            return;
    }
    // A word loop: at these lengths a call to memmove costs more than the copy.
    LaWord *out = v.data();
    for (LaWordLen i = 0; i < len; ++i) out[i] = t[i];
}

LaZn &LaZn::operator*=(const LaZn &y) {
    multiply(y.v.data());
    return *this;
}
