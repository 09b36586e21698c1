#pragma once

// 1/a mod p for P-256 by Fermat's little theorem, a^(p-2), along one fixed
// addition chain (255 squares, 12 products): the same operations for every
// a, so the time follows nothing of its value. The chain runs on the
// products of one form; in Montgomery form the result is the inverse in
// that form. a = 0 gives 0.

#include "laalgebra/lanumbers/fixedprime_p256.h"

namespace lafixedprime::p256 {

// r = a^(p-2) with the product and square `mul` and `sqr` of one form; r may
// be a.
void invertBy(MulFn mul, SqrFn sqr, LaWord *r, const LaWord *a);

#if defined(__x86_64__)
// The inverse in Montgomery form (R = 2^256) on the MULX/ADX products (only
// where adxAvailable()) and on the products by columns.
void montInvertAdx(LaWord *r, const LaWord *a);
void montInvertPortable(LaWord *r, const LaWord *a);
#endif

}  // namespace lafixedprime::p256
