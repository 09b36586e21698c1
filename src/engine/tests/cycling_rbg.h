#pragma once

// A random generator for the signature tests whose first request finds it
// at its reseed cycle, as a generator signals that it must be reseeded.

#include "labasic/laexception.h"
#include "larbg/larbghashiso18031.h"

namespace orvalis::test {

// A generator at its reseed cycle on the first request, then serving.
class CyclingOnceRbg : public LaRbg {
public:
    CyclingOnceRbg() {
        const LaOctet seed[32] = {7};
        source.init(seed, sizeof seed);
    }
    void init(const LaOctet *seed, unsigned int length) override { source.init(seed, length); }
    void reinit(const LaOctet *seed, unsigned int length) override { source.reinit(seed, length); }
    void uninit() override { source.uninit(); }
    void fillOctets(LaOctet *dst, unsigned int length) override {
        ++requests;
        if (!cycled) {
            cycled = true;
            throw LaRbgCycleException();
        }
        source.fillOctets(dst, length);
    }
    unsigned int getMinSeedOctets() const override { return source.getMinSeedOctets(); }
    unsigned int getMaxSeedOctets() const override { return source.getMaxSeedOctets(); }
    unsigned int getStepSeedOctets() const override { return source.getStepSeedOctets(); }
    const char *getName() const override { return "cycling once"; }
    LaRbgHashIso18031 source;
    bool cycled = false;
    int requests = 0;
};

}  // namespace orvalis::test
