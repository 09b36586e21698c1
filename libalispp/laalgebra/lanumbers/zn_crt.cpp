/*
 * Exponentiation that splits the work over the factors of the modulus. expCrt() serves a modulus
 * p*q with precomputed constants: it takes the base modulo q and p, raises the two halves and
 * joins them by Garner's formula. expFactors() serves a modulus with a stored factorisation,
 * raising the base modulo each prime power and joining the results by crtCombine(). Both leave the
 * result in this residue, in the form of its own modulus.
 */
#include <memory>

#include "labasic/laalloc.h"
#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/lakernels.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/modexp_ifma.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/zncrt.h"
#include "laalgebra/lanumbers/znwords.h"

namespace {

LaN numberOf(const LaWordBuf &w) { return w.size() == 0 ? LaN() : LaN(w.data(), w.size()); }

// Whether e is the number held in w (its significant words), comparing
// every word rather than stopping at the first difference.
bool holdsNumber(const LaWordBuf &w, const LaN &e) {
    const LaWordLen len = laSignificantWords(e.getWords(), e.getWordLen());
    // An empty buffer means that no number is stored, so it matches nothing, not even zero.
    if (w.size() == 0 || len != w.size()) return false;
    return laWordsEqual(w.data(), e.getWords(), len);
}

}  // namespace

LaN laReducedExponent(const LaN &e, const LaN &f) {
    if (f == 0u) return e;
    LaN r = e % f;
    // f stands in for 0 so that a base divisible by the prime still gives 0: modulo 7, e = 12 with
    // f = 6 becomes 6, and 0^6 = 0, whereas 0^0 would give 1.
    if (r == 0u) return f;
    return r;
}

void LaZn::plainWords(LaWord *out) const {
    if (kind == LA_REDUCTION_MONTGOMERY || kind == LA_REDUCTION_MONTGOMERY_EXT)
        fromMontgomery(out, v.data(), redWords(), nWords);
    else
        copyWords(out, v.data(), nWords);
}

// Sets this residue to x modulo its own n without a division: REDC over width words gives x*R'^-1,
// and the product by lift cancels that factor and enters the stored form. So lift must be the
// constant made for this modulus and this width, and x must fit in 2*width words.
void LaZn::setReduced(const LaWord *x, LaWordLen count, LaWordLen width, const LaWord *lift) {
    LaWordBuf work(3 * width);
    LaWord *t = work.data(), *m = t + 2 * width;
    assignWords(t, 2 * width, x, count);
    assignWords(m, width, n->getWords(), n->getWordLen());
    montReduceWords(t, m, n->nPrime, static_cast<int>(width));
    // t holds x*R'^-1 mod n, below n.
    assignWords(v.data(), nWords, t, width);
    product(lift, false);
}

void LaZn::expCrt(const LaN &e) {
    const LaModulus &p = *n->crtP;
    const LaModulus &q = *n->crtQ;
    const LaWordLen width = n->crtWidth;
    // Timing-safe for a secret factorisation: the bases by REDC, the
    // exponents of the key precomputed, Garner's step on the Montgomery
    // kernels at fixed lengths with masked corrections.
    LaWordBuf x(nWords);
    plainWords(x.data());
    // Index 0 belongs to q and index 1 to p, here and in the exponents, bases, powers and moduli
    // below.
    LaZn halves[2] = {LaZn(&q), LaZn(&p)};
    halves[0].setReduced(x.data(), nWords, width, n->crtLiftQ.data());
    halves[1].setReduced(x.data(), nWords, width, n->crtLiftP.data());
    const bool keyExponent = holdsNumber(n->crtExponent, e);
    const LaN exponents[2] = {keyExponent ? numberOf(n->crtExponentQ) : laReducedExponent(e, q - 1),
                              keyExponent ? numberOf(n->crtExponentP) : laReducedExponent(e, p - 1)};
    if (laExpPairIfmaChosen(q.getBitLen(), p.getBitLen())) {
        LaN bases[2], powers[2];
        const LaN moduli[2] = {q, p};
        for (int i = 0; i < 2; ++i) {
            bases[i] = LaN(0, halves[i].nWords);
            halves[i].plainWords(bases[i].getWords());
            bases[i].normalise();
        }
        laExpPairIfma(powers, bases, exponents, moduli);
        for (int i = 0; i < 2; ++i) halves[i].setValue(powers[i]);
    } else {
        // The prime's bit length is passed as a minimum, so that a reduced exponent with leading
        // zero bits does not shorten the ladder.
        for (int i = 0; i < 2; ++i) halves[i].expWindow(exponents[i], (i == 0 ? q : p).getBitLen());
    }
    // Garner: x = xq + q*(((xp - xq)*qInv) mod p).
    LaZn &xq = halves[0], &xp = halves[1];
    LaWordBuf xqPlain(xq.nWords);
    xq.plainWords(xqPlain.data());
    LaZn xqModP(&p);
    // xq is a residue modulo q and may exceed p, so it is brought into p's form before the
    // subtraction.
    xqModP.setReduced(xqPlain.data(), xq.nWords, width, n->crtLiftP.data());
    laSubModWords(xp.v.data(), xqModP.v.data(), xp.redWords(), xp.nWords);
    // (xp - xq)*R times the plain coefficient: h plain, then fully reduced.
    xp.product(n->crtCoefficientP.data(), false);
    LaWord *h = xp.v.data();
    // With h below p and xq below q, xq + q*h is at most p*q - 1 and needs no final reduction. For
    // q = 5, p = 7, x = 33: xq = 3, xp = 5, qInv = 3, h = 2*3 mod 7 = 6, and 3 + 5*6 = 33.
    lakernels::reduceOnce(h, h, xp.redWords(), 0, xp.nWords);
    const LaWordLen qLen = q.getWordLen(), sumLen = qLen + xp.nWords;
    LaWordBuf sum(sumLen);
    mulWords(sum.data(), q.getWords(), qLen, h, xp.nWords);
    LaWord carry = 0;
    addWordsEq(sum.data(), xqPlain.data(), xq.nWords, &carry);
    // The carry is run through all the remaining words even when it is zero, which keeps the work
    // independent of the values.
    for (LaWordLen k = xq.nWords; k < sumLen; ++k) sum.data()[k] = addWordsCarry(sum.data()[k], 0, &carry);
    const LaWordLen len = n->getWordLen();
    v.grow(len);
    assignWords(v.data(), len, sum.data(), sumLen);
    nWords = len;
    setRepresentation();
}

void LaZn::expFactors(const LaN &e) {
    const unsigned int count = n->factorCount;
    // The results point into moduli, so moduli is declared first and thereby destroyed last.
    std::unique_ptr<LaModulus[]> moduli(LA_NEW_ARRAY(LaModulus, count));
    std::unique_ptr<LaZn[]> results(LA_NEW_ARRAY(LaZn, count));
    const LaN x = asLaN();
    for (unsigned int i = 0; i < count; ++i) {
        const LaN &p = n->factors[i];
        const int exponent = n->exponents[i];
        LaN order;
        if (exponent == 1) {
            moduli[i] = LaModulus(p, LA_MODULUS_MONTGOMERY);
            order = p - 1;
        } else {
            moduli[i] = LaModulus(power(p, exponent), LA_MODULUS_MONTGOMERY);
            order = (moduli[i] - 1) * power(moduli[i], exponent - 1);
        }
        results[i] = LaZn(x, &moduli[i]);
        results[i].expWindow(laReducedExponent(e, order), order.getBitLen());
    }
    *this = LaZn(crtCombine(results.get(), count), n);
}

// Before each round x is right modulo product, the product of the moduli so far; adding a multiple
// of product keeps that and makes x right modulo m_i as well. The moduli must be pairwise coprime,
// or c has no inverse. For 2 mod 3 and 3 mod 5: c = 3^-1 = 2, u = (3 - 2)*2 = 2, x = 2 + 2*3 = 8.
LaN crtCombine(const LaZn *results, unsigned int count) {
    if (count == 0) return LaN();
    LaN x = results[0].asLaN();
    LaN product = *results[0].n;
    for (unsigned int i = 1; i < count; ++i) {
        const LaModulus *m = results[i].n;
        // C = (m_0 * ... * m_(i-1))^-1 mod m_i.
        LaZn c(1, m);
        for (unsigned int j = 0; j < i; ++j) c *= LaZn(*results[j].n, m);
        c = 1 / c;
        LaZn u = results[i] - LaZn(x, m);
        u *= c;
        x += u.asLaN() * product;
        product *= *m;
    }
    return x;
}
