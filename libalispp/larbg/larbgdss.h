#pragma once

#include <cstdint>

#include "labasic/latypes.h"
#include "lahash/lasha1.h"
#include "larbg/larbg.h"

// Generator over the SHA-1 compression function G in the manner of FIPS
// 186-2 appendices 3.1 and 3.2: w = G(t, XKEY), XKEY = (1 + XKEY + w) mod
// 2^b. XKEY, w and the additions are little-endian octet strings (octet 0
// least significant); G reads the octets as stored. A check copy of XKEY
// runs at twice the speed from the same start: when the two meet, the
// sequence has entered a cycle.
class LaRbgDss : public LaRbg {
public:
    ~LaRbgDss() override;

    void init(const LaOctet *seed, unsigned int seedLen) override;
    void reinit(const LaOctet *seed, unsigned int seedLen) override;
    void uninit() override;
    void fillOctets(LaOctet *dst, unsigned int dstLen) override;
    unsigned int getMinSeedOctets() const override { return minSeedOctets; }
    unsigned int getMaxSeedOctets() const override { return maxSeedOctets; }
    unsigned int getStepSeedOctets() const override { return 1; }

protected:
    // `t`: the five chaining words G starts from (static lifetime).
    explicit LaRbgDss(const std::uint32_t *t);

    static constexpr unsigned int maxSeedOctets = 64;
    static constexpr unsigned int minSeedOctets = 20;
    static constexpr unsigned int blockOctets = 20;

    bool initialised = false;
    LaOctet xkey[maxSeedOctets] = {};
    LaOctet xkeyCheck[maxSeedOctets] = {};
    unsigned int xkeyOctets = 0;  // b / 8
    LaOctet w[blockOctets] = {};
    unsigned int available = 0;   // octets of w not yet delivered

private:
    // out = G(t, c) for the xkeyOctets octets of c.
    void g(const LaOctet *c, LaOctet *out);
    // x = (1 + x + G(t, x)) mod 2^b; the block G gave goes to `out`.
    void advance(LaOctet *x, LaOctet *out);
    // A new output block w; throws when the check copy meets XKEY.
    void step();

    LaSha1 sha1;
    const std::uint32_t *t;
};

// t = 67452301 EFCDAB89 98BADCFE 10325476 C3D2E1F0.
class LaRbgDss31 : public LaRbgDss {
public:
    LaRbgDss31();
    const char *getName() const override;
};

// t = EFCDAB89 98BADCFE 10325476 C3D2E1F0 67452301.
class LaRbgDss32 : public LaRbgDss {
public:
    LaRbgDss32();
    const char *getName() const override;
};
