#pragma once

// Row routine of the word products: out[0..n-1] += a*b[0..n-1], returning
// the carry word. A portable form and one for processors with BMI2 and ADX
// (MULX with two independent carry chains); both give the same words and one
// is chosen once per process. Exposed so that the tests can run both, with
// the products and squares built on each.

#include "labasic/latypes.h"

namespace orvalis::platform {
enum class CpuOperation;  // cpu/cpuroutines.h
}

namespace lawords {

using MulAddRow = LaWord (*)(LaWord *out, const LaWord *b, LaWordLen n, LaWord a);

LaWord mulAddRowPortable(LaWord *out, const LaWord *b, LaWordLen n, LaWord a);
// Only on x86-64 processors with BMI2 and ADX (see adxAvailable).
LaWord mulAddRowAdx(LaWord *out, const LaWord *b, LaWordLen n, LaWord a);
bool adxAvailable();
// Whether `operation` runs its MULX/ADX routine in this process (the
// routine table's choice, never without the instructions).
bool adxChosen(orvalis::platform::CpuOperation operation);

// mulWords and sqrWords with the given row routine.
void mulWordsWith(MulAddRow row, LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb);
void sqrWordsWith(MulAddRow row, LaWord *out, const LaWord *a, LaWordLen n);

// mulWords and sqrWords for processors with BMI2 and ADX, the rows inlined;
// the square doubles its cross products and adds the diagonal in one pass.
void mulWordsAdx(LaWord *out, const LaWord *a, LaWordLen na, const LaWord *b, LaWordLen nb);
void sqrWordsAdx(LaWord *out, const LaWord *a, LaWordLen n);
// The lengths at which those two run in blocks of eight rows (16, 24, 32,
// 40, 48, 56 and 64 words; one word more with top words of 0 or 1).
bool adxTiledLength(LaWordLen n);

}  // namespace lawords
