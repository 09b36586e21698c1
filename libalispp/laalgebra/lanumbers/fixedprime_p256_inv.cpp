#include "laalgebra/lanumbers/fixedprime_p256_inv.h"

#include "labasic/lasecure.h"
#include "laalgebra/lanumbers/fixedprime_p256_mont.h"

namespace lafixedprime::p256 {

namespace {

// out = from^(2^count) * f; out may be from.
void squareTimesThenMul(MulFn mul, SqrFn sqr, LaWord *out, const LaWord *from, int count, const LaWord *f) {
    copyRows(out, from, 4);
    for (int i = 0; i < count; ++i) sqr(out, out);
    mul(out, out, f);
}

}  // namespace

void invertBy(MulFn mul, SqrFn sqr, LaWord *r, const LaWord *a) {
    // xk = a^(2^k - 1). p - 2 read from the top: 32 ones, 31 zeros, a one
    // (bit 192), 96 zeros, 94 ones, a zero, a one.
    LaWord x1[4], x2[4], x3[4], x6[4], x12[4], x15[4], x30[4], x32[4], t[4];
    copyRows(x1, a, 4);
    squareTimesThenMul(mul, sqr, x2, x1, 1, x1);
    squareTimesThenMul(mul, sqr, x3, x2, 1, x1);
    squareTimesThenMul(mul, sqr, x6, x3, 3, x3);
    squareTimesThenMul(mul, sqr, x12, x6, 6, x6);
    squareTimesThenMul(mul, sqr, x15, x12, 3, x3);
    squareTimesThenMul(mul, sqr, x30, x15, 15, x15);
    squareTimesThenMul(mul, sqr, x32, x30, 2, x2);
    squareTimesThenMul(mul, sqr, t, x32, 32, x1);  // bits 255..192: 2^32 - 1, then 31 zeros and a one
    squareTimesThenMul(mul, sqr, t, t, 128, x32);  // 96 zeros, then bits 95..64
    squareTimesThenMul(mul, sqr, t, t, 32, x32);   // bits 63..32
    squareTimesThenMul(mul, sqr, t, t, 30, x30);   // bits 31..2
    squareTimesThenMul(mul, sqr, t, t, 2, x1);     // bits 1, 0: 01
    copyRows(r, t, 4);
    LaWord *const parts[] = {x1, x2, x3, x6, x12, x15, x30, x32, t};
    for (LaWord *part : parts) laSecureZero(part, 4 * sizeof(LaWord));
}

#if defined(__x86_64__)
void montInvertAdx(LaWord *r, const LaWord *a) { invertBy(montMulAdx, montSqrAdx, r, a); }

void montInvertPortable(LaWord *r, const LaWord *a) { invertBy(montMulPortable, montSqrPortable, r, a); }
#endif

}  // namespace lafixedprime::p256
