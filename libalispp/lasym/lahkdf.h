#pragma once

#include <memory>

#include "labasic/laalloc.h"
#include "labasic/lacommon/laoctmem.h"
#include "lahash/ladhf.h"
#include "lahash/lahash.h"
#include "lasym/lamgf.h"

// HKDF as a mask-generation object: init stores the input keying material,
// each step derives from the start with the constructor's salt. The steps
// themselves are LaDhf::extract and LaDhf::expand.
class LaHKdf : public LaMgf {
public:
    // The salt is copied when it is not null.
    LaHKdf(LaHashAlgo id, const LaOctet *salt, unsigned int saltOctets);
    ~LaHKdf() override;

    LaHKdf *clone() const override;
    // Not available for HKDF: both throw LaLibNotImplementedException.
    void generateMask(LaOctet *mask, unsigned int maskOctets, const LaOctet *seed,
                      unsigned int seedOctets) override;
    void xorMask(LaOctet *data, unsigned int octets, const LaOctet *seed, unsigned int seedOctets) override;
    void init(const LaOctet *seed, unsigned int seedOctets) override;
    // The first `outOctets` octets of HKDF(salt, seed, info).
    void step(LaOctet *out, unsigned int outOctets, const LaOctet *info, unsigned int infoOctets) override;
    int getKind() const override;

private:
    explicit LaHKdf(std::unique_ptr<LaHash> hash);
    template <class T, class... Args>
    friend T *laNewObject(const char *file, const char *line, Args &&...args);

    std::unique_ptr<LaHash> hash;
    LaDhf *iterated;  // `hash` as the iterated hash HKDF runs on
    LaOctMem salt;
};
