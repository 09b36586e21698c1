/*
 * Builds residues from integers, text, octets and words, and turns them back into plain numbers.
 * The converting constructors reduce their input below n; setValue() then lays it out at the
 * modulus's word length and setRepresentation() converts it to the form the modulus prescribes,
 * which asLaN() undoes. The modulus is held by pointer and not owned, so it must outlive the
 * residue.
 */
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/znwords.h"

namespace {

// |x| mod n, or n - (|x| mod n) (0 when n divides x) for a negative x.
LaN signedResidue(LaN magnitude, bool negative, const LaModulus &n) {
    magnitude %= n;
    if (negative && magnitude != 0u) return n - magnitude;
    return magnitude;
}

LaN reducedInt(int a, const LaModulus &n) {
    // Negating in unsigned arithmetic also covers the smallest int, whose magnitude does not fit
    // an int. With n = 7, a = -10 has magnitude 10, residue 3, and gives 7 - 3 = 4.
    const unsigned int magnitude = a < 0 ? 0u - static_cast<unsigned int>(a) : static_cast<unsigned int>(a);
    return signedResidue(LaN(magnitude, 1), a < 0, n);
}

LaN reducedText(const char *text, const LaModulus &n) {
    const bool negative = text != nullptr && text[0] == '-';
    return signedResidue(LaN(negative ? text + 1 : text), negative, n);
}

}  // namespace

LaZn::LaZn() = default;

LaZn::LaZn(const LaZn &x) : LaGroupElem(x), v(x.v), nWords(x.nWords), n(x.n), kind(x.kind) {}

LaZn::LaZn(const LaModulus *n) : n(n) { setValue(LaN()); }

LaZn::LaZn(int a, const LaModulus *n) : n(n) { setValue(reducedInt(a, *n)); }

LaZn::LaZn(LaN x, const LaModulus *n) : n(n) {
    x %= *n;
    setValue(x);
}

LaZn::LaZn(const LaWordMem &w, const LaModulus *n) : LaZn(LaN(w), n) {}

LaZn::LaZn(const char *text, const LaModulus *n) : n(n) { setValue(reducedText(text, *n)); }

LaZn::LaZn(const LaOctet *oct, unsigned int len, int order, const LaModulus *n) : LaZn(LaN(oct, len, order), n) {}

LaZn::LaZn(const LaWord *w, unsigned int count, const LaModulus *n) : LaZn(LaN(w, count), n) {}

LaZn::~LaZn() {
    n = nullptr;
    kind = 0;
}

void LaZn::precompute() {}

// Does not reduce: x must already be below n, and n must be set.
void LaZn::setValue(const LaN &x) {
    const LaWordLen len = n->getWordLen();
    v.grow(len);
    assignWords(v.data(), len, x.getWords(), x.getWordLen());
    nWords = len;
    setRepresentation();
}

void LaZn::setRepresentation() {
    const LaWordLen len = n->getWordLen();
    switch (n->reductionKind) {
        case LA_REDUCTION_MONTGOMERY:
            kind = LA_REDUCTION_MONTGOMERY;
            scratch.grow(2 * len);
            // The product by R^2 leaves x*R^2*R^-1 = x*R, the Montgomery form.
            n->montMul(scratch.data(), v.data(), n->r2ModN.data(), n->getWords(), n->nPrime, len);
            copyWords(v.data(), scratch.data(), len);
            break;
        case LA_REDUCTION_MONTGOMERY_EXT:
            kind = LA_REDUCTION_MONTGOMERY_EXT;
            nWords = n->extLen;
            v.grow(nWords);
            // The extended form is longer than n, so the word above the plain value is cleared
            // before the product reads it.
            v.data()[len] = 0;
            scratch.grow(2 * nWords);
            n->extMontMul(scratch.data(), v.data(), n->extR2ModN.data(), n->extModulus.data(), n->nPrime, nWords);
            copyWords(v.data(), scratch.data(), nWords);
            break;
        default:
            kind = LA_REDUCTION_CLASSICAL;
            break;
    }
}

const LaWord *LaZn::redWords() const noexcept {
    return kind == LA_REDUCTION_MONTGOMERY_EXT ? n->extModulus.data() : n->getWords();
}

LaN LaZn::asLaN() const {
    LaN out(0, nWords);
    LaWord *o = out.getWords();
    switch (kind) {
        case LA_REDUCTION_MONTGOMERY:
            fromMontgomery(o, v.data(), n->getWords(), nWords);
            break;
        case LA_REDUCTION_MONTGOMERY_EXT: {
            LaWordBuf below(v);
            laReduceBelow(below.data(), redWords(), nWords);
            fromMontgomery(o, below.data(), redWords(), nWords);
            break;
        }
        default:
            copyWords(o, v.data(), nWords);
            break;
    }
    // The words were filled in at full length, so leading zero words have to be dropped here.
    out.normalise();
    return out;
}
