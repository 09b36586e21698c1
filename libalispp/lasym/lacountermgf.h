#pragma once

#include <memory>

#include "lahash/lahash.h"
#include "lasym/lamgf.h"

// The counter-mode hash stream shared by MGF1 and KDF2: block n is the
// digest of the seed followed by n as four octets big-endian, cut to
// `hashOctets` octets. The blocks are numbered from `firstCounter`.
class LaCounterMgf : public LaMgf {
public:
    ~LaCounterMgf() override;

    void generateMask(LaOctet *mask, unsigned int maskOctets, const LaOctet *seed,
                      unsigned int seedOctets) override;
    void xorMask(LaOctet *data, unsigned int octets, const LaOctet *seed, unsigned int seedOctets) override;
    void init(const LaOctet *seed, unsigned int seedOctets) override;
    int getKind() const override;

    // Octets taken from each digest.
    unsigned int getHashOctets() const noexcept { return hashOctets; }

protected:
    // `hashOctets` 0 or not below the digest length takes whole digests.
    LaCounterMgf(std::unique_ptr<LaHash> hash, unsigned int hashOctets, unsigned int firstCounter);

    // Hands out the next `outOctets` octets of the open session's stream.
    void streamOut(LaOctet *out, unsigned int outOctets);

    std::unique_ptr<LaHash> hash;
    unsigned int hashOctets;

private:
    // The digest of block `n` for `seed`, left in `hash`.
    void hashBlock(const LaOctet *seed, unsigned int seedOctets, unsigned int n);
    void produceMask(LaOctet *dst, unsigned int octets, const LaOctet *seed, unsigned int seedOctets,
                     bool xorInto);

    const unsigned int firstCounter;
};
