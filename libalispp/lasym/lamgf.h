#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "labasic/latypes.h"
#include "lasym/lasym.h"

// Interface of the hash-based functions that stretch a secret into an octet
// stream (mask generation and key derivation). The buffer LaSym owns holds
// the seed given to init.
class LaMgf : public LaSym {
public:
    LaMgf() = default;
    LaMgf(const LaMgf &) = delete;
    LaMgf &operator=(const LaMgf &) = delete;
    ~LaMgf() override;

    virtual LaMgf *clone() const = 0;
    // The stream for `seed` written into, or XORed into, the caller's octets.
    virtual void generateMask(LaOctet *mask, unsigned int maskOctets, const LaOctet *seed,
                              unsigned int seedOctets) = 0;
    virtual void xorMask(LaOctet *data, unsigned int octets, const LaOctet *seed, unsigned int seedOctets) = 0;
    // Opens a session.
    virtual void init(const LaOctet *seed, unsigned int seedOctets) = 0;
    // Writes the next `outOctets` octets of the session's output.
    virtual void step(LaOctet *out, unsigned int outOctets, const LaOctet *info, unsigned int infoOctets) = 0;
    // Closes the session.
    virtual void finish();
    virtual int getKind() const = 0;

protected:
    LaOctMem &seedBuffer() noexcept { return key; }
    // Replaces the stored seed by a copy of `seedOctets` octets.
    void storeSeed(const LaOctet *seed, unsigned int seedOctets);

    LaOctMem output;                // current output block of a streaming session
    unsigned int digestOctets = 0;  // the hash's digest length, taken at init
    unsigned int available = 0;     // octets of `output` not yet handed out
    unsigned int offset = 0;        // position in `output` of the next octet
    unsigned int counter = 0;       // block counter (LaPbKdf2: the iteration count)
    bool processing = false;        // a session is open
};
