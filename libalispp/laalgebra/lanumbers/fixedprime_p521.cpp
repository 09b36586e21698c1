#include "laalgebra/lanumbers/fixedprime_p521.h"

#include "cpu/cpuroutines.h"
#include "laalgebra/lanumbers/fixedprime_field.h"
#include "laalgebra/lanumbers/fixedprime_p521_radix.h"
#include "laalgebra/lanumbers/wordsmul.h"

namespace lafixedprime::p521 {

void mulPortable(LaWord *r, const LaWord *a, const LaWord *b) { PortableProducts::mul(r, a, b); }

void sqrPortable(LaWord *r, const LaWord *a) { PortableProducts::sqr(r, a); }

#if defined(__x86_64__)
__attribute__((target("bmi2,adx"))) void mulAdx(LaWord *r, const LaWord *a, const LaWord *b) {
    AdxProducts::mul(r, a, b);
}

__attribute__((target("bmi2,adx"))) void sqrAdx(LaWord *r, const LaWord *a) { AdxProducts::sqr(r, a); }
#else
void mulAdx(LaWord *r, const LaWord *a, const LaWord *b) { mulPortable(r, a, b); }

void sqrAdx(LaWord *r, const LaWord *a) { sqrPortable(r, a); }
#endif

const Routines &routines() {
    static const Routines chosen =
        lawords::adxChosen(orvalis::platform::CpuOperation::p521) ? Routines{mulAdx, sqrAdx}
                                                                  : Routines{mulPortable, sqrPortable};
    return chosen;
}

}  // namespace lafixedprime::p521

namespace lafixedprime::p521::radix58 {

void mul(LaWord *r, const LaWord *a, const LaWord *b) { mulColumns(r, a, b); }

void sqr(LaWord *r, const LaWord *a) { sqrColumns(r, a); }

}  // namespace lafixedprime::p521::radix58

// 2^521 = 1 mod p: T = L + H with L the low 521 bits and H = T >> 521 (words
// 8 to 16; word 17 of a value below p^2 is zero and is not read). Words 9 to
// 17 are left as they were.
void reduceP521(LaWord *t) {
    LaWord h[9];
    for (int i = 0; i < 8; ++i) h[i] = (t[8 + i] >> 9) | (t[9 + i] << 55);
    h[8] = t[16] >> 9;
    t[8] &= 0x1FF;
    lafixedprime::addRows(t, h, 9);
    // L + H < 2^521 + 2^567 for any words 0..16; one fold leaves it below
    // 2^521 + 2^47 < 2p.
    lafixedprime::settle<LaFixedPrime::P521>(t, t);
}

// The products of reduced elements go through the chosen routines: the
// result in t[0..8], the words above left as they were.
template <> void specialMulFixed<LaFixedPrime::P521>(LaWord *t, const LaWord *a, const LaWord *b) {
    lafixedprime::p521::routines().mul(t, a, b);
}

template <> void specialSqrFixed<LaFixedPrime::P521>(LaWord *t, const LaWord *a) {
    lafixedprime::p521::routines().sqr(t, a);
}

template <> void mulModFixed<LaFixedPrime::P521>(LaWord *x, const LaWord *y) {
    lafixedprime::p521::routines().mul(x, x, y);
}

template <> void sqrModFixed<LaFixedPrime::P521>(LaWord *x) { lafixedprime::p521::routines().sqr(x, x); }

LA_FIXED_PRIME_ADDITIVE(LaFixedPrime::P521)
