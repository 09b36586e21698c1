#pragma once

#include "labasic/latypes.h"

// Interface of the deterministic random bit generators: seed with init, mix
// in further material with reinit, draw octets with fillOctets. A generator
// refuses to run unseeded (LaRbgNotInitialisedException) and stops when its
// continuous test finds a cycle (LaRbgCycleException).
class LaRbg {
public:
    LaRbg() = default;
    LaRbg(const LaRbg &) = delete;
    LaRbg &operator=(const LaRbg &) = delete;
    virtual ~LaRbg() = default;

    // Seeds the generator; it is usable afterwards.
    virtual void init(const LaOctet *seed, unsigned int seedLen) = 0;
    // Mixes further material into a seeded generator.
    virtual void reinit(const LaOctet *seed, unsigned int seedLen) = 0;
    // Marks the generator as not seeded; every use throws until the next init.
    virtual void uninit() = 0;
    // Writes dstLen generator octets to dst.
    virtual void fillOctets(LaOctet *dst, unsigned int dstLen) = 0;
    // Seed lengths accepted, in octets.
    virtual unsigned int getMinSeedOctets() const = 0;
    virtual unsigned int getMaxSeedOctets() const = 0;
    virtual unsigned int getStepSeedOctets() const = 0;
    virtual const char *getName() const = 0;
};
