#pragma once

#include <cstdint>
#include <memory>

#include "labasic/laconv/laconv.h"
#include "labasic/latypes.h"
#include "larbg/larbg.h"

class LaHash;

// Hash_DRBG-style generator over SHA-256 with a security strength of 80
// bits: V (32 octets) and the constant c come from a hash derivation
// function; output hashes V, V + 1, ...; V is updated after every request
// with Hash(03 || V) and c, which is incremented first. The derivation
// prefix, the sizes and the use of c are this generator's own and fix its
// output.
class LaRbgHashIso18031 : public LaRbg {
public:
    LaRbgHashIso18031();
    ~LaRbgHashIso18031() override;

    // Empty personalisation / additional text.
    void init(const LaOctet *seed, unsigned int seedLen) override;
    void reinit(const LaOctet *seed, unsigned int seedLen) override;
    void uninit() override;
    void fillOctets(LaOctet *dst, unsigned int dstLen) override;
    unsigned int getMinSeedOctets() const override { return 16; }
    unsigned int getMaxSeedOctets() const override { return 64; }
    unsigned int getStepSeedOctets() const override { return 1; }
    const char *getName() const override;

    // Texts are NUL-terminated, never null; the NUL takes part.
    virtual void init(const LaOctet *seed, unsigned int seedLen, const char *personalisationString);
    virtual void reinit(const LaOctet *seed, unsigned int seedLen, const char *additionalString);
    // io = the first bits / 8 octets of Hash(01 || bits || io) || Hash(02 || bits || io) ...,
    // bits as two octets, least significant first.
    virtual void hashDf(LaConvOS &io, unsigned int bits);
    // dst = Hash(V) || Hash(V + 1) || ... cut to dstLen; V unchanged.
    virtual void hashGen(LaOctet *dst, unsigned int dstLen);

private:
    // Refuses a hash shorter than the strength.
    void setHashAlgo();
    LaConvOS digest(const LaConvOS &data);
    // c = Hash(00 || V).
    void deriveC();

    std::unique_ptr<LaHash> hash;
    LaConvOS v;
    LaConvOS c;
    std::uint32_t strength = 80;
    std::uint32_t reseedCounter = 1;
    LaConvOS entropyDigest;
    LaOctet initialised = 0;
};
