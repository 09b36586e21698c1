#include "lahash/lasha1.h"

#include <bit>

#include "labasic/laalloc.h"
#include "lahash/sha1_asm_rounds.h"
#include "lahash/sha1_compress.h"

namespace {

constexpr std::uint32_t kSha1Initial[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
constexpr std::uint32_t kSha1OidArcs[] = {6, 1, 3, 14, 3, 2, 26};
constexpr LaOctet kSha1OidDer[] = {0x06, 0x05, 0x2b, 0x0e, 0x03, 0x02, 0x1a};

}  // namespace

LaSha1::LaSha1() : LaDhf64(20) {}

LaHash *LaSha1::clone() const { return LA_NEW_OBJECT(LaSha1, *this); }

// Not approved when options bit 1 is set or more than 80 bits of strength are asked for.
bool LaSha1::isApproved() const { return (options & 0x2) == 0 && securityStrength <= 80; }

LaHashAlgo LaSha1::getId() const { return LA_HASH_SHA1; }

const char *LaSha1::getName() const { return "SHA-1"; }

const std::uint32_t *LaSha1::getOidArcs() const { return kSha1OidArcs; }

const LaOctet *LaSha1::getOidDer() const { return kSha1OidDer; }

unsigned int LaSha1::getHashOctets() const { return 20; }

void LaSha1::initState() {
    for (int i = 0; i < 5; ++i) stateWords[i] = kSha1Initial[i];
    resetCounts();
}

void LaSha1::setChainingState(const std::uint32_t words[5]) {
    for (int i = 0; i < 5; ++i) stateWords[i] = words[i];
    resetCounts();
}

void LaSha1::compress(const LaOctet *block) { compressBlocks(block, 1); }

void LaSha1::compressBlocks(const LaOctet *blocks, std::size_t count) {
    LaSha1Dispatch::compress(stateWords, blocks, count);
}

void laSha1CompressPortable(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
#if defined(LA_SHA1_ASM_ROUNDS)
    lasha1::asmCompressBlocks(state, blocks, count);
#else
    for (; count > 0; --count, blocks += 64) {
        // The schedule in a ring of 16 words, each word made in the round
        // that uses it (a separate loop over all 80 is vectorised by the
        // compiler into loads that wait on the stores just before them).
        std::uint32_t w[16];
        for (int t = 0; t < 16; ++t) w[t] = laLoadBE32(blocks + 4 * t);
        const auto word = [&w](int t) {
            if (t >= 16) w[t & 15] = std::rotl(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
            return w[t & 15];
        };

        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        auto round = [&](std::uint32_t f, std::uint32_t k, std::uint32_t wt) {
            const std::uint32_t next = std::rotl(a, 5) + f + e + k + wt;
            e = d;
            d = c;
            c = std::rotl(b, 30);
            b = a;
            a = next;
        };
        // Unrolled, so that the rotation of the five words is renaming, not moves.
#pragma GCC unroll 20
        for (int t = 0; t < 20; ++t) round(d ^ (b & (c ^ d)), 0x5a827999, word(t));
#pragma GCC unroll 20
        for (int t = 20; t < 40; ++t) round(b ^ c ^ d, 0x6ed9eba1, word(t));
        // Maj as the sum of its two disjoint parts, added into the round's sum.
#pragma GCC unroll 20
        for (int t = 40; t < 60; ++t) round((b & c) + (d & (b ^ c)), 0x8f1bbcdc, word(t));
#pragma GCC unroll 20
        for (int t = 60; t < 80; ++t) round(b ^ c ^ d, 0xca62c1d6, word(t));

        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
#endif
}
