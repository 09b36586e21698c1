#include <bit>

#include "labasic/laalloc.h"
#include "lahash/lasha2fam.h"

namespace {

constexpr std::uint64_t kSha512RoundConstants[80] = {
    0x428a2f98d728ae22, 0x7137449123ef65cd, 0xb5c0fbcfec4d3b2f, 0xe9b5dba58189dbbc,
    0x3956c25bf348b538, 0x59f111f1b605d019, 0x923f82a4af194f9b, 0xab1c5ed5da6d8118,
    0xd807aa98a3030242, 0x12835b0145706fbe, 0x243185be4ee4b28c, 0x550c7dc3d5ffb4e2,
    0x72be5d74f27b896f, 0x80deb1fe3b1696b1, 0x9bdc06a725c71235, 0xc19bf174cf692694,
    0xe49b69c19ef14ad2, 0xefbe4786384f25e3, 0x0fc19dc68b8cd5b5, 0x240ca1cc77ac9c65,
    0x2de92c6f592b0275, 0x4a7484aa6ea6e483, 0x5cb0a9dcbd41fbd4, 0x76f988da831153b5,
    0x983e5152ee66dfab, 0xa831c66d2db43210, 0xb00327c898fb213f, 0xbf597fc7beef0ee4,
    0xc6e00bf33da88fc2, 0xd5a79147930aa725, 0x06ca6351e003826f, 0x142929670a0e6e70,
    0x27b70a8546d22ffc, 0x2e1b21385c26c926, 0x4d2c6dfc5ac42aed, 0x53380d139d95b3df,
    0x650a73548baf63de, 0x766a0abb3c77b2a8, 0x81c2c92e47edaee6, 0x92722c851482353b,
    0xa2bfe8a14cf10364, 0xa81a664bbc423001, 0xc24b8b70d0f89791, 0xc76c51a30654be30,
    0xd192e819d6ef5218, 0xd69906245565a910, 0xf40e35855771202a, 0x106aa07032bbd1b8,
    0x19a4c116b8d2d0c8, 0x1e376c085141ab53, 0x2748774cdf8eeb99, 0x34b0bcb5e19b48a8,
    0x391c0cb3c5c95a63, 0x4ed8aa4ae3418acb, 0x5b9cca4f7763e373, 0x682e6ff3d6b2b8a3,
    0x748f82ee5defb2fc, 0x78a5636f43172f60, 0x84c87814a1f0ab72, 0x8cc702081a6439ec,
    0x90befffa23631e28, 0xa4506cebde82bde9, 0xbef9a3f7b2c67915, 0xc67178f2e372532b,
    0xca273eceea26619c, 0xd186b8c721c0c207, 0xeada7dd6cde0eb1e, 0xf57d4f7fee6ed178,
    0x06f067aa72176fba, 0x0a637dc5a2c898a6, 0x113f9804bef90dae, 0x1b710b35131c471b,
    0x28db77f523047d84, 0x32caab7b40c72493, 0x3c9ebe0a15c9bebc, 0x431d67c49c100d4c,
    0x4cc5d4becb3e42b6, 0x597f299cfc657e2a, 0x5fcb6fab3ad6faec, 0x6c44198c4a475817,
};
constexpr std::uint64_t kSha512Initial[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};
constexpr std::uint64_t kSha384Initial[8] = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
constexpr std::uint32_t kSha512OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 3};
constexpr std::uint32_t kSha384OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 2};
constexpr LaOctet kSha512OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};
constexpr LaOctet kSha384OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};

inline std::uint64_t bigSigma0(std::uint64_t x) { return std::rotr(x, 28) ^ std::rotr(x, 34) ^ std::rotr(x, 39); }
inline std::uint64_t bigSigma1(std::uint64_t x) { return std::rotr(x, 14) ^ std::rotr(x, 18) ^ std::rotr(x, 41); }
inline std::uint64_t smallSigma0(std::uint64_t x) { return std::rotr(x, 1) ^ std::rotr(x, 8) ^ (x >> 7); }
inline std::uint64_t smallSigma1(std::uint64_t x) { return std::rotr(x, 19) ^ std::rotr(x, 61) ^ (x >> 6); }

// One round with the working variables passed in their rotated roles, so
// that eight consecutive rounds need no moves: d and h are updated in place.
inline void round(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t &d, std::uint64_t e,
                  std::uint64_t f, std::uint64_t g, std::uint64_t &h, std::uint64_t kw) {
    const std::uint64_t t1 = (h + kw) + (g ^ (e & (f ^ g))) + bigSigma1(e);
    d += t1;
    h = t1 + bigSigma0(a) + ((a & b) | (c & (a | b)));
}

// The SHA-512 compression of `count` consecutive 128-octet blocks.
void sha512Compress(std::uint64_t *state, const LaOctet *blocks, std::size_t count) {
    for (; count > 0; --count, blocks += 128) {
        std::uint64_t w[80];
        for (int t = 0; t < 16; ++t) w[t] = laLoadBE64(blocks + 8 * t);
        for (int t = 16; t < 80; ++t)
            w[t] = smallSigma1(w[t - 2]) + w[t - 7] + smallSigma0(w[t - 15]) + w[t - 16];

        std::uint64_t a = state[0], b = state[1], c = state[2], d = state[3];
        std::uint64_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 80; t += 8) {
            const std::uint64_t *k = kSha512RoundConstants + t;
            round(a, b, c, d, e, f, g, h, k[0] + w[t]);
            round(h, a, b, c, d, e, f, g, k[1] + w[t + 1]);
            round(g, h, a, b, c, d, e, f, k[2] + w[t + 2]);
            round(f, g, h, a, b, c, d, e, k[3] + w[t + 3]);
            round(e, f, g, h, a, b, c, d, k[4] + w[t + 4]);
            round(d, e, f, g, h, a, b, c, k[5] + w[t + 5]);
            round(c, d, e, f, g, h, a, b, k[6] + w[t + 6]);
            round(b, c, d, e, f, g, h, a, k[7] + w[t + 7]);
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

}  // namespace

LaSha512::LaSha512() : LaSHA2Family(16) {
    blockOctets = 128;
    digest.setLength(64);
    block.setLength(128);
}

LaHash *LaSha512::clone() const { return LA_NEW_OBJECT(LaSha512, *this); }

bool LaSha512::isApproved() const { return securityStrength <= 256; }

LaHashAlgo LaSha512::getId() const { return LA_HASH_SHA512; }

const char *LaSha512::getName() const { return "SHA-512"; }

const std::uint32_t *LaSha512::getOidArcs() const { return kSha512OidArcs; }

const LaOctet *LaSha512::getOidDer() const { return kSha512OidDer; }

unsigned int LaSha512::getHashOctets() const { return 64; }

unsigned int LaSha512::getBlockOctets() const { return 128; }

void LaSha512::initState() {
    for (int i = 0; i < 8; ++i) stateWords[i] = kSha512Initial[i];
}

void LaSha512::compress(const LaOctet *blocks, std::size_t count) { sha512Compress(stateWords, blocks, count); }

void LaSha512::writeDigest() {
    for (unsigned int i = 0; i < getHashOctets() / 8; ++i) laStoreBE64(digest.getBuffer() + 8 * i, stateWords[i]);
}

LaSha384::LaSha384() { digest.setLength(48); }

LaHash *LaSha384::clone() const { return LA_NEW_OBJECT(LaSha384, *this); }

bool LaSha384::isApproved() const { return securityStrength <= 192; }

LaHashAlgo LaSha384::getId() const { return LA_HASH_SHA384; }

const char *LaSha384::getName() const { return "SHA-384"; }

const std::uint32_t *LaSha384::getOidArcs() const { return kSha384OidArcs; }

const LaOctet *LaSha384::getOidDer() const { return kSha384OidDer; }

unsigned int LaSha384::getHashOctets() const { return 48; }

void LaSha384::initState() {
    for (int i = 0; i < 8; ++i) stateWords[i] = kSha384Initial[i];
}
