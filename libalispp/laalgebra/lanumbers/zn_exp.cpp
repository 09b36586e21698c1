#include <cstddef>

#include "laalgebra/lanumbers/lalimbs.h"
#include "laalgebra/lanumbers/lawords.h"
#include "laalgebra/lanumbers/wordbits.h"
#include "laalgebra/lanumbers/lazn.h"
#include "laalgebra/lanumbers/znexp.h"

// Width 6 from 2048 to 4096 bits: on MULX/ADX (Zen 3), full-length
// exponents, 1 to 3 % faster than widths 5 and 7 at 2048, 2560, 3072, 3584
// and 4096 bits.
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
        expWindow(e, 0);
    return *this;
}

namespace {

// A Montgomery form's kernels over two buffers of 2*len words taken in turn:
// each product reads the value in one and leaves its result in the other,
// so that no result is copied back.
class MontgomerySteps {
public:
    MontgomerySteps(LaMontMulKernel mul, LaMontSqrKernel sqr, const LaWord *m, LaWord mPrime, LaWordLen len)
        : mul(mul), sqr(sqr), m(m), mPrime(mPrime), len(len), buffers(4 * std::size_t{len}) {}

    LaWord *value() { return buffers.data() + (first ? 0 : 2 * std::size_t{len}); }
    void square() {
        LaWord *x = value();
        sqr(other(), x, m, mPrime, len);
        first = !first;
    }
    void multiply(const LaWord *y) {
        LaWord *x = value();
        mul(other(), x, y, m, mPrime, len);
        first = !first;
    }

private:
    LaWord *other() { return buffers.data() + (first ? 2 * std::size_t{len} : 0); }

    LaMontMulKernel mul;
    LaMontSqrKernel sqr;
    const LaWord *m;
    LaWord mPrime;
    LaWordLen len;
    LaWordBuf buffers;
    bool first = true;
};

// The windows of e from the top one down: the top window's entry into
// steps.value(), then per window w squares and the product by the entry.
template <typename Steps>
void windowLadder(Steps &steps, const LaN &e, unsigned int k, unsigned int w, const LaWordBuf &table,
                  unsigned int entries, LaWordLen len) {
    LaWordBuf operand(len);
    unsigned int window = (k - 1) / w;
    laSelectEntry(steps.value(), table.data(), entries, len, laWindowBits(e, w * window, w));
    while (window-- > 0) {
        for (unsigned int s = 0; s < w; ++s) steps.square();
        laSelectEntry(operand.data(), table.data(), entries, len, laWindowBits(e, w * window, w));
        steps.multiply(operand.data());
    }
}

}  // namespace

void LaZn::expWindow(const LaN &e, unsigned int bits) {
    const unsigned int k = bits > e.getBitLen() ? bits : e.getBitLen();
    if (k == 0) {
        *this = 1;
        return;
    }
    // Timing-safe for a secret e: every window squares w times and multiplies
    // once (digit 0 by the entry for 1), and the entry is read by masks from
    // the whole table; the sequence of operations depends on k only.
    const unsigned int w = laExpWindowWidth(k);
    const unsigned int entries = 1u << w;
    const LaWordLen len = nWords;
    LaWordBuf table(std::size_t{entries} * len);
    const auto entry = [&table, len](unsigned int j) { return table.data() + std::size_t{j} * len; };
    const LaZn one(1, n);
    copyWords(entry(0), one.v.data(), len);
    copyWords(entry(1), v.data(), len);
    // Even entries as squares of the one at half their index.
    for (unsigned int j = 2; j < entries; ++j) {
        const bool even = j % 2 == 0;
        copyWords(v.data(), entry(even ? j / 2 : j - 1), len);
        product(even ? v.data() : entry(1), even);
        copyWords(entry(j), v.data(), len);
    }
    if (kind == LA_REDUCTION_MONTGOMERY || kind == LA_REDUCTION_MONTGOMERY_EXT) {
        const bool extended = kind == LA_REDUCTION_MONTGOMERY_EXT;
        MontgomerySteps steps(extended ? n->extMontMul : n->montMul, extended ? n->extMontSqr : n->montSqr,
                              redWords(), n->nPrime, len);
        windowLadder(steps, e, k, w, table, entries, len);
        copyWords(v.data(), steps.value(), len);
        return;
    }
    struct ResidueSteps {
        LaZn &x;
        LaWord *value() { return x.v.data(); }
        void square() { x.product(x.v.data(), true); }
        void multiply(const LaWord *y) { x.product(y, false); }
    } steps{*this};
    windowLadder(steps, e, k, w, table, entries, len);
}
