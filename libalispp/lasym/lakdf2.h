#pragma once

#include "labasic/laalloc.h"
#include "lahash/lahash.h"
#include "lasym/lacountermgf.h"

// KDF2 of ISO/IEC 18033-2: the counter-mode hash stream with blocks
// numbered from 1, without shared info.
class LaKdf2 : public LaCounterMgf {
public:
    // `hashOctets` octets are taken from each digest (0: the whole digest).
    LaKdf2(LaHashAlgo id, unsigned int hashOctets);

    LaKdf2 *clone() const override;
    // Next octets of the stream; a non-null `info` is refused.
    void step(LaOctet *out, unsigned int outOctets, const LaOctet *info, unsigned int infoOctets) override;

private:
    LaKdf2(std::unique_ptr<LaHash> hash, unsigned int hashOctets);
    template <class T, class... Args>
    friend T *laNewObject(const char *file, const char *line, Args &&...args);
};
