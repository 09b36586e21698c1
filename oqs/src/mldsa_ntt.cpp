/*
 * Transforms polynomials to and from the NTT domain with tables of roots built at compile time.
 * Both directions work in place and use Montgomery products to avoid division.
 */
#include "mldsa_ntt.h"

#include <array>

namespace mldsa {

namespace {

constexpr std::uint64_t powMod(std::uint64_t base, unsigned int exp) {
    std::uint64_t r = 1;
    // Square and multiply: factors stay below q < 2^23, so products fit easily in 64 bits.
    for (base %= Q; exp > 0; exp >>= 1) {
        if (exp & 1) r = r * base % Q;
        base = base * base % Q;
    }
    return r;
}

constexpr unsigned int bitReverse8(unsigned int m) {
    unsigned int r = 0;
    // Bit i moves to bit 7 - i, so 1 becomes 128.
    for (int i = 0; i < 8; ++i) r |= ((m >> i) & 1u) << (7 - i);
    return r;
}

// zeta^brv8(m) mod q, for m = 0..255.
constexpr std::array<std::int32_t, N> makeZetas() {
    std::array<std::int32_t, N> z{};
    for (unsigned int m = 0; m < N; ++m) z[m] = static_cast<std::int32_t>(powMod(1753, bitReverse8(m)));
    return z;
}

// The same in Montgomery form (times 2^32 mod q), so that
// montgomeryReduce(zeta * a) is zeta * a mod q.
constexpr std::array<std::int32_t, N> toMontgomery(const std::array<std::int32_t, N> &v) {
    std::array<std::int32_t, N> r{};
    for (int i = 0; i < N; ++i) r[i] = static_cast<std::int32_t>((static_cast<std::uint64_t>(v[i]) << 32) % Q);
    return r;
}

constexpr auto ZETAS = makeZetas();
constexpr auto ZETAS_MONT = toMontgomery(ZETAS);
static_assert(powMod(1753, 256) == Q - 1, "1753 is a primitive 512th root of unity");
static_assert(ZETAS[1] == 4808194 && ZETAS[255] == powMod(1753, 255));

// 2^64 / 256 mod q: one Montgomery multiplication by it removes the
// factor 2^-32 and divides by 256.
constexpr std::int32_t INV_NTT_FACTOR = static_cast<std::int32_t>(powMod(2, 56));

}  // namespace

void ntt(Poly &a) {
    int m = 0;
    for (int len = 128; len >= 1; len >>= 1) {
        for (int start = 0; start < N; start += 2 * len) {
            // Incrementing first skips entry 0 and uses entries 1 to 255, one per block.
            const std::int64_t zeta = ZETAS_MONT[++m];
            for (int j = start; j < start + len; ++j) {
                const std::int32_t t = montgomeryReduce(zeta * a.c[j + len]);
                // The upper half is written first, since it needs the old a.c[j]. Each layer adds
                // less than q to the magnitude.
                a.c[j + len] = a.c[j] - t;
                a.c[j] = a.c[j] + t;
            }
        }
    }
    // Eight layers leave magnitudes below 9q.
    for (std::int32_t &x : a.c) x = reduce32(x);
}

void invNttFromMontgomery(Poly &a) {
    int m = N;
    for (int len = 1; len < N; len <<= 1) {
        for (int start = 0; start < N; start += 2 * len) {
            // Walks the table backwards from 255 to 1. These are not inverse roots; the reversed
            // difference below supplies the missing sign.
            const std::int64_t zeta = ZETAS_MONT[--m];
            for (int j = start; j < start + len; ++j) {
                const std::int32_t t = a.c[j];
                // Reducing the sum in every layer stops growth; t keeps the old value for the
                // difference.
                a.c[j] = reduce32(t + a.c[j + len]);
                a.c[j + len] = montgomeryReduce(zeta * (a.c[j + len] - t));
            }
        }
    }
    for (std::int32_t &x : a.c) x = montgomeryReduce(static_cast<std::int64_t>(INV_NTT_FACTOR) * x);
}

}  // namespace mldsa
