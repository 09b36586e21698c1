#include <bit>

#include "labasic/laalloc.h"
#include "lahash/lasha2fam.h"
#include "lahash/sha256_compress.h"
#include "lahash/sha256_k.h"

namespace {

constexpr std::uint32_t kSha256Initial[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
constexpr std::uint32_t kSha224Initial[8] = {
    0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4,
};
constexpr std::uint32_t kSha256OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 1};
constexpr std::uint32_t kSha224OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 4};
constexpr LaOctet kSha256OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
constexpr LaOctet kSha224OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04};

}  // namespace

LaSha256::LaSha256() : LaSHA2Family(8) {
    blockOctets = 64;
    digest.setLength(32);
    block.setLength(64);
}

LaHash *LaSha256::clone() const { return LA_NEW_OBJECT(LaSha256, *this); }

bool LaSha256::isApproved() const { return securityStrength <= 128; }

LaHashAlgo LaSha256::getId() const { return LA_HASH_SHA256; }

const char *LaSha256::getName() const { return "SHA-256"; }

const std::uint32_t *LaSha256::getOidArcs() const { return kSha256OidArcs; }

const LaOctet *LaSha256::getOidDer() const { return kSha256OidDer; }

unsigned int LaSha256::getHashOctets() const { return 32; }

unsigned int LaSha256::getBlockOctets() const { return 64; }

void LaSha256::initState() {
    for (int i = 0; i < 8; ++i) stateWords[i] = kSha256Initial[i];
}

void LaSha256::compress(const LaOctet *blocks, std::size_t count) {
    LaSha256Dispatch::compress(stateWords, blocks, count);
}

void LaSha256::writeDigest() { laStoreBE32(digest.getBuffer(), stateWords, getHashOctets()); }

LaSha224::LaSha224() { digest.setLength(28); }

LaHash *LaSha224::clone() const { return LA_NEW_OBJECT(LaSha224, *this); }

bool LaSha224::isApproved() const { return securityStrength <= 112; }

LaHashAlgo LaSha224::getId() const { return LA_HASH_SHA224; }

const char *LaSha224::getName() const { return "SHA-224"; }

const std::uint32_t *LaSha224::getOidArcs() const { return kSha224OidArcs; }

const LaOctet *LaSha224::getOidDer() const { return kSha224OidDer; }

unsigned int LaSha224::getHashOctets() const { return 28; }

void LaSha224::initState() {
    for (int i = 0; i < 8; ++i) stateWords[i] = kSha224Initial[i];
}

namespace {

inline std::uint32_t bigSigma0(std::uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
inline std::uint32_t bigSigma1(std::uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
inline std::uint32_t smallSigma0(std::uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
inline std::uint32_t smallSigma1(std::uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }

}  // namespace

void laSha256CompressPortable(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 64) {
        std::uint32_t w[64];
        for (int t = 0; t < 16; ++t) w[t] = laLoadBE32(blocks + 4 * t);
        for (int t = 16; t < 64; ++t)
            w[t] = smallSigma1(w[t - 2]) + w[t - 7] + smallSigma0(w[t - 15]) + w[t - 16];

        std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        // Unrolled, so that the rotation of the eight words is renaming, not moves.
#pragma GCC unroll 64
        for (int t = 0; t < 64; ++t) {
            const std::uint32_t t1 = h + bigSigma1(e) + ((e & f) ^ (~e & g)) + kSha256RoundConstants[t] + w[t];
            const std::uint32_t t2 = bigSigma0(a) + ((a & b) ^ (a & c) ^ (b & c));
            h = g;
            g = f;
            f = e;
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}
