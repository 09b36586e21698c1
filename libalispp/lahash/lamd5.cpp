/*
 * Supplies the MD5 parts of a 64-octet block hash: the starting words, the compression and the
 * identity data. Each block is read as 16 little-endian words, mixed in 64 steps on copies of the
 * four chaining words, and added back into them, so blocks must come in message order.
 */
#include "lahash/lamd5.h"

#include <bit>

#include "labasic/laalloc.h"

namespace {

constexpr std::uint32_t kMd5Initial[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
// The first entry is the count of arcs after it, here 6.
constexpr std::uint32_t kMd5OidArcs[] = {6, 1, 2, 840, 113549, 2, 5};
constexpr LaOctet kMd5OidDer[] = {0x06, 0x08, 0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x02, 0x05};

// T[i] = floor(2^32 * |sin(i + 1)|).
constexpr std::uint32_t kMd5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// Rotation of each step, four per round.
constexpr int kMd5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

}  // namespace

LaMd5::LaMd5() : LaDhf64(16) {}

LaHash *LaMd5::clone() const { return LA_NEW_OBJECT(LaMd5, *this); }

// Not approved under FIPS, with options bit 0 or 1, or when any strength is asked for.
bool LaMd5::isApproved() const { return (standards & 0x1) == 0 && (options & 0x3) == 0 && securityStrength <= 0; }

LaHashAlgo LaMd5::getId() const { return LA_HASH_MD5; }

const char *LaMd5::getName() const { return "MD5"; }

const std::uint32_t *LaMd5::getOidArcs() const { return kMd5OidArcs; }

const LaOctet *LaMd5::getOidDer() const { return kMd5OidDer; }

unsigned int LaMd5::getHashOctets() const { return 16; }

void LaMd5::initState() {
    for (int i = 0; i < 4; ++i) stateWords[i] = kMd5Initial[i];
    resetCounts();
}

// Reads 64 * count octets; a count of 0 leaves the chaining words as they are.
void LaMd5::compressBlocks(const LaOctet *blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t x[16];
        for (int i = 0; i < 16; ++i) x[i] = laLoadLE32(blocks + 4 * i);

        std::uint32_t a = stateWords[0], b = stateWords[1], c = stateWords[2], d = stateWords[3];
        for (int i = 0; i < 64; ++i) {
            // Step 17, for example, is in round 1: it takes word (5 * 17 + 1) % 16 = 6 and rotates
            // by kMd5Shifts[1][1] = 9. The full i can stand in the word formulas, since its
            // multiples of 16 vanish modulo 16.
            const int round = i / 16;
            std::uint32_t f;
            int word;
            switch (round) {
                case 0: f = (b & c) | (~b & d); word = i; break;
                case 1: f = (b & d) | (c & ~d); word = (5 * i + 1) % 16; break;
                case 2: f = b ^ c ^ d; word = (3 * i + 5) % 16; break;
                default: f = c ^ (b | ~d); word = (7 * i) % 16; break;
            }
            // Computed before the moves below, because it needs the old a, b, c and d.
            const std::uint32_t next = b + std::rotl(a + f + x[word] + kMd5Sines[i], kMd5Shifts[round][i % 4]);
            a = d;
            d = c;
            c = b;
            b = next;
        }
        // Adding the old words keeps the block step from being run backwards; the steps alone are
        // invertible.
        stateWords[0] += a;
        stateWords[1] += b;
        stateWords[2] += c;
        stateWords[3] += d;
    }
}
