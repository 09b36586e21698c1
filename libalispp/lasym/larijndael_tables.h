#pragma once

// Internal: the Rijndael constant tables, built at compile time from the
// field GF(2^8) with the polynomial x^8 + x^4 + x^3 + x + 1. Words hold
// octets little-endian (octet k at bits 8k .. 8k + 7).

#include <array>
#include <cstdint>

#include "labasic/latypes.h"

namespace larijndael {

constexpr LaOctet xtime(LaOctet x) {
    return static_cast<LaOctet>((x << 1) ^ ((x & 0x80) ? 0x1B : 0x00));
}

constexpr LaOctet gfMul(LaOctet a, LaOctet b) {
    LaOctet r = 0;
    while (b != 0) {
        if (b & 1) r ^= a;
        a = xtime(a);
        b >>= 1;
    }
    return r;
}

constexpr LaOctet rotl8(LaOctet x, unsigned int n) {
    return static_cast<LaOctet>((x << n) | (x >> (8 - n)));
}

constexpr std::uint32_t rotl32(std::uint32_t x, unsigned int n) {
    return n == 0 ? x : (x << n) | (x >> (32 - n));
}

constexpr std::uint32_t packWord(LaOctet b0, LaOctet b1, LaOctet b2, LaOctet b3) {
    return std::uint32_t{b0} | std::uint32_t{b1} << 8 | std::uint32_t{b2} << 16 | std::uint32_t{b3} << 24;
}

constexpr std::array<LaOctet, 256> makeSbox() {
    std::array<LaOctet, 256> s{};
    for (unsigned int x = 0; x < 256; ++x) {
        // Multiplicative inverse as x^254 (0 maps to 0), then the affine map.
        LaOctet inv = 1;
        for (int i = 0; i < 254; ++i) inv = gfMul(inv, static_cast<LaOctet>(x));
        if (x == 0) inv = 0;
        s[x] = static_cast<LaOctet>(inv ^ rotl8(inv, 1) ^ rotl8(inv, 2) ^ rotl8(inv, 3) ^ rotl8(inv, 4) ^ 0x63);
    }
    return s;
}

inline constexpr std::array<LaOctet, 256> SBOX = makeSbox();

constexpr std::array<LaOctet, 256> makeInvSbox() {
    std::array<LaOctet, 256> inv{};
    for (unsigned int x = 0; x < 256; ++x) inv[SBOX[x]] = static_cast<LaOctet>(x);
    return inv;
}

inline constexpr std::array<LaOctet, 256> INV_SBOX = makeInvSbox();

constexpr std::array<std::uint32_t, 256> makeRepeated(const std::array<LaOctet, 256> &box) {
    std::array<std::uint32_t, 256> t{};
    for (unsigned int x = 0; x < 256; ++x) t[x] = packWord(box[x], box[x], box[x], box[x]);
    return t;
}

// The S-boxes with the octet in all four positions (last-round look-ups).
inline constexpr std::array<std::uint32_t, 256> SBOX_WORDS = makeRepeated(SBOX);
inline constexpr std::array<std::uint32_t, 256> INV_SBOX_WORDS = makeRepeated(INV_SBOX);

using RoundTables = std::array<std::array<std::uint32_t, 256>, 4>;

// Table k maps the octet of row k to its contribution to a whole column:
// SubBytes then MixColumns (coefficients 2, 1, 1, 3 rotated to row k).
constexpr RoundTables makeEncTables() {
    RoundTables t{};
    for (unsigned int x = 0; x < 256; ++x) {
        const LaOctet s = SBOX[x];
        const std::uint32_t w = packWord(gfMul(s, 2), s, s, gfMul(s, 3));
        for (unsigned int k = 0; k < 4; ++k) t[k][x] = rotl32(w, 8 * k);
    }
    return t;
}

// InvSubBytes then InvMixColumns (coefficients 14, 9, 13, 11).
constexpr RoundTables makeDecTables() {
    RoundTables t{};
    for (unsigned int x = 0; x < 256; ++x) {
        const LaOctet s = INV_SBOX[x];
        const std::uint32_t w = packWord(gfMul(s, 14), gfMul(s, 9), gfMul(s, 13), gfMul(s, 11));
        for (unsigned int k = 0; k < 4; ++k) t[k][x] = rotl32(w, 8 * k);
    }
    return t;
}

inline constexpr RoundTables TE = makeEncTables();
inline constexpr RoundTables TD = makeDecTables();

constexpr LaOctet octetOf(std::uint32_t w, unsigned int k) { return static_cast<LaOctet>(w >> (8 * k)); }

// InvMixColumns of one word, through the decryption tables (their
// InvSubBytes is undone by indexing with the S-box).
constexpr std::uint32_t invMixColumn(std::uint32_t w) {
    return TD[0][SBOX[octetOf(w, 0)]] ^ TD[1][SBOX[octetOf(w, 1)]] ^ TD[2][SBOX[octetOf(w, 2)]] ^
           TD[3][SBOX[octetOf(w, 3)]];
}

}  // namespace larijndael
