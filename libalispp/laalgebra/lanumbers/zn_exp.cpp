#include <memory>

#include "labasic/laalloc.h"
#include "laalgebra/lanumbers/lalimbs.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/znexp.h"

unsigned int laExpWindowWidth(unsigned int k) {
    const unsigned long long t = k + k / 2;
    unsigned int c = 1, d = 0;
    if (t >= 4) {
        do {
            ++c;
            ++d;
        } while ((1ull << (c + 1)) * c * c <= t);
    }
    const unsigned int dPrime = d == 0 ? 1 : d;
    const auto cost = [k](unsigned int w) { return k / (2 * w) + (1u << w); };
    return cost(dPrime) < cost(c) ? dPrime : c;
}

LaZn &LaZn::operator^=(unsigned int e) {
    if (e == 0 || n == nullptr || *n == 0u) {
        // Without a modulus this = 1 refuses.
        *this = 1;
        return *this;
    }
    // Left to right from the top bit: no product by 1 and no conversion of 1
    // into the residues' form (the public exponents of RSA).
    const LaZn base(*this);
    for (int bit = 30 - __builtin_clz(e); bit >= 0; --bit) {
        multiply(v.data());
        if ((e >> bit) & 1u) multiply(base.v.data());
    }
    return *this;
}

LaZn &LaZn::operator^=(const LaN &e) {
    // Without a modulus the binary method's first step, this = 1, refuses.
    if (e.getBitLen() <= 32 || n == nullptr || *n == 0u) return *this ^= e.getUInt();
    if (n->properties & LaModulus::CRT)
        expCrt(e);
    else if ((n->properties & LaModulus::FACTORED) == LaModulus::FACTORED)
        expFactors(e);
    else
        expWindow(e);
    return *this;
}

void LaZn::expWindow(const LaN &e) {
    const unsigned int k = e.getBitLen();
    if (k == 0) {
        *this = 1;
        return;
    }
    const unsigned int w = laExpWindowWidth(k);
    const unsigned int entries = 1u << w;
    std::unique_ptr<LaZn[]> table(LA_NEW_ARRAY(LaZn, entries));
    table[1] = *this;
    // Even entries as squares of the one at half their index.
    for (unsigned int j = 2; j < entries; ++j) {
        table[j] = table[j % 2 == 0 ? j / 2 : j - 1];
        table[j].multiply(j % 2 == 0 ? table[j / 2].v.data() : v.data());
    }
    // The top window holds the top bit: it starts the power, no squares of 1.
    unsigned int window = (k - 1) / w;
    *this = table[laWindowBits(e, w * window, w)];
    while (window-- > 0) {
        const unsigned int digit = laWindowBits(e, w * window, w);
        for (unsigned int s = 0; s < w; ++s) multiply(v.data());
        if (digit != 0) multiply(table[digit].v.data());
    }
}
