#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/zninv.h"

namespace {

constexpr LaWord SIGN = LaWord{1} << (LA_WORD_BITS - 1);

// Cofactors are signed numbers of one word more than n, in two's complement.
struct Cofactors {
    LaWord *a;  // multiple of the number inverted
    LaWord *b;  // multiple of n
};

bool isNegative(const LaWord *x, LaWordLen words) { return (x[words - 1] & SIGN) != 0; }

void halveSigned(LaWord *x, LaWordLen words) {
    const LaWord sign = x[words - 1] & SIGN;
    shr1Words(x, words);
    x[words - 1] |= sign;
}

void add(LaWord *x, LaWordLen words, const LaWord *y, LaWordLen len) {
    LaWord carry = 0;
    addWords(x, words, y, len, &carry);
}

void sub(LaWord *x, LaWordLen words, const LaWord *y, LaWordLen len) {
    LaWord borrow = 0;
    subWords(x, words, y, len, &borrow);
}

// Keeps the relation c.a*a + c.b*n = w while w is halved: both cofactors are
// halved when even, else (c.a + n)/2 and (c.b - a)/2 (both even then).
void halve(LaWord *w, LaWordLen len, Cofactors c, const LaWord *a, const LaWord *n) {
    const LaWordLen words = len + 1;
    while ((w[0] & 1) == 0) {
        shr1Words(w, len);
        if ((c.a[0] & 1) != 0 || (c.b[0] & 1) != 0) {
            add(c.a, words, n, len);
            sub(c.b, words, a, len);
        }
        halveSigned(c.a, words);
        halveSigned(c.b, words);
    }
}

// c -= d, then c.a is brought back into -n..n by adding (n, -a) or (-n, a).
void subtractAndBound(Cofactors c, Cofactors d, LaWordLen len, const LaWord *a, const LaWord *n) {
    const LaWordLen words = len + 1;
    LaWord borrow = 0;
    subWordsEq(c.a, d.a, words, &borrow);
    borrow = 0;
    subWordsEq(c.b, d.b, words, &borrow);
    if (!isNegative(c.a, words)) {
        if (compareWords(c.a, words, n, len) > 0) {
            sub(c.a, words, n, len);
            add(c.b, words, a, len);
        }
        return;
    }
    add(c.a, words, n, len);
    if (isNegative(c.a, words))
        sub(c.b, words, a, len);
    else
        sub(c.a, words, n, len);
}

}  // namespace

int invertWordsBinary(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len) {
    if (isZeroWords(a, len) || ((a[0] | n[0]) & 1) == 0) return 1;
    const LaWordLen words = len + 1;
    LaWordBuf work(6 * len + 4);
    LaWord *u = work.data();
    LaWord *v = u + len;
    const Cofactors cu{v + len, v + len + words};
    const Cofactors cv{cu.b + words, cu.b + 2 * words};
    copyWords(u, a, len);
    copyWords(v, n, len);
    cu.a[0] = 1;  // u = 1*a + 0*n
    cv.b[0] = 1;  // v = 0*a + 1*n
    while (!isZeroWords(u, len)) {
        halve(u, len, cu, a, n);
        halve(v, len, cv, a, n);
        if (compareWordsEq(u, v, len) >= 0) {
            LaWord borrow = 0;
            subWordsEq(u, v, len, &borrow);
            subtractAndBound(cu, cv, len, a, n);
        } else {
            LaWord borrow = 0;
            subWordsEq(v, u, len, &borrow);
            subtractAndBound(cv, cu, len, a, n);
        }
    }
    if (!isOneWords(v, len)) return 1;
    // The inverse is cv.a mod n, with cv.a in -n..n.
    if (isNegative(cv.a, words))
        add(cv.a, words, n, len);
    else if (compareWords(cv.a, words, n, len) >= 0)
        sub(cv.a, words, n, len);
    copyWords(out, cv.a, len);
    return 0;
}

int invertWords(LaWord *out, const LaWord *a, const LaWord *n, LaWordLen len) {
    if ((n[0] & 1) != 0) return invertWordsDivsteps(out, a, n, len);
    return invertWordsBinary(out, a, n, len);
}
