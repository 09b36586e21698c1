#include "laalgebra/lanumbers/fixedprime_field.h"

namespace {

constexpr LaWord LOW32 = 0xFFFFFFFF;

}  // namespace

// 2^160 = 2^31 + 1 mod p. T = L + H*2^160 with L the low 160 bits; word 5
// of a value below p^2 is zero and is not read.
void reduceSecp160r1(LaWord *t) {
    const LaWord h[3] = {(t[2] >> 32) | (t[3] << 32), (t[3] >> 32) | (t[4] << 32), t[4] >> 32};
    LaWord l[3] = {t[0], t[1], t[2] & LOW32};
    t[3] = t[4] = 0;
    lafixedprime::addRows(l, h, 3);
    // H*2^31 = E*2^160 + low 160 bits, and E*2^160 = E*2^31 + E: E joins the
    // low bits in word 0 (whose low 31 bits are free), E*2^31 follows as the
    // carry of a further pass.
    const LaWord top = (h[2] << 31) | (h[1] >> 33);
    const LaWord e = top >> 32;
    const LaWord shifted[3] = {(h[0] << 31) | e, (h[1] << 31) | (h[0] >> 33), top & LOW32};
    lafixedprime::addRows(l, shifted, 3);
    LaWord carry = e << 31;
    for (LaWord &w : l) w = addWordsCarry(w, 0, &carry);
    // The sum is below 3*2^160 + 2^62 for any words 0..4; one fold leaves it
    // below 2^160 + 3*(2^31 + 1) < 2p.
    lafixedprime::settle<LaFixedPrime::SECP160R1>(t, l);
}

LA_FIXED_PRIME_FIELD(LaFixedPrime::SECP160R1)
