#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laalgebra/lanumbers/lamultiplicativemodulusgroup.h"
#include "laasym/lageneraldsakeydomain.h"
#include "lahash/ladhf.h"
#include "larbg/larbg.h"

// DSA / Diffie-Hellman parameters p, q, g in Z/pZ*, with the optional
// FIPS 186-2 domain seed and counter that validate recomputes q and p from.
class LaGFpKeyDomain : public LaGeneralDsaKeyDomain {
public:
    LaGFpKeyDomain() = default;
    ~LaGFpKeyDomain() override;

    bool validate() override;
    bool isComplete() const override;
    int getType() const override;

    // p (option 9); the group becomes Z/pZ*.
    virtual void setP(const LaOctet *oct, unsigned int len);
    virtual void setP(const char *text);
    virtual void setQ(const LaOctet *oct, unsigned int len);
    virtual void setQ(const char *text);
    // g modulo p; needs p.
    virtual void setG(const LaOctet *oct, unsigned int len);
    virtual void setG(const char *text);
    virtual void setSeed(const LaOctet *oct, unsigned int len);
    virtual void setSeed(const char *hex);
    virtual void setCounter(const LaOctet *oct, unsigned int len);
    virtual void setCounter(const char *text);
    virtual void setSeedAndCounter(const LaOctet *seedOct, unsigned int seedLen, const LaOctet *counterOct,
                                   unsigned int counterLen);
    virtual void setSeedAndCounter(const char *seedHex, const char *counterText);
    virtual unsigned int getP(LaOctet *oct, unsigned int len) const;
    virtual const LaMultiplicativeModulusGroup &getP() const;
    virtual unsigned int getQ(LaOctet *oct, unsigned int len) const;
    virtual const LaModulus &getQ() const;
    virtual unsigned int getG(LaOctet *oct, unsigned int len) const;
    // g into `g`; returns it.
    virtual const LaN &getG(LaN &g) const;
    virtual unsigned int getSeed(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getCounter(LaOctet *oct, unsigned int len) const;
    // Low 32 bits of the counter.
    virtual unsigned int getCounter() const;
    // Generation from 20 random octets of `rbg` or the first 20 of `seedOct`,
    // then validate; false (nothing generated) when the sizes or the seed
    // length are refused. `interrupt` (may be null) returning nonzero stops it.
    virtual bool generateKeyDomain(LaRbg &rbg, unsigned int qBits, unsigned int pBits, int (*interrupt)(void *),
                                   void *interruptCtx);
    virtual bool generateKeyDomain(const LaOctet *seedOct, unsigned int seedLen, unsigned int qBits,
                                   unsigned int pBits, int (*interrupt)(void *), void *interruptCtx);
    // FIPS 186-2 generation with SHA-1 from the 20-octet `seed`, which ends
    // holding the seed of the accepted q; LaInterruptException on interrupt.
    virtual void generateGFpKeyDomain(LaOctet *seed, unsigned int qBits, unsigned int pBits,
                                      int (*interrupt)(void *), void *interruptCtx);
    // FIPS 186-3 A.1.1.2 generation with `hash`; refusals and success are
    // reported through the status and status text.
    virtual void generateFips186_3KeyDomain(LaOctet *seed, int seedBits, int qBits, int pBits, LaDhf &hash);

private:
    // The FIPS 186-2 recomputation of q and p from the seed and counter.
    bool seedMatches() const;
    LaN gValue() const;

    LaMultiplicativeModulusGroup pGroup;
    LaOctMem seed;
    LaN counter;
};

class LaDsaKeyDomain : public LaGFpKeyDomain {
public:
    int getType() const override;
    bool generateKeyDomain(LaRbg &rbg, unsigned int qBits, unsigned int pBits, int (*interrupt)(void *),
                           void *interruptCtx) override;
    bool generateKeyDomain(const LaOctet *seedOct, unsigned int seedLen, unsigned int qBits, unsigned int pBits,
                           int (*interrupt)(void *), void *interruptCtx) override;
};

class LaDhGFpKeyDomain : public LaGFpKeyDomain {
public:
    int getType() const override;
    bool generateKeyDomain(LaRbg &rbg, unsigned int qBits, unsigned int pBits, int (*interrupt)(void *),
                           void *interruptCtx) override;
    bool generateKeyDomain(const LaOctet *seedOct, unsigned int seedLen, unsigned int qBits, unsigned int pBits,
                           int (*interrupt)(void *), void *interruptCtx) override;
};
