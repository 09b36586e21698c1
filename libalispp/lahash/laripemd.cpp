/*
 * Implements RIPEMD-128 and RIPEMD-160 with one compression template, whose parameter is the
 * number of chaining words and also of rounds. Each block runs through two separate lines that
 * start from the same words but differ in word order, rotations, constants and order of the
 * boolean functions. The lines meet only at the end of the block, where both are added crosswise
 * into the chaining words. The two classes add their starting words, identity data and approval
 * rules.
 */
#include "lahash/laripemd.h"

#include <bit>

#include "labasic/laalloc.h"

namespace {

// RIPEMD-128 starts from the first four words only.
constexpr std::uint32_t kRipemdInitial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
// The first entry is the count of arcs that follow.
constexpr std::uint32_t kRipemd128OidArcs[] = {6, 1, 0, 10118, 3, 0, 50};
constexpr std::uint32_t kRipemd160OidArcs[] = {6, 1, 0, 10118, 3, 0, 49};
constexpr LaOctet kRipemd128OidDer[] = {0x06, 0x06, 0x28, 0xcf, 0x06, 0x03, 0x00, 0x32};
constexpr LaOctet kRipemd160OidDer[] = {0x06, 0x06, 0x28, 0xcf, 0x06, 0x03, 0x00, 0x31};

// Message word and rotation of each step, left and right line.
constexpr int kLeftWord[80] = {
    0, 1, 2,  3,  4,  5,  6,  7,  8, 9, 10, 11, 12, 13, 14, 15, 7,  4,  13, 1,  10, 6,  15, 3,  12, 0, 9,
    5, 2, 14, 11, 8,  3,  10, 14, 4, 9, 15, 8,  1,  2,  7,  0,  6,  13, 11, 5,  12, 1,  9,  11, 10, 0, 8,
    12, 4, 13, 3, 7,  15, 14, 5,  6, 2, 4,  0,  5,  9,  7,  12, 2,  10, 14, 1,  3,  8,  11, 6,  15, 13};
// Each run of 16 entries holds 0 to 15 once, so a round uses each message word exactly once.
// RIPEMD-128 stops after the first 64 entries; the same holds for the left line.
constexpr int kRightWord[80] = {
    5,  14, 7,  0, 9, 2,  11, 4, 13, 6,  15, 8,  1, 10, 3,  12, 6,  11, 3, 7,  0,  13, 5, 10, 14, 15, 8,
    12, 4,  9,  1, 2, 15, 5,  1, 3,  7,  14, 6,  9, 11, 8,  12, 2,  10, 0, 4,  13, 8,  6, 4,  1,  3,  11,
    15, 0,  5,  12, 2, 13, 9,  7, 10, 14, 12, 15, 10, 4, 1,  5,  8,  7,  6, 2,  13, 14, 0, 3,  9,  11};
// Entry j belongs to entry j of the word table, so the two must be changed together.
constexpr int kLeftShift[80] = {
    11, 14, 15, 12, 5,  8,  7,  9,  11, 13, 14, 15, 6,  7,  9,  8,  7,  6,  8,  13, 11, 9,  7,  15, 7,  12, 15,
    9,  11, 7,  13, 12, 11, 13, 6,  7,  14, 9,  13, 15, 14, 8,  13, 6,  5,  12, 7,  5,  11, 12, 14, 15, 14, 15,
    9,  8,  9,  14, 5,  6,  8,  6,  5,  12, 9,  15, 5,  11, 6,  8,  13, 12, 5,  12, 13, 14, 11, 8,  5,  6};
constexpr int kRightShift[80] = {
    8,  9,  9,  11, 13, 15, 15, 5,  7,  7,  8,  11, 14, 14, 12, 6,  9,  13, 15, 7,  12, 8,  9,  11, 7,  7,  12,
    7,  6,  15, 13, 11, 9,  7,  15, 11, 8,  6,  6,  14, 12, 13, 5,  14, 13, 13, 7,  5,  15, 5,  8,  11, 14, 14,
    6,  14, 6,  9,  12, 9,  12, 5,  15, 8,  8,  5,  12, 9,  12, 5,  14, 6,  8,  13, 6,  5,  15, 13, 11, 11};

// Shared by both hashes; the four-round form never reads the last entry.
constexpr std::uint32_t kLeftConstant[5] = {0x00000000, 0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xa953fd4e};
constexpr std::uint32_t kRight160Constant[5] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x7a6d76e9, 0x00000000};
// A table of its own, because the last round of the right line adds 0 and for RIPEMD-128 that is
// round 3, where the 160 table has a nonzero constant.
constexpr std::uint32_t kRight128Constant[4] = {0x50a28be6, 0x5c4dd124, 0x6d703ef3, 0x00000000};

// The five boolean functions f1..f5, by index 0..4.
inline std::uint32_t boolean(int index, std::uint32_t x, std::uint32_t y, std::uint32_t z) {
    // Case 1 takes the bits of y where x is 1 and of z elsewhere; case 3 takes x where z is 1 and
    // y elsewhere.
    switch (index) {
        case 0: return x ^ y ^ z;
        case 1: return (x & y) | (~x & z);
        case 2: return (x | ~y) ^ z;
        case 3: return (x & z) | (y & ~z);
        default: return x ^ (y | ~z);
    }
}

// RIPEMD-128 (Words 4: four rounds per line) or RIPEMD-160 (Words 5: five
// rounds, the fifth word and the rotation by 10) over 64-octet blocks.
template <int Words>
void ripemdCompress(std::uint32_t *h, const LaOctet *blocks, std::size_t count) {
    constexpr int steps = 16 * Words;
    const std::uint32_t *rightConstant = Words == 5 ? kRight160Constant : kRight128Constant;
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = laLoadLE32(blocks + 4 * i);

        std::uint32_t left[Words], right[Words];
        for (int i = 0; i < Words; ++i) left[i] = right[i] = h[i];
        auto step = [](std::uint32_t *v, std::uint32_t f, std::uint32_t word, std::uint32_t k, int shift) {
            if constexpr (Words == 5) {
                // The fifth word is added after the rotation, and t is taken before the moves
                // overwrite v[0] and v[4].
                const std::uint32_t t = std::rotl(v[0] + f + word + k, shift) + v[4];
                v[0] = v[4];
                v[4] = v[3];
                v[3] = std::rotl(v[2], 10);
                v[2] = v[1];
                v[1] = t;
            } else {
                const std::uint32_t t = std::rotl(v[0] + f + word + k, shift);
                v[0] = v[3];
                v[3] = v[2];
                v[2] = v[1];
                v[1] = t;
            }
        };
        for (int j = 0; j < steps; ++j) {
            const int round = j / 16;
            step(left, boolean(round, left[1], left[2], left[3]), x[kLeftWord[j]], kLeftConstant[round],
                 kLeftShift[j]);
            // The right line takes the boolean functions in reverse. Step 17 of RIPEMD-160 is in
            // round 1: the left line uses function 1, word 4 and rotation 6, the right line
            // function 3, word 11 and rotation 13. With four words the right function would be 3 -
            // 1 = 2.
            step(right, boolean(Words - 1 - round, right[1], right[2], right[3]), x[kRightWord[j]],
                 rightConstant[round], kRightShift[j]);
        }

        // h[i] = h[i + 1] + left[i + 2] + right[i + 3], indexes modulo Words.
        const std::uint32_t first = h[1] + left[2] + right[3 % Words];
        // Going upwards, each h[i] reads h[i + 1] before it is replaced. The last pass reads the
        // old h[0], so the new one waits in first: with four words, h[3] = h[0] + left[1] +
        // right[2].
        for (int i = 1; i < Words; ++i)
            h[i] = h[(i + 1) % Words] + left[(i + 2) % Words] + right[(i + 3) % Words];
        h[0] = first;
    }
}

}  // namespace

LaRipemd128::LaRipemd128() : LaDhf64(16) {}

LaHash *LaRipemd128::clone() const { return LA_NEW_OBJECT(LaRipemd128, *this); }

// Not approved under FIPS, with options bit 0, or when any strength is asked for.
bool LaRipemd128::isApproved() const { return (standards & 0x1) == 0 && (options & 0x1) == 0 && securityStrength <= 0; }

LaHashAlgo LaRipemd128::getId() const { return LA_HASH_RIPEMD128; }

const char *LaRipemd128::getName() const { return "RIPEMD-128"; }

const std::uint32_t *LaRipemd128::getOidArcs() const { return kRipemd128OidArcs; }

const LaOctet *LaRipemd128::getOidDer() const { return kRipemd128OidDer; }

unsigned int LaRipemd128::getHashOctets() const { return 16; }

void LaRipemd128::initState() {
    for (int i = 0; i < 4; ++i) stateWords[i] = kRipemdInitial[i];
    resetCounts();
}

// The template argument must match the length of stateWords, since the compression reads and
// writes that many words.
void LaRipemd128::compressBlocks(const LaOctet *blocks, std::size_t count) { ripemdCompress<4>(stateWords, blocks, count); }

LaRipemd160::LaRipemd160() : LaDhf64(20) {}

LaHash *LaRipemd160::clone() const { return LA_NEW_OBJECT(LaRipemd160, *this); }

// Not approved under FIPS or when more than 80 bits of strength are asked for.
bool LaRipemd160::isApproved() const { return (standards & 0x1) == 0 && securityStrength <= 80; }

LaHashAlgo LaRipemd160::getId() const { return LA_HASH_RIPEMD160; }

const char *LaRipemd160::getName() const { return "RIPEMD-160"; }

const std::uint32_t *LaRipemd160::getOidArcs() const { return kRipemd160OidArcs; }

const LaOctet *LaRipemd160::getOidDer() const { return kRipemd160OidDer; }

unsigned int LaRipemd160::getHashOctets() const { return 20; }

void LaRipemd160::initState() {
    // All five starting words are used here, against four in RIPEMD-128.
    for (int i = 0; i < 5; ++i) stateWords[i] = kRipemdInitial[i];
    resetCounts();
}

void LaRipemd160::compressBlocks(const LaOctet *blocks, std::size_t count) { ripemdCompress<5>(stateWords, blocks, count); }
