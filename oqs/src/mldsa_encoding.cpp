/*
 * Converts between packed octets and polynomial coefficients, and decodes the hint part of a
 * signature. Both bit packers run an accumulator filled from the low end.
 */
#include "mldsa_encoding.h"

namespace mldsa {

namespace {

// SimpleBitUnpack: N coefficients of `bits` bits each, least significant
// bit first, from exactly N * bits / 8 octets.
void simpleBitUnpack(Poly &out, const std::uint8_t *in, int bits) {
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::uint64_t acc = 0;
    int have = 0;
    for (std::int32_t &x : out.c) {
        // With 10 bits the first coefficient takes two octets and leaves 6 bits for the next.
        for (; have < bits; have += 8) acc |= static_cast<std::uint64_t>(*in++) << have;
        x = static_cast<std::int32_t>(acc & mask);
        acc >>= bits;
        have -= bits;
    }
}

}  // namespace

void unpackT1(Poly &t1, const std::uint8_t in[T1_POLY_OCTETS]) { simpleBitUnpack(t1, in, 10); }

void unpackZ(Poly &z, const std::uint8_t *in, const Params &p) {
    simpleBitUnpack(z, in, p.zBits());
    // The octets hold gamma1 - x: for gamma1 = 2^17, stored 0 gives 131072 and stored 262143 gives
    // -131071.
    for (std::int32_t &x : z.c) x = p.gamma1 - x;
}

bool hintBitUnpack(std::uint8_t h[][N], const std::uint8_t *y, const Params &p) {
    int index = 0;
    for (int i = 0; i < p.k; ++i) {
        for (int j = 0; j < N; ++j) h[i][j] = 0;
        // The k octets after the omega positions are running totals, so each marks where its
        // polynomial's positions end.
        const int end = y[p.omega + i];
        if (end < index || end > p.omega) return false;
        const int first = index;
        for (; index < end; ++index) {
            if (index > first && y[index - 1] >= y[index]) return false;
            h[i][y[index]] = 1;
        }
    }
    for (; index < p.omega; ++index)
        if (y[index] != 0) return false;
    return true;
}

void packW1(std::uint8_t *out, const Poly &w1, const Params &p) {
    const int bits = p.w1Bits();
    std::uint32_t acc = 0;
    int have = 0;
    for (const std::int32_t x : w1.c) {
        // Coefficients must be nonnegative and fit in `bits`, or they would spill into their
        // neighbours.
        acc |= static_cast<std::uint32_t>(x) << have;
        for (have += bits; have >= 8; have -= 8) {
            *out++ = static_cast<std::uint8_t>(acc);
            acc >>= 8;
        }
    }
}

}  // namespace mldsa
