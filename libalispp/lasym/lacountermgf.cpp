/*
 * Derives mask octets by hashing a seed with a running block number, either in one call or as a
 * stream that init opens and streamOut continues. Both ways go through hashBlock, which leaves its
 * digest in the shared hash object. One-shot masks leave the stream's counter and unused octets
 * alone, so they may be made between two streamOut calls.
 */
#include "lasym/lacountermgf.h"

#include <algorithm>
#include <cstring>

#include "lasym/lai2osp.h"

LaCounterMgf::LaCounterMgf(std::unique_ptr<LaHash> ownedHash, unsigned int octets, unsigned int first)
    : hash(std::move(ownedHash)), hashOctets(octets), firstCounter(first) {
    const unsigned int full = hash->getHashOctets();
    // With a 20-octet digest, 0, 20 and 25 all give 20, while 12 stays 12 and drops the last 8
    // octets of each digest.
    if (hashOctets == 0 || hashOctets >= full) hashOctets = full;
}

LaCounterMgf::~LaCounterMgf() = default;

int LaCounterMgf::getKind() const {
    return 128;
}

void LaCounterMgf::hashBlock(const LaOctet *seed, unsigned int seedOctets, unsigned int n) {
    LaOctet counterOctets[4];
    laI2osp(n, counterOctets, sizeof counterOctets);
    hash->init();
    hash->step(seed, seedOctets);
    hash->step(counterOctets, sizeof counterOctets);
    hash->finish();
}

void LaCounterMgf::produceMask(LaOctet *dst, unsigned int octets, const LaOctet *seed,
                               unsigned int seedOctets, bool xorInto) {
    // A private copy: the mask may overwrite the caller's seed.
    LaOctMem seedCopy(seed, seedOctets);
    for (unsigned int n = firstCounter; octets > 0; ++n) {
        hashBlock(seedCopy.getBuffer(), seedOctets, n);
        // At 20 octets per digest, a mask of 50 takes 20, 20 and 10.
        const unsigned int take = std::min(octets, hashOctets);
        const LaOctet *block = hash->getHashPtr();
        if (xorInto) {
            for (unsigned int i = 0; i < take; ++i) dst[i] ^= block[i];
        } else {
            std::memcpy(dst, block, take);
        }
        dst += take;
        octets -= take;
    }
}

void LaCounterMgf::generateMask(LaOctet *mask, unsigned int maskOctets, const LaOctet *seed,
                                unsigned int seedOctets) {
    produceMask(mask, maskOctets, seed, seedOctets, false);
}

void LaCounterMgf::xorMask(LaOctet *data, unsigned int octets, const LaOctet *seed, unsigned int seedOctets) {
    produceMask(data, octets, seed, seedOctets, true);
}

void LaCounterMgf::init(const LaOctet *seed, unsigned int seedOctets) {
    storeSeed(seed, seedOctets);
    counter = firstCounter;
    digestOctets = hash->getHashOctets();
    output.setLength(digestOctets);
    // Nothing is hashed yet: with no octets available, the first streamOut computes block
    // firstCounter.
    available = 0;
    offset = digestOctets;
    processing = true;
}

void LaCounterMgf::streamOut(LaOctet *out, unsigned int outOctets) {
    while (outOctets > 0) {
        if (available == 0) {
            hashBlock(seedBuffer().getBuffer(), seedBuffer().getLength(), counter);
            // The digest is copied out because the next hashBlock reuses the hash object.
            hash->getHash(hashOctets, output.getBuffer());
            ++counter;
            available = hashOctets;
            offset = 0;
        }
        // Leftover octets are used up first, so requests for 5 and 15 octets give the same stream
        // as one for 20.
        const unsigned int take = std::min(outOctets, available);
        std::memcpy(out, output.getBuffer() + offset, take);
        out += take;
        outOctets -= take;
        offset += take;
        available -= take;
    }
}
