#pragma once

#include <array>
#include <bit>
#include <cstdint>

// Keccak-f[1600], shared by the permutation routines. It has internal
// linkage: each routine's file compiles its own copy for the instructions
// it may use.
namespace lakeccak {

namespace {

// Round constants of Keccak-f[1600] from the LFSR rc(t) of FIPS 202
// (Algorithms 5 and 6): bit 2^j - 1 of constant i is rc(j + 7i).
constexpr std::array<std::uint64_t, 24> makeRoundConstants() {
    std::array<std::uint64_t, 24> out{};
    unsigned int r = 1;  // LFSR state, x^8 + x^6 + x^5 + x^4 + 1
    for (int i = 0; i < 24; ++i) {
        for (int j = 0; j < 7; ++j) {
            if (r & 1) out[i] |= std::uint64_t{1} << ((1u << j) - 1);
            r = (r & 0x80) ? ((r << 1) ^ 0x171) : (r << 1);
        }
    }
    return out;
}

// Rho offsets by lane index x + 5y: lane (1, 0) first, then along the
// path (x, y) -> (y, 2x + 3y) with offsets (t + 1)(t + 2) / 2 mod 64.
constexpr std::array<unsigned int, 25> makeRhoOffsets() {
    std::array<unsigned int, 25> out{};
    unsigned int x = 1, y = 0;
    for (unsigned int t = 0; t < 24; ++t) {
        out[x + 5 * y] = ((t + 1) * (t + 2) / 2) % 64;
        const unsigned int nx = y, ny = (2 * x + 3 * y) % 5;
        x = nx;
        y = ny;
    }
    return out;
}

constexpr auto ROUND_CONSTANTS = makeRoundConstants();
constexpr auto RHO = makeRhoOffsets();

static_assert(ROUND_CONSTANTS[0] == 0x0000000000000001 && ROUND_CONSTANTS[1] == 0x0000000000008082 &&
              ROUND_CONSTANTS[23] == 0x8000000080008008);
static_assert(RHO[1] == 1 && RHO[2] == 62 && RHO[24] == 14);

// Lane complementing: between rounds the lanes (1, 0), (2, 0), (3, 1),
// (2, 2), (2, 3) and (0, 4) are held inverted. Theta, rho and pi carry the
// inversions along, and chi then needs one NOT per plane instead of five:
// output lane x of a plane is t0 ^ (t1 op t2), op AND or OR, where t0, t1
// and t2 are its inputs x, x + 1 and x + 2, each inverted where `notN` is
// set. These forms give the true chi of the true lanes and leave the same
// six lanes inverted.
constexpr bool isComplemented(int lane) {
    return lane == 1 || lane == 2 || lane == 8 || lane == 12 || lane == 17 || lane == 20;
}

struct ChiForm {
    bool useOr;
    bool not0, not1, not2;
};

constexpr ChiForm CHI[25] = {
    {true, 0, 0, 0},  {true, 0, 1, 0},  {false, 0, 0, 0}, {true, 0, 0, 0},  {false, 0, 0, 0},
    {true, 0, 0, 0},  {false, 0, 0, 0}, {true, 0, 0, 1},  {true, 0, 0, 0},  {false, 0, 0, 0},
    {true, 0, 0, 0},  {false, 0, 0, 0}, {false, 0, 1, 0}, {true, 1, 0, 0},  {false, 0, 0, 0},
    {false, 0, 0, 0}, {true, 0, 0, 0},  {true, 0, 1, 0},  {false, 1, 0, 0}, {true, 0, 0, 0},
    {false, 0, 1, 0}, {true, 1, 0, 0},  {false, 0, 0, 0}, {true, 0, 0, 0},  {false, 0, 0, 0},
};

constexpr std::uint64_t invertIf(bool flag) { return flag ? ~std::uint64_t{0} : 0; }

// One round from `a` into `e`: theta, rho and pi combined, then chi and iota,
// on complemented lanes (chi by CHI) or on true ones (chi as b0 ^ (~b1 & b2),
// one ANDN per lane where the processor has it).
// Output plane Y takes B[X] = rot(A[(X + 3Y) mod 5, X] ^ D[(X + 3Y) mod 5]).
// c holds the column parities of a and leaves with those of e, summed as
// e's lanes are made (theta then reads no lane a second time).
template <bool Complemented>
inline __attribute__((always_inline)) void keccakRound(const std::uint64_t *a, std::uint64_t *e, std::uint64_t rc,
                                                       std::uint64_t (&c)[5]) {
    std::uint64_t d[5];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) d[x] = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
#pragma GCC unroll 5
    for (int y = 0; y < 5; ++y) {
        std::uint64_t b[5];
#pragma GCC unroll 5
        for (int x = 0; x < 5; ++x) {
            const int sx = (x + 3 * y) % 5;
            const int i = sx + 5 * x;
            b[x] = std::rotl(a[i] ^ d[sx], static_cast<int>(RHO[i]));
        }
#pragma GCC unroll 5
        for (int x = 0; x < 5; ++x) {
            if constexpr (Complemented) {
                const ChiForm &f = CHI[x + 5 * y];
                const std::uint64_t t0 = b[x] ^ invertIf(f.not0);
                const std::uint64_t t1 = b[(x + 1) % 5] ^ invertIf(f.not1);
                const std::uint64_t t2 = b[(x + 2) % 5] ^ invertIf(f.not2);
                e[x + 5 * y] = t0 ^ (f.useOr ? (t1 | t2) : (t1 & t2));
            } else {
                e[x + 5 * y] = b[x] ^ (~b[(x + 1) % 5] & b[(x + 2) % 5]);
            }
            if (x + 5 * y == 0) e[0] ^= rc;
            c[x] = y == 0 ? e[x] : c[x] ^ e[x + 5 * y];
        }
    }
}

// The 24 rounds on the 25 lanes, in place.
template <bool Complemented> inline void permuteLanes(std::uint64_t *lanes) {
    std::uint64_t a[25], e[25];
#pragma GCC unroll 25
    for (int i = 0; i < 25; ++i) a[i] = lanes[i] ^ invertIf(Complemented && isComplemented(i));
    std::uint64_t c[5];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    for (int i = 0; i < 24; i += 2) {
        keccakRound<Complemented>(a, e, ROUND_CONSTANTS[i], c);
        keccakRound<Complemented>(e, a, ROUND_CONSTANTS[i + 1], c);
    }
#pragma GCC unroll 25
    for (int i = 0; i < 25; ++i) lanes[i] = a[i] ^ invertIf(Complemented && isComplemented(i));
}

}  // namespace

}  // namespace lakeccak
