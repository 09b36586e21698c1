#pragma once

#include <memory>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"
#include "larbg/larbg.h"

class LaBc;

// Generator running a block cipher in output-feedback fashion: V = E_K(V)
// per block, the first half of each V given out. The seed is V (one block)
// followed by the key. A check copy of V runs at twice the speed; when the
// two meet, the sequence has entered a cycle.
class LaRbgOfb : public LaRbg {
public:
    // AES (laBcCreateObject(1)).
    LaRbgOfb();
    ~LaRbgOfb() override;

    // Replaces the cipher by laBcCreateObject(id); the generator then needs
    // a new init. An unknown identifier leaves the generator unchanged.
    void setCipher(unsigned int id);

    void init(const LaOctet *seed, unsigned int seedLen) override;
    void reinit(const LaOctet *seed, unsigned int seedLen) override;
    void uninit() override;
    void fillOctets(LaOctet *dst, unsigned int dstLen) override;
    // Block octets plus the cipher's minimum / maximum key octets; the cipher's key step.
    unsigned int getMinSeedOctets() const override;
    unsigned int getMaxSeedOctets() const override;
    unsigned int getStepSeedOctets() const override;
    const char *getName() const override;

private:
    // A new output half-block; throws when the check copy meets V.
    void generate();

    std::unique_ptr<LaBc> cipher;
    LaOctMem v;       // the chaining block V
    LaOctMem vCheck;  // the check copy
    bool initialised = false;
    LaOctMem out;     // first half: the current output
    unsigned int available = 0;
    unsigned int taken = 0;
};
