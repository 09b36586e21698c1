#include "laalgebra/lanumbers/fixedprime_field.h"

// 2^192 = 2^64 + 1 mod p: T = (t2, t1, t0) + (0, t3, t3) + (t4, t4, 0) + (t5, t5, t5).
void reduceP192(LaWord *t) {
    LaWord r[3];
    LaDoubleWord sum = static_cast<LaDoubleWord>(t[0]) + t[3] + t[5];
    r[0] = static_cast<LaWord>(sum);
    sum = (sum >> LA_WORD_BITS) + t[1] + t[3] + t[4] + t[5];
    r[1] = static_cast<LaWord>(sum);
    sum = (sum >> LA_WORD_BITS) + t[2] + t[4] + t[5];
    r[2] = static_cast<LaWord>(sum);
    const auto carries = static_cast<std::int64_t>(sum >> LA_WORD_BITS);
    lafixedprime::settle(r, carries, lafixedprime::PRIME<LaFixedPrime::P192>.words, 3);
    lafixedprime::copyRows(t, r, 3);
    t[3] = t[4] = t[5] = 0;
}

LA_FIXED_PRIME_FIELD(LaFixedPrime::P192)
