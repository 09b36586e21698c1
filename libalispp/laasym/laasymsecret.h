#pragma once

#include <cstdint>

#include "labasic/lacommon/laoctmem.h"
#include "lahash/lahash.h"
#include "laasym/laasymscheme.h"

// Key agreement: computes the secret shared by one side's private key and
// the other side's public key, keeps it and hands it out.
class LaAsymSecret : public LaAsymScheme {
public:
    LaAsymSecret() = default;
    ~LaAsymSecret() override;

    virtual void generateSecret() = 0;
    // Octets of the secret (0 before it is generated).
    virtual unsigned int getSecretOctets() const;
    // Copies the secret into oct and returns its length.
    virtual unsigned int getSecret(LaOctet *oct, unsigned int len) const;

protected:
    LaOctMem secret;
};

// The counter-mode hash derivation of ANSI X9.42 and X9.63: the first outLen
// octets of block 1 || block 2 || ..., where `feedBlock(counter)` steps the
// inputs of one block (the counter as 4 octets, most significant first)
// into `hash` between its init and finish.
template <class FeedBlock>
void laDeriveCounterBlocks(LaHash &hash, LaOctet *out, unsigned int outLen, FeedBlock feedBlock) {
    const unsigned int hLen = hash.getHashOctets();
    std::uint32_t j = 1;
    for (unsigned int done = 0; done < outLen; done += hLen, ++j) {
        const LaOctet counter[4] = {static_cast<LaOctet>(j >> 24), static_cast<LaOctet>(j >> 16),
                                    static_cast<LaOctet>(j >> 8), static_cast<LaOctet>(j)};
        hash.init();
        feedBlock(counter);
        hash.finish();
        const unsigned int take = outLen - done < hLen ? outLen - done : hLen;
        hash.getHash(take, out + done);
    }
}
