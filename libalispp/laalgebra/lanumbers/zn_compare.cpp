#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/znwords.h"

// A value of the extended representation is below 2n, so it may exceed the
// residue it stands for by n: it is compared after reduction below n. The
// comparisons read every word.
bool LaZn::storedEquals(const LaWord *words) const {
    if (kind != LA_REDUCTION_MONTGOMERY_EXT) return laWordsEqual(v.data(), words, nWords);
    LaWordBuf below(v);
    laReduceBelow(below.data(), redWords(), nWords);
    return laWordsEqual(below.data(), words, nWords);
}

// Zero is stored as 0, or in the extended representation possibly as n.
bool LaZn::storedIsZero() const {
    const LaWord *x = v.data(), *m = redWords();
    LaWord zero = 0, modulus = 0;
    for (LaWordLen k = 0; k < nWords; ++k) {
        zero |= x[k];
        modulus |= x[k] ^ m[k];
    }
    return (laOpaqueWord(zero) == 0) | (laOpaqueWord(modulus) == 0);
}

bool LaZn::operator==(const LaZn &y) const {
    if (kind != y.kind) return false;
    if (n != y.n && !(static_cast<const LaN &>(*n) == *y.n)) return false;
    if (kind != LA_REDUCTION_MONTGOMERY_EXT) return laWordsEqual(v.data(), y.v.data(), nWords);
    LaWordBuf below(y.v);
    laReduceBelow(below.data(), redWords(), nWords);
    return storedEquals(below.data());
}

bool LaZn::operator!=(const LaZn &y) const { return !(*this == y); }

bool LaZn::operator==(int a) const {
    switch (a) {
        case 0:
            return storedIsZero();
        case 1:
            switch (kind) {
                case LA_REDUCTION_MONTGOMERY:
                    return storedEquals(n->rModN.data());
                case LA_REDUCTION_MONTGOMERY_EXT:
                    return storedEquals(n->extRModN.data());
                default:
                    return *n == 1u ? storedIsZero() : isOneWords(v.data(), nWords);
            }
        default:
            return *this == LaZn(a, n);
    }
}

bool LaZn::operator!=(int a) const { return !(*this == a); }
