/*
 * Modular addition, subtraction, negation and multiplication on the words of a residue, in
 * whichever stored form its modulus selects. The additive operators work on that form directly,
 * against the modulus that redWords() gives. Products go through product(), which picks the kernel
 * by kind. Both operands must share modulus and form, which is not tested here.
 */
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/znwords.h"

LaZn &LaZn::operator+=(const LaZn &y) {
    laAddModWords(v.data(), y.v.data(), redWords(), nWords);
    return *this;
}

LaZn &LaZn::operator-=(const LaZn &y) {
    laSubModWords(v.data(), y.v.data(), redWords(), nWords);
    return *this;
}

LaZn LaZn::operator-() const {
    LaZn zero(n);
    zero -= *this;
    return zero;
}

// Squares by identity only: comparing the words would branch on the values.
void LaZn::multiply(const LaWord *y) { product(y, y == v.data()); }

void LaZn::product(const LaWord *y, bool square) {
    const LaWordLen len = nWords;
    // The kernels write to t and not to v, because x, and in a square y too, points at v's own
    // words.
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
            // The remainder goes straight into v, so this case returns and skips the copy below.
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
