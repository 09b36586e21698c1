/*
 * Runs DES from lookup tables that are built at compile time out of the standard's permutations
 * and S-boxes. A round takes two XORs with subkey words and eight lookups whose entries already
 * include P. The cipher applies IP and FP once around all passes, because the FP and IP between
 * two chained DES runs would cancel. Schedules must come from laDesKeySchedule, whose word layout
 * matches the lookups of the round function.
 */
#include "lasym/des_kernel.h"

#include <array>
#include <cstddef>

namespace {

// FIPS 46-3 tables; bit 1 is the most significant bit.
constexpr unsigned char IP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

constexpr unsigned char FP[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Positions 8, 16 and so on up to 64, the parity bits, do not appear. The first 28 entries form C,
// the last 28 form D.
constexpr unsigned char PC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

// Positions count from the top of the 56-bit C and D pair: the first 24 entries draw only on C (1
// to 28), the last 24 only on D.
constexpr unsigned char PC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

constexpr unsigned char P[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

// The shifts add up to 28, so C and D are back where they began after the sixteenth round.
constexpr unsigned char ROTATIONS[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// S-boxes: row (outer bits of the 6-bit input), then column (inner four bits).
constexpr unsigned char SBOX[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

// A row that holds each of 0 to 15 once sets all 16 bits of `seen`; a repeated value leaves a gap
// and stops the build. Two values swapped within a row would still pass.
constexpr bool sboxRowsArePermutations() {
    for (const auto &box : SBOX) {
        for (const auto &row : box) {
            unsigned int seen = 0;
            for (unsigned char v : row) seen |= 1u << v;
            if (seen != 0xFFFF) return false;
        }
    }
    return true;
}
static_assert(sboxRowsArePermutations());

// Output bit i + 1 of FP is bit FP[i] of its input, and IP must have filled that bit from bit i +
// 1: FP[0] is 40 and IP[39] is 1.
constexpr bool fpInvertsIp() {
    for (unsigned int i = 0; i < 64; ++i) {
        if (IP[FP[i] - 1] != i + 1) return false;
    }
    return true;
}
static_assert(fpInvertsIp());

// The mask on the second shift keeps n = 0 from shifting by 32, which is undefined.
constexpr std::uint32_t rotl32(std::uint32_t x, unsigned int n) {
    return (x << n) | (x >> ((32 - n) & 31));
}
constexpr std::uint32_t rotr32(std::uint32_t x, unsigned int n) {
    return (x >> n) | (x << ((32 - n) & 31));
}

// Bit `pos` (1 = most significant) of a `width`-bit value.
constexpr std::uint64_t bitAt(std::uint64_t value, unsigned int pos, unsigned int width) {
    return (value >> (width - pos)) & 1;
}

// Output bit i (1-based) := input bit table[i - 1].
template <std::size_t N>
constexpr std::uint64_t permute(std::uint64_t in, unsigned int inWidth, const unsigned char (&table)[N]) {
    std::uint64_t out = 0;
    // Bits enter from the right, so the first table entry ends up as the top bit of an N-bit
    // result. N may differ from the input width: PC1 goes from 64 to 56 bits, PC2 from 56 to 48.
    for (unsigned char src : table) out = (out << 1) | bitAt(in, src, inWidth);
    return out;
}

// A 64-bit permutation as eight tables indexed by one input octet each:
// the permuted value is the OR of the entries of the eight octets.
using OctetTables = std::array<std::array<std::uint64_t, 256>, 8>;

constexpr OctetTables octetTables(const unsigned char (&table)[64]) {
    OctetTables t{};
    for (unsigned int octet = 0; octet < 8; ++octet) {
        for (unsigned int v = 0; v < 256; ++v) {
            // Only one octet is non-zero here. A permutation moves each bit on its own, so the
            // entries of different octets never overlap and can be ORed.
            t[octet][v] = permute(std::uint64_t{v} << (56 - 8 * octet), 64, table);
        }
    }
    return t;
}

constexpr OctetTables IP_TABLES = octetTables(IP);
constexpr OctetTables FP_TABLES = octetTables(FP);

// The rounds keep both halves rotated left by one bit, so that the eight
// 6-bit windows of the expansion E fall on octet boundaries of R and of R
// rotated right by four: S2, S4, S6, S8 from R, S1, S3, S5, S7 from the
// rotated copy. Each table entry is the S-box output passed through P, in
// the same rotated form.
using SpTables = std::array<std::array<std::uint32_t, 64>, 8>;

constexpr SpTables spTables() {
    SpTables t{};
    for (unsigned int box = 0; box < 8; ++box) {
        for (unsigned int v = 0; v < 64; ++v) {
            // Bits 5 and 0 select the row, bits 4 to 1 the column: v = 45 (101101) gives row 3,
            // column 6, which in box 0 holds 1.
            const unsigned int row = ((v >> 4) & 2) | (v & 1);
            const unsigned int col = (v >> 1) & 15;
            const std::uint64_t s = std::uint64_t{SBOX[box][row][col]} << (28 - 4 * box);
            t[box][v] = rotl32(static_cast<std::uint32_t>(permute(s, 32, P)), 1);
        }
    }
    return t;
}

constexpr SpTables SP = spTables();

std::uint64_t applyOctetTables(const OctetTables &t, std::uint64_t x) {
    return t[0][x >> 56] | t[1][(x >> 48) & 0xFF] | t[2][(x >> 40) & 0xFF] |
           t[3][(x >> 32) & 0xFF] | t[4][(x >> 24) & 0xFF] | t[5][(x >> 16) & 0xFF] |
           t[6][(x >> 8) & 0xFF] | t[7][x & 0xFF];
}

// In the rotated r the top octet holds bits 2 to 9 of R, and its low six, 4 to 9, are the input of
// S2. Rotating right by four puts bits 32 and 1 to 5 there, the input of S1. The mask 63 drops the
// two spare bits of each octet. The eight entries occupy separate bits, so XOR merges them without
// loss.
inline std::uint32_t feistel(std::uint32_t r, const std::uint32_t *subkey) {
    const std::uint32_t even = rotr32(r, 4) ^ subkey[0];
    const std::uint32_t odd = r ^ subkey[1];
    return SP[0][(even >> 24) & 63] ^ SP[2][(even >> 16) & 63] ^ SP[4][(even >> 8) & 63] ^ SP[6][even & 63] ^
           SP[1][(odd >> 24) & 63] ^ SP[3][(odd >> 16) & 63] ^ SP[5][(odd >> 8) & 63] ^ SP[7][odd & 63];
}

std::uint64_t loadBe64(const LaOctet *p) {
    std::uint64_t x = 0;
    for (int i = 0; i < 8; ++i) x = (x << 8) | p[i];
    return x;
}

void storeBe64(std::uint64_t x, LaOctet *p) {
    for (int i = 7; i >= 0; --i) {
        p[i] = static_cast<LaOctet>(x);
        x >>= 8;
    }
}

template <bool Decrypt>
void crypt(const std::uint32_t *schedules, unsigned int passes, const LaOctet *input, LaOctet *output) {
    const std::uint64_t x = applyOctetTables(IP_TABLES, loadBe64(input));
    std::uint32_t l = rotl32(static_cast<std::uint32_t>(x >> 32), 1);
    std::uint32_t r = rotl32(static_cast<std::uint32_t>(x), 1);
    // Subkey i occupies words 2i and 2i + 1 of the schedules.
    const int last = static_cast<int>(16 * passes) - 1;
    const int step = Decrypt ? -1 : 1;
    // With three passes, decryption starts at subkey 47 and walks down to 0, so the same schedules
    // serve both directions.
    int i = Decrypt ? last : 0;
    for (unsigned int pass = 0; pass < passes; ++pass) {
        for (int round = 0; round < 16; round += 2) {
            // Two rounds per turn: changing l and then r in place replaces the exchange of halves
            // after each round.
            l ^= feistel(r, schedules + 2 * i);
            i += step;
            r ^= feistel(l, schedules + 2 * i);
            i += step;
        }
        // l and r now hold L16 and R16, but DES puts R16 first. The swap also hands the next pass
        // the halves it would get if FP and IP ran in between.
        const std::uint32_t t = l;
        l = r;
        r = t;
    }
    const std::uint64_t y = (std::uint64_t{rotr32(l, 1)} << 32) | rotr32(r, 1);
    storeBe64(applyOctetTables(FP_TABLES, y), output);
}

}  // namespace

void laDesKeySchedule(const LaOctet *key, std::uint32_t *schedule) {
    const std::uint64_t cd = permute(loadBe64(key), 64, PC1);
    std::uint32_t c = static_cast<std::uint32_t>(cd >> 28) & 0x0FFFFFFF;
    std::uint32_t d = static_cast<std::uint32_t>(cd) & 0x0FFFFFFF;
    for (unsigned int round = 0; round < 16; ++round) {
        const unsigned int n = ROTATIONS[round];
        // A rotation within 28 bits: the mask drops what the left shift pushes past bit 27, which
        // the right shift has already brought back at the bottom.
        c = ((c << n) | (c >> (28 - n))) & 0x0FFFFFFF;
        d = ((d << n) | (d >> (28 - n))) & 0x0FFFFFFF;
        const std::uint64_t k = permute((std::uint64_t{c} << 28) | d, 56, PC2);
        std::uint32_t groups[8];
        for (unsigned int g = 0; g < 8; ++g) groups[g] = static_cast<std::uint32_t>(k >> (42 - 6 * g)) & 63;
        // One group per octet: S1, S3, S5 and S7 take theirs from the first word, S2, S4, S6 and
        // S8 from the second, as feistel reads them.
        schedule[2 * round] = groups[0] << 24 | groups[2] << 16 | groups[4] << 8 | groups[6];
        schedule[2 * round + 1] = groups[1] << 24 | groups[3] << 16 | groups[5] << 8 | groups[7];
    }
}

// Exchanges subkey i with 15 - i and stops halfway, as going on would undo the swaps. The two
// words of a subkey keep their order because they feed different S-boxes.
void laDesReverseSchedule(std::uint32_t *schedule) {
    for (unsigned int i = 0; i < 8; ++i) {
        for (unsigned int w = 0; w < 2; ++w) {
            const std::uint32_t t = schedule[2 * i + w];
            schedule[2 * i + w] = schedule[2 * (15 - i) + w];
            schedule[2 * (15 - i) + w] = t;
        }
    }
}

// `schedules` must hold 32 words for each pass. The direction becomes a template argument, so it
// is tested once per call and not in the rounds.
void laDesCrypt(const std::uint32_t *schedules, unsigned int passes, bool decrypt,
                const LaOctet *input, LaOctet *output) {
    if (decrypt) {
        crypt<true>(schedules, passes, input, output);
    } else {
        crypt<false>(schedules, passes, input, output);
    }
}
