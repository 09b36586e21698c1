#include "laalgebra/lanumbers/fixedprime_field.h"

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

LA_FIXED_PRIME_FIELD(LaFixedPrime::P521)
