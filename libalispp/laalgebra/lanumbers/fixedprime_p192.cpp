#include "laalgebra/lanumbers/fixedprime_field.h"

// 2^192 = 2^64 + 1 mod p: T = (t2, t1, t0) + (0, t3, t3) + (t4, t4, 0) + (t5, t5, t5),
// a sum below 4*2^192 whose word above the three holds its carries.
void reduceP192(LaWord *t) {
    LaWord v[4];
    LaDoubleWord sum = static_cast<LaDoubleWord>(t[0]) + t[3] + t[5];
    v[0] = static_cast<LaWord>(sum);
    sum = (sum >> LA_WORD_BITS) + t[1] + t[3] + t[4] + t[5];
    v[1] = static_cast<LaWord>(sum);
    sum = (sum >> LA_WORD_BITS) + t[2] + t[4] + t[5];
    v[2] = static_cast<LaWord>(sum);
    v[3] = static_cast<LaWord>(sum >> LA_WORD_BITS);
    // One fold of the carries leaves the sum below 2^192 + 3*(2^64 + 1) < 2p.
    lafixedprime::settle<LaFixedPrime::P192>(t, v);
    t[3] = t[4] = t[5] = 0;
}

LA_FIXED_PRIME_FIELD(LaFixedPrime::P192)
