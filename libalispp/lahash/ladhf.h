#pragma once

#include <cstddef>

#include "lahash/lahash.h"

// Iterated hash over fixed-size blocks: buffers a partial block and hands
// every whole block to processBlock (straight from the caller's data when
// it arrives block-aligned).
class LaDhf : public LaHash {
public:
    LaDhf();
    ~LaDhf() override;

    void init() override;
    void step(const LaOctet *data, unsigned int octets) override;
    void finish() override;
    void hash(const LaOctet *data, unsigned int octets) override;
    int getRevision() const override;
    const char *getType() const override;
    virtual unsigned int getBlockOctets() const;

    // The two steps of HKDF (RFC 5869) with this object's algorithm; this
    // object itself hashes a salt or key longer than its block. Defined with
    // HKDF in lasym (lahkdf.cpp).
    //
    // extract: prk := HMAC(salt, ikm), exactly the digest length written; a
    // null `salt` stands for `saltOctets` zero octets.
    void extract(const LaOctet *salt, unsigned int saltOctets, const LaOctet *ikm, unsigned int ikmOctets,
                 LaOctet *prk, unsigned int prkOctets);
    // expand: `okmOctets` octets (at most 255 digests) from `prk` and `info`;
    // a null `prk` stands for `prkOctets` zero octets.
    void expand(const LaOctet *prk, unsigned int prkOctets, const LaOctet *info, unsigned int infoOctets,
                LaOctet *okm, unsigned int okmOctets);

protected:
    LaDhf(const LaDhf &other) = default;
    LaDhf &operator=(const LaDhf &other) = default;

    // Loads the initial chaining value.
    virtual void initState();
    virtual void processBlock(const LaOctet *block) = 0;
    // Pads, processes the last block or blocks and writes `digest`.
    virtual void finalBlock() = 0;
    // Processes `count` whole consecutive blocks; the default calls
    // processBlock for each. Hashes with a multi-block kernel override it.
    virtual void processBlocks(const LaOctet *blocks, std::size_t count);

    // The buffering of `step` without its session check.
    void absorb(const LaOctet *data, unsigned int octets);

    unsigned int buffered = 0;     // octets waiting in `block`
    unsigned int blockOctets = 0;  // getBlockOctets(), taken at init
    LaOctMem block;                // the partial block; sized by the concrete class
};
