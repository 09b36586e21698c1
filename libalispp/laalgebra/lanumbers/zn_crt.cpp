#include <memory>

#include "labasic/laalloc.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/modexp_ifma.h"

namespace {

// e reduced modulo f, a multiple of the order of the units; f itself in
// place of 0, so that a residue sharing a factor with the modulus still
// gives 0 for a positive exponent.
LaN reducedExponent(const LaN &e, const LaN &f) {
    if (f == 0u) return e;
    LaN r = e % f;
    if (r == 0u) return f;
    return r;
}

}  // namespace

void LaZn::expCrt(const LaN &e) {
    const LaModulus &p = *n->crtP;
    const LaModulus &q = *n->crtQ;
    const LaN x = asLaN();
    const LaN moduli[2] = {q, p};
    const LaN bases[2] = {x % q, x % p};
    const LaN exponents[2] = {reducedExponent(e, q - 1), reducedExponent(e, p - 1)};
    LaN powers[2];
    if (!laExpPairIfma(powers, bases, exponents, moduli)) {
        for (int i = 0; i < 2; ++i) {
            LaZn z(bases[i], i == 0 ? &q : &p);
            z.expWindow(exponents[i], (i == 0 ? q : p).getBitLen());
            powers[i] = z.asLaN();
        }
    }
    const LaN &xq = powers[0];
    LaN &xp = powers[1];
    // Garner: x = xq + q*(((xp - xq)*qInv) mod p).
    if (xp < xq) xp += p + (xq / p) * p;
    const LaN h = ((xp - xq) * n->crtCoefficient) % p;
    *this = LaZn(xq + q * h, n);
}

void LaZn::expFactors(const LaN &e) {
    const unsigned int count = n->factorCount;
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
        results[i].expWindow(reducedExponent(e, order), order.getBitLen());
    }
    *this = LaZn(crtCombine(results.get(), count), n);
}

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
