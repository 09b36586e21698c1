// Scalar multiplication by signed windows: each term's scalar in width-w
// non-adjacent form over the odd multiples P, 3P, ..., (2^(w-1) - 1)P of its
// base, the terms sharing one chain of doublings.

#include "labasic/laalloc.h"
#include "laalgebra/lacryptoep/cryptoep_digits.h"
#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"

namespace {

// The width w in 2..7 that spends the fewest additions on a scalar of `bits`
// bits: 2^(w-2) - 1 to build the odd multiples, about bits/(w+1) for the digits.
unsigned int windowWidth(unsigned int bits) {
    const auto cost = [bits](unsigned int w) {  // in 1/840 additions (840 = lcm(3, ..., 8))
        return ((1ull << (w - 2)) - 1) * 840 + bits * 840ull / (w + 1);
    };
    unsigned int best = 2;
    for (unsigned int w = 3; w <= 7; ++w)
        if (cost(w) < cost(best)) best = w;
    return best;
}

}  // namespace

void LaCryptoEp::mulWindowed(LaCryptoEpPoint &r, unsigned int terms, const LaN *const *k,
                             const LaCryptoEpPoint *const *a) const {
    // The whole multiplication may run in the engine's own representation:
    // the bases enter it here and r leaves it at the end.
    const LaCryptoEpDomain *domain = scalarDomain();
    const LaCryptoEpEngine &arith = arithmeticOf(domain);
    const LaWordLen entryWords = 3 * w;
    unsigned int width[2] = {}, first[2] = {}, entries = 0, top = 0;
    for (unsigned int t = 0; t < terms; ++t) {
        width[t] = windowWidth(k[t]->getBitLen());
        first[t] = entries;
        entries += 1u << (width[t] - 2);
        if (k[t]->getBitLen() + 1 > top) top = k[t]->getBitLen() + 1;
    }
    // The multiples of every base, before r (which may be a base) is written.
    LaWordBuf multiples(entries * entryWords);
    for (unsigned int t = 0; t < terms; ++t) {
        LaWord *e = multiples.data() + first[t] * entryWords;
        LaCryptoEpPoint q(*a[t]);
        enterDomain(domain, q);
        LaCryptoEpPoint twice(q);
        dbl(arith, twice);
        for (unsigned int j = 0; j < 1u << (width[t] - 2); ++j, e += entryWords) {
            if (j > 0) addWords(arith, q, twice.X(), twice.Y(), twice.Z(), false);
            fp->fpCopy(e, q.X());
            fp->fpCopy(e + w, q.Y());
            fp->fpCopy(e + 2 * w, q.Z());
        }
    }
    // Term t's digits at t*top.
    LaSignedDigits digits(LA_NEW_ARRAY(int, terms * top), terms * top);
    for (unsigned int t = 0; t < terms; ++t) laWindowNaf(*k[t], width[t], digits.get() + t * top);

    set(&r, nullptr);
    for (unsigned int i = top; i-- > 0;) {
        dbl(arith, r);
        for (unsigned int t = 0; t < terms; ++t) {
            const int d = digits[t * top + i];
            if (d == 0) continue;
            const LaWord *e = multiples.data() + (first[t] + (d < 0 ? -d : d) / 2) * entryWords;
            addWords(arith, r, e, e + w, e + 2 * w, d < 0);
        }
    }
    leaveDomain(domain, r);
}
