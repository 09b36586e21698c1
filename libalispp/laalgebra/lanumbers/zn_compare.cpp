#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/znwords.h"

// A value of the extended representation is below 2n, so it may exceed the
// residue it stands for by n: it is compared after reduction below n.
bool LaZn::storedEquals(const LaWord *words) const {
    if (kind != LA_REDUCTION_MONTGOMERY_EXT) return compareWordsEq(v.data(), words, nWords) == 0;
    LaWordBuf below(v);
    laReduceBelow(below.data(), redWords(), nWords);
    return compareWordsEq(below.data(), words, nWords) == 0;
}

bool LaZn::storedIsZero() const {
    if (isZeroWords(v.data(), nWords)) return true;
    return kind == LA_REDUCTION_MONTGOMERY_EXT && compareWordsEq(v.data(), redWords(), nWords) == 0;
}

bool LaZn::operator==(const LaZn &y) const {
    if (kind != y.kind) return false;
    if (n != y.n && !(static_cast<const LaN &>(*n) == *y.n)) return false;
    if (kind != LA_REDUCTION_MONTGOMERY_EXT) return compareWordsEq(v.data(), y.v.data(), nWords) == 0;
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
