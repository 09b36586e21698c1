#pragma once

// CIOS rows (internal): t[0..len-1] plus the returned top carry is
// a*b*R^-1 mod n up to one multiple of n (below 2n when a, b < n).
// A portable form and a form for processors with BMI2 and ADX; both compute
// the same words, one is chosen once per process.

#include "labasic/latypes.h"

namespace lacios {

using Rows = LaWord (*)(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len);

LaWord rowsPortable(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len);
// Only on processors with BMI2 and ADX.
LaWord rowsAdx(LaWord *t, const LaWord *a, const LaWord *b, const LaWord *n, LaWord nPrime, LaWordLen len);

// rowsAdx when the processor has BMI2 and ADX, else rowsPortable.
Rows selectedRows();

}  // namespace lacios
