/*
 * Implements SHA-512 and SHA-384 on a shared 64-bit compression function, leaving message
 * buffering to the LaSHA2Family base. initState loads the eight chaining words, compress updates
 * them over whole 128-octet blocks, and writeDigest serialises as many as the digest length calls
 * for. The two hashes differ in initial words, digest length and identity.
 */
#include "labasic/laalloc.h"
#include "lahash/lasha2fam.h"
#include "lahash/sha512_asm_rounds.h"

namespace {

constexpr std::uint64_t kSha512Initial[8] = {
    0x6a09e667f3bcc908, 0xbb67ae8584caa73b, 0x3c6ef372fe94f82b, 0xa54ff53a5f1d36f1,
    0x510e527fade682d1, 0x9b05688c2b3e6c1f, 0x1f83d9abfb41bd6b, 0x5be0cd19137e2179,
};
// These differ from the SHA-512 words, so a SHA-384 digest is not a prefix of the SHA-512 digest
// of the same message.
constexpr std::uint64_t kSha384Initial[8] = {
    0xcbbb9d5dc1059ed8, 0x629a292a367cd507, 0x9159015a3070dd17, 0x152fecd8f70e5939,
    0x67332667ffc00b31, 0x8eb44a8768581511, 0xdb0c2e0d64f98fa7, 0x47b5481dbefa4fa4,
};
constexpr std::uint32_t kSha512OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 3};
constexpr std::uint32_t kSha384OidArcs[] = {9, 2, 16, 840, 1, 101, 3, 4, 2, 2};
constexpr LaOctet kSha512OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03};
constexpr LaOctet kSha384OidDer[] = {0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02};

}  // namespace

// The choice here is made at build time; whether this routine runs at all is decided at run time
// in LaSha512::compress.
void laSha512CompressPortable(std::uint64_t *state, const LaOctet *blocks, std::size_t count) {
#if defined(LA_SHA512_ASM_ROUNDS)
    lasha512::asmCompressBlocks<false>(state, blocks, count);
#else
    lasha512::compressBlocks<true>(state, blocks, count);
#endif
}

LaSha512::LaSha512() : LaSHA2Family(16) {
    blockOctets = 128;
    digest.setLength(64);
    block.setLength(128);
}

LaHash *LaSha512::clone() const { return LA_NEW_OBJECT(LaSha512, *this); }

// The limit is half the digest length in bits, the collision strength: 512 / 2 = 256 here, 384 / 2
// = 192 for SHA-384.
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

void LaSha512::compress(const LaOctet *blocks, std::size_t count) {
    // Chosen once, on the first call, and kept for the process; AVX2 is preferred, then BMI2. The
    // routines must give identical results, as the choice depends only on the processor.
    static const auto routine = laSha512Avx2Supported()   ? laSha512CompressAvx2
                                : laSha512Bmi2Supported() ? laSha512CompressBmi2
                                                          : laSha512CompressPortable;
    routine(stateWords, blocks, count);
}

void LaSha512::writeDigest() {
    // Words go out big-endian. A length of 64 stores all eight, while 48 stores 48 / 8 = 6 and
    // drops the last two, so digest must already hold getHashOctets() octets.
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
    // All eight words are needed although only six reach the digest, because every round works on
    // the full state.
    for (int i = 0; i < 8; ++i) stateWords[i] = kSha384Initial[i];
}
