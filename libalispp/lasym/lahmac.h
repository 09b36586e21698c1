#pragma once

#include <memory>

#include "labasic/laalloc.h"
#include "labasic/lacommon/laoctmem.h"
#include "lahash/lahash.h"
#include "lasym/lamac.h"

// HMAC (RFC 2104, FIPS 198-1) over an iterated hash. Keys are at most one
// hash block long; longer keys are refused, not hashed down.
class LaHmac : public LaMac {
public:
    // Over a clone of `hash`.
    explicit LaHmac(const LaHash &hash);
    // Over laHashCreateObject(id); the iterated hashes 1 to 9 serve.
    explicit LaHmac(LaHashAlgo id);
    ~LaHmac() override;

    LaHmac *clone() const override;
    void setKey(const LaOctet *key, unsigned int keyOctets) override;
    void init() override;
    void step(const LaOctet *data, unsigned int octets) override;
    void finish() override;
    bool isKeySet() const override;
    unsigned int getId() const override;
    const char *getName() const override;
    unsigned int getMacOctets() const override;
    unsigned int getMinKeyOctets() const override;
    unsigned int getMaxKeyOctets() const override;
    unsigned int getStepKeyOctets() const override;
    const std::uint32_t *getOidArcs() const override;
    const LaOctet *getOidDer() const override;

private:
    explicit LaHmac(std::unique_ptr<LaHash> hash);
    template <class T, class... Args>
    friend T *laNewObject(const char *file, const char *line, Args &&...args);

    // The pads of `macKey` and the hash states after the inner and the
    // outer pad block, kept until the key changes.
    void preparePads();

    std::unique_ptr<LaHash> hash;
    LaOctMem macKey;
    bool keySet = false;
    LaOctMem ipad;
    LaOctMem opad;
    unsigned int blockOctets;

    std::unique_ptr<LaHash> innerState;  // the hash after the ipad block
    std::unique_ptr<LaHash> outerState;  // the hash after the opad block
    bool padsReady = false;              // the two states belong to `macKey`
};
