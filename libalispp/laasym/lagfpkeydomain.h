#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laalgebra/lanumbers/lamultiplicativemodulusgroup.h"
#include "laasym/lageneraldsakeydomain.h"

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
};

class LaDhGFpKeyDomain : public LaGFpKeyDomain {
public:
    int getType() const override;
};
