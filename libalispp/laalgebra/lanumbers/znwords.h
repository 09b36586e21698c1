#pragma once

// Word helpers of the residues (internal), without a branch or a loop on the
// values. Bounds of the stored words (n words each): below m under a full
// reduction; below 2m in the extended form, whose m has a zero top word, so
// that sums below 4m fit.

#include <cstddef>

#include "labasic/lasecure.h"
#include "laalgebra/lanumbers/kernels_core.h"
#include "laalgebra/lanumbers/lawords.h"

// x = x mod m for x below 2m: one masked subtraction.
inline void laReduceBelow(LaWord *x, const LaWord *m, LaWordLen n) { lakernels::reduceOnce(x, x, m, 0, n); }

// a = a + b mod m, for a and b below m, or below 2m when m's top word is
// zero; the result below 2m (below m when both were). The sum's carry and
// two masked subtractions of m. b may be a.
inline void laAddModWords(LaWord *a, const LaWord *b, const LaWord *m, LaWordLen n) {
    LaWord carry = 0;
    addWordsEq(a, b, n, &carry);
    lakernels::reduceOnce(a, a, m, carry, n);
    lakernels::reduceOnce(a, a, m, 0, n);
}

// a = a - b mod m under the bounds of laAddModWords: the difference's borrow
// and two masked additions of m. b may be a.
inline void laSubModWords(LaWord *a, const LaWord *b, const LaWord *m, LaWordLen n) {
    LaWord negative = 0;
    subWordsEq(a, b, n, &negative);
    for (int round = 0; round < 2; ++round) {
        // Still negative when m was added and the sum did not wrap.
        negative &= lakernels::addWhenBit(a, m, negative, n) ^ 1;
    }
}

// Whether a and b (n words each) are equal, reading every word.
inline bool laWordsEqual(const LaWord *a, const LaWord *b, LaWordLen n) {
    return laConstTimeEqual(a, b, std::size_t{n} * sizeof(LaWord));
}
