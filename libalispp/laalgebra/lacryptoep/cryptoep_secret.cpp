// The scalar multiplications of exp, for scalars that may be secret (private
// keys, nonces): the sequence of operations and the addresses read depend on
// the lengths of k and p and on the public base, never on k's value.

#include <algorithm>

#include "labasic/laalloc.h"
#include "laalgebra/lacryptoep/cryptoep_digits.h"
#include "laalgebra/lacryptoep/cryptoep_engine.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/lanumbers/fixedprime_base.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/znexp.h"

namespace {

// Signed windows of 5 bits: digits in [-15, 16] over the multiples 1..16.
constexpr unsigned int WIDTH = 5;
constexpr unsigned int ENTRIES = 1u << (WIDTH - 1);

// Z^2 and Z^3 into the 2n words after z, in the representation of `domain`
// (the ordinary one for null); `work` is a register of 3n words.
void storeZPowers(const LaFpKernels &fp, const LaCryptoEpDomain *domain, LaWord *z, LaWordLen n, LaWord *work) {
    LaWord *square = z + n, *cube = square + n;
    if (domain != nullptr) {
        domain->mul(square, z, z);
        domain->mul(cube, square, z);
        return;
    }
    fp.fpCopy(work, z);
    fp.fpSqr(work);
    fp.fpCopy(square, work);
    fp.fpMul(work, z);
    fp.fpCopy(cube, work);
}

}  // namespace

void LaCryptoEp::mulFixedWindow(LaCryptoEpPoint &r, const LaN &k, const LaCryptoEpPoint &base) const {
    const LaCryptoEpDomain *domain = fixedWindowDomain();
    const LaCryptoEpEngine &arith = arithmeticOf(domain);
    const LaCryptoEpConstants c{a.data(), aIsMinus3};
    // X, Y, Z, Z^2 and Z^3: the additions need not form Z's powers.
    const LaWordLen entryWords = 5 * w;
    // At least p's length, so that a short scalar takes as many steps.
    const unsigned int windows = std::max(k.getBitLen(), p.getBitLen()) / WIDTH + 1;

    // j*base for j = 1 .. ENTRIES, from the public base alone: odd j by an
    // addition of the base, even j by doubling j/2 (the cheaper formula).
    LaWordBuf table(ENTRIES * entryWords);
    LaCryptoEpPoint q(base);
    enterDomain(domain, q);
    LaCryptoEpPoint t(q);
    for (unsigned int j = 1; j <= ENTRIES; ++j) {
        LaWord *e = table.data() + (j - 1) * entryWords;
        if (j > 1) {
            const LaWord *from = table.data() + (j / 2 - 1) * entryWords;
            for (int coord = 0; coord < 3; ++coord)
                fp->fpCopy(t.reg(coord), (j % 2 == 0 ? from : e - entryWords) + coord * w);
            if (j % 2 == 0)
                dbl(arith, t);
            else
                addWords(arith, t, q.X(), q.Y(), q.Z(), false);
        }
        for (int coord = 0; coord < 3; ++coord) fp->fpCopy(e + coord * w, t.reg(coord));
        storeZPowers(*fp, domain, e + 2 * w, w, t.reg(3));
    }

    LaSignedDigits digits(LA_NEW_ARRAY(int, windows), windows);
    laBoothDigits(k, WIDTH, windows, digits.get());
    LaWordBuf selected(entryWords);
    LaWord *X1 = selected.data(), *Y1 = X1 + w, *Z1 = Y1 + w;
    set(&r, nullptr);  // the base is no longer read: r may be it
    for (unsigned int i = windows; i-- > 0;) {
        const int d = digits[i];
        // Digit 0 matches no entry and selects zeros, the neutral point.
        laSelectEntry(X1, table.data(), ENTRIES, entryWords, laDigitMagnitude(d) - 1);
        if (i + 1 == windows) {
            // The top digit is in [0, 16] (k has fewer bits than the windows):
            // the sum is its entry.
            for (int coord = 0; coord < 3; ++coord) fp->fpCopy(r.reg(coord), X1 + coord * w);
            continue;
        }
        arith.dblSecret(c, r.regs.data(), stride, WIDTH);
        arith.addSecret(c, r.regs.data(), stride, X1, Y1, Z1, laDigitSignMask(d),
                        lafixedprime::zeroRowsMask(Z1, w));
    }
    leaveDomain(domain, r);
}

void LaCryptoEp::mulByDoublings(LaCryptoEpPoint &r, const LaN &k, const LaCryptoEpPoint &base) const {
    const LaCryptoEpConstants c{a.data(), aIsMinus3};
    // k's bits from a copy of fixed length (the doublings cover bits(p) + 1 bits).
    const unsigned int entries = base.count - 1;
    const LaWordLen words = (entries + LA_WORD_BITS - 1) / LA_WORD_BITS;
    LaWordBuf bits(words);
    copyWords(bits.data(), k.getWords(), std::min(words, k.getWordLen()));
    set(&r, nullptr);
    for (unsigned int i = 0; i < entries; ++i) {
        const LaCryptoEpPoint &t = *base.table[i];  // Z = 1, or the neutral point
        const LaWord bit = LaWord{0} - ((bits.data()[i / LA_WORD_BITS] >> (i % LA_WORD_BITS)) & 1);
        engine->addSecret(c, r.regs.data(), stride, t.X(), t.Y(), nullptr, 0,
                          ~bit | lafixedprime::zeroRowsMask(t.Z(), w));
    }
}
