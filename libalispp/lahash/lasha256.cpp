/*
 * Implements SHA-256 and, on top of it, SHA-224, which differs in its starting words, digest
 * length, identity and approval limit. Both share the eight state words and the compression, which
 * goes through LaSha256Dispatch; the portable routine at the end runs the generic SHA-2 rounds
 * with the SHA-256 functions and constants.
 */
#include <bit>

#include "labasic/laalloc.h"
#include "lahash/lasha2fam.h"
#include "lahash/sha256_compress.h"
#include "lahash/sha256_k.h"
#include "lahash/sha256_sigmas.h"
#include "lahash/sha2_rounds.h"

namespace {

constexpr std::uint32_t kSha256Initial[8] = {
    0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
};
constexpr std::uint32_t kSha224Initial[8] = {
    0xc1059ed8, 0x367cd507, 0x3070dd17, 0xf70e5939, 0xffc00b31, 0x68581511, 0x64f98fa7, 0xbefa4fa4,
};
// The first entry is the count of arcs that follow.
constexpr std::uint32_t kSha256OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 1};
constexpr std::uint32_t kSha224OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 4};
constexpr LaOctet kSha256OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01};
constexpr LaOctet kSha224OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x04};

}  // namespace

// The 8 is the size in octets of the length field in the padding.
LaSha256::LaSha256() : LaSHA2Family(8) {
    blockOctets = 64;
    digest.setLength(32);
    block.setLength(64);
}

LaHash *LaSha256::clone() const { return LA_NEW_OBJECT(LaSha256, *this); }

// The limit is half the digest length in bits; SHA-224 likewise stops at 112.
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

// getHashOctets() is virtual, so a LaSha224 object stores 28 octets here and leaves out the eighth
// word.
void LaSha256::writeDigest() { laStoreBE32(digest.getBuffer(), stateWords, getHashOctets()); }

// The LaSha256 constructor has already run and set the digest to 32 octets; the block size stays.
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

void laSha256CompressPortable(std::uint32_t *state, const LaOctet *blocks, std::size_t count) {
    lasha2::compressBlocks<lasha256::Sigmas, 64>(state, kSha256RoundConstants, blocks, count);
}
