#pragma once

#include "labasic/laalloc.h"
#include "lahash/lahash.h"
#include "lasym/lacountermgf.h"

// MGF1 of PKCS#1: the counter-mode hash stream with blocks numbered from 0.
class LaMgf1 : public LaCounterMgf {
public:
    // `hashOctets` octets are taken from each digest (0: the whole digest).
    LaMgf1(LaHashAlgo id, unsigned int hashOctets);

    LaMgf1 *clone() const override;
    // Next octets of the stream; `info` is ignored.
    void step(LaOctet *out, unsigned int outOctets, const LaOctet *info, unsigned int infoOctets) override;

private:
    LaMgf1(std::unique_ptr<LaHash> hash, unsigned int hashOctets);
    template <class T, class... Args>
    friend T *laNewObject(const char *file, const char *line, Args &&...args);
};
