#pragma once

// Word helpers of the residues (internal).

#include "laalgebra/lanumbers/lawords.h"

// x = x mod m by repeated subtraction, for x below a small multiple of m
// (n words each).
inline void laReduceBelow(LaWord *x, const LaWord *m, LaWordLen n) {
    while (compareWordsEq(x, m, n) >= 0) {
        LaWord borrow = 0;
        subWordsEq(x, m, n, &borrow);
    }
}
