#pragma once

#include <cstdint>

#include "lahash/ladhf64.h"

// SHA-1 (FIPS 180-4).
class LaSha1 : public LaDhf64<5, true> {
public:
    LaSha1();
    LaSha1(const LaSha1 &other) = default;
    LaSha1 &operator=(const LaSha1 &other) = default;

    LaHash *clone() const override;
    bool isApproved() const override;
    LaHashAlgo getId() const override;
    const char *getName() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;
    unsigned int getHashOctets() const override;

    // Replaces the chaining words H0..H4 and sets the counts to 0.
    void setChainingState(const std::uint32_t words[5]);
    // The chaining words H0..H4.
    const std::uint32_t *getChainingState() const { return stateWords; }
    // The compression of one 64-octet block into the chaining words; counts untouched.
    void compress(const LaOctet *block);

protected:
    void initState() override;
    void compressBlocks(const LaOctet *blocks, std::size_t count) override;
};

// ANSI X9.62 seed expansion of the verifiably random curves: ceil(bits / 8)
// octets into `out` from SHA-1 of the seed and its big-endian increments.
// Over prime fields the leftmost result bit is 0; over binary fields it is
// not forced. `bits` >= 1; the seed is not changed.
void laSha1SeedExpandGFp(LaOctet *out, unsigned int bits, const LaOctet *seed, unsigned int seedOctets);
void laSha1SeedExpandGF2n(LaOctet *out, unsigned int bits, const LaOctet *seed, unsigned int seedOctets);
