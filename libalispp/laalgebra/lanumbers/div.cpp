/*
 * Divides multi-word integers in place: x becomes the remainder, and the quotient is written to q
 * when the caller wants it. The public entry rejects a zero divisor, then the dispatcher trims the
 * divisor and chooses between no work, one-word division and Knuth's method.
 */
#include "laalgebra/lanumbers/longdiv.h"

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"

namespace {

// Division by one word: no work buffer needed.
void divideByWord(LaWord *x, LaWordLen nx, LaWord d, LaWord *q, LaWordLen *nq) {
    LaWord r = 0;
    for (LaWordLen i = nx; i-- > 0;) {
        // r stays below d, so each two-word dividend r:x[i] yields a quotient that fits one word.
        const LaWord digit = divWord(x[i], r, d, &r);
        if (q != nullptr) q[i] = digit;
    }
    if (q != nullptr) *nq = laSignificantWords(q, nx);
    setWords(x, nx, r);
}

// Knuth's Algorithm D on a normalised copy; the divisor has nm >= 2 words.
void divideByWords(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *q, LaWordLen *nq) {
    const std::size_t workWords = std::size_t{nx} + 2 * std::size_t{nm} + 3;
    LaWord *work = LA_NEW_ARRAY(LaWord, workWords);
    LaWord *dividend = work;               // nx + 2 words
    LaWord *product = dividend + nx + 2;   // nm + 1 words
    LaWord *divisor = product + nm + 1;    // nm words

    copyWords(divisor, m, nm);
    // Shifting the divisor's top bit into place keeps each digit estimate at most two too large.
    // The dividend is shifted equally, which leaves the quotient unchanged.
    const unsigned int s = LA_WORD_BITS - laWordBitLen(divisor[nm - 1]);
    shlWords(divisor, nm, s);
    assignWords(dividend, nx + 2, x, nx);
    shlWords(dividend, nx + 1, s);

    // The dividend gets at least one word more than the divisor.
    LaWordLen top = laSignificantWords(dividend, nx + 1);
    if (top == nm) ++top;
    const LaWordLen digits = top - nm;
    const LaWord divisorTop = divisor[nm - 1];

    if (q != nullptr) zeroWords(q, digits);
    LaWordLen quotientLen = digits;
    LaWord borrow = 0;
    // Taking off one divisor here leaves the top nm words below the divisor, which the loop needs
    // for every digit to fit a word. With this extra digit, q needs up to nx - nm + 1 words.
    if (compareWordsEq(dividend + digits, divisor, nm) >= 0) {
        subWordsEq(dividend + digits, divisor, nm, &borrow);
        if (q != nullptr) q[digits] = 1;
        ++quotientLen;
    }
    for (LaWordLen j = top - 1; j >= nm; --j) {
        LaWord *window = dividend + (j - nm);
        LaWord rem;
        // Equal top words would overflow divWord, so the estimate is capped at the largest word.
        LaWord qhat = window[nm] == divisorTop ? ~LaWord{0} : divWord(window[nm - 1], window[nm], divisorTop, &rem);
        product[nm] = mulWordsByWord(product, divisor, qhat, nm);
        // In decimal, window 412 and divisor 59 give 41 / 5 = 8; the product 472 drops to 413,
        // then 354, so the digit is 6 and 58 remains.
        while (compareWordsEq(product, window, nm + 1) > 0) {
            borrow = 0;
            subWords(product, nm + 1, divisor, nm, &borrow);
            --qhat;
        }
        borrow = 0;
        subWordsEq(window, product, nm + 1, &borrow);
        if (q != nullptr) q[j - nm] = qhat;
    }
    if (q != nullptr) *nq = laSignificantWords(q, quotientLen);

    // The remainder carries the same factor 2^s, removed here.
    shrWords(dividend, nm, s);
    assignWords(x, nx, dividend, nm);
    laSecureZero(work, workWords * sizeof(LaWord));
    delete[] work;
}

}  // namespace

void laLongDivide(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *q, LaWordLen *nq, LaWord *c,
                  LaWordLen cWords) {
    nm = laSignificantWords(m, nm);
    // x is already the remainder here; only the length of q is set, not its words.
    if (nx == 0 || compareWords(x, nx, m, nm) < 0) {
        if (nq != nullptr) *nq = 0;
    } else if (nm == 1) {
        divideByWord(x, nx, m[0], q, nq);
    } else {
        divideByWords(x, nx, m, nm, q, nq);
    }
    if (c != nullptr) assignWords(c, cWords, x, nx);
}

void longvDivClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *q, LaWordLen *nq) {
    if (nm == 0 || isZeroWords(m, nm))
        LA_THROW(LaDivByZeroException, "Division by zero.",
                 "void longvDivClassical(LaWord *x, LaWordLen nx, const LaWord *m, LaWordLen nm, LaWord *q, "
                 "LaWordLen *nq)");
    laLongDivide(x, nx, m, nm, q, nq, nullptr, 0);
}
