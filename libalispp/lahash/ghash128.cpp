/*
 * Runs GHASH on top of the `LaDhf` session. Additional data and message data end up in
 * `absorbBlocks`, which hands whole blocks to the chosen kernel and updates `digest` in place. Two
 * bit counters grow along the way and form the closing block. The order is setKey, init, stepAAD,
 * finishAAD, then the data.
 */
#include "lahash/ghash128.h"

#include <cstring>

#include "labasic/laalloc.h"
#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "lahash/ghash128_kernels.h"
#include "lahash/laendian.h"

namespace {

constexpr unsigned int GHASH_BLOCK = 16;

// Tries the widest kernel first; the portable one needs no CPU feature and ends the search.
const LaGhashKernels &chooseKernels() {
    if (const LaGhashKernels *k = laGhashVpclmulKernels()) return *k;
    if (const LaGhashKernels *k = laGhashClmulKernels()) return *k;
    return laGhashPortableKernels();
}

}  // namespace

const LaGhashKernels &laGhashKernels() {
    static const LaGhashKernels &chosen = chooseKernels();
    return chosen;
}

LaGhash128::LaGhash128() : kernels(&laGhashKernels()) {
    digest.setLength(GHASH_BLOCK);
    block.setLength(GHASH_BLOCK);
}

LaGhash128::~LaGhash128() { laSecureZero(table.powers, sizeof table.powers); }

void LaGhash128::setKey(const LaOctet *h) { kernels->setKey(table, h); }

// Both carry-less kernels share one `setKey`, so equal pointers mean that `table.powers` is
// filled, whichever of them was chosen.
bool LaGhash128::takesStitchedBlocks() const {
    const LaGhashKernels *clmul = laGhashClmulKernels();
    return processing && buffered == 0 && clmul != nullptr && kernels->setKey == clmul->setKey;
}

LaHash *LaGhash128::clone() const { return LA_NEW_OBJECT(LaGhash128, *this); }

// Not approved under FIPS (standards bit 0), with options bit 0, or when
// any security strength is asked for.
bool LaGhash128::isApproved() const {
    return (standards & 0x1) == 0 && (options & 0x1) == 0 && securityStrength <= 0;
}

void LaGhash128::init() {
    LaDhf::init();
    aadBits = 0;
    dataBits = 0;
}

LaHashAlgo LaGhash128::getId() const { return LA_HASH_GHASH128; }

const char *LaGhash128::getName() const { return "GHASH-128"; }

unsigned int LaGhash128::getHashOctets() const { return GHASH_BLOCK; }

unsigned int LaGhash128::getBlockOctets() const { return GHASH_BLOCK; }

// Counts only completed blocks here. Twenty octets add 128 bits and leave 4 buffered; 12 more
// complete the block and bring `aadBits` to 256.
void LaGhash128::stepAAD(const LaOctet *aad, unsigned int aadOctets) {
    if (!processing)
        LA_THROW(LaFsmException, "Nie wykonano funkcji init.",
                 "LaGhash128::stepAAD(const LaOctet *aad, unsigned int aadOctets)");
    LaOctet *buf = block.getBuffer();
    if (buffered > 0 && aadOctets >= GHASH_BLOCK - buffered) {
        const unsigned int fill = GHASH_BLOCK - buffered;
        std::memcpy(buf + buffered, aad, fill);
        aadBits += 128;
        absorbBlocks(buf, 1);
        buffered = 0;
        aad += fill;
        aadOctets -= fill;
    }
    const unsigned int whole = aadOctets / GHASH_BLOCK;
    if (whole > 0) {
        aadBits += 128 * std::uint64_t{whole};
        absorbBlocks(aad, whole);
        aad += std::size_t{whole} * GHASH_BLOCK;
        aadOctets -= whole * GHASH_BLOCK;
    }
    if (aadOctets > 0) {
        std::memcpy(buf + buffered, aad, aadOctets);
        buffered += aadOctets;
    }
}

void LaGhash128::finishAAD(void) {
    if (!processing) LA_THROW(LaFsmException, "Nie wykonano funkcji init.", "LaGhash128::finishAAD(void)");
    if (buffered > 0) {
        // Counts the real octets before padding: 4 buffered octets add 32 bits, not 128.
        aadBits += 8 * std::uint64_t{buffered};
        absorbPartialBlock();
    }
    buffered = 0;
    std::memset(block.getBuffer(), 0, GHASH_BLOCK);
}

void LaGhash128::processBlock(const LaOctet *data) {
    dataBits += 128;
    absorbBlocks(data, 1);
}

void LaGhash128::processBlocks(const LaOctet *blocks, std::size_t count) {
    dataBits += 128 * std::uint64_t{count};
    absorbBlocks(blocks, count);
}

// The length block must come last, after the padded tail, with the additional data's length in its
// first half.
void LaGhash128::finalBlock() {
    if (buffered > 0) {
        dataBits += 8 * std::uint64_t{buffered};
        absorbPartialBlock();
    }
    buffered = 0;
    LaOctet *buf = block.getBuffer();
    laStoreBE64(buf, aadBits);
    laStoreBE64(buf + 8, dataBits);
    absorbBlocks(buf, 1);
}

void LaGhash128::absorbBlocks(const LaOctet *blocks, std::size_t count) {
    kernels->absorb(table, digest.getBuffer(), blocks, count);
}

void LaGhash128::absorbPartialBlock() {
    LaOctet *buf = block.getBuffer();
    // Clears octets left over from an earlier block, which would otherwise enter the hash.
    std::memset(buf + buffered, 0, GHASH_BLOCK - buffered);
    absorbBlocks(buf, 1);
}
