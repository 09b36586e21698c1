#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laalgebra/lacryptoep/lacryptoep.h"
#include "laalgebra/laep/laep.h"
#include "laasym/lageneraldsakeydomain.h"

// EC-DSA / ECDH parameters on a curve y^2 = x^3 + ax + b over GF(p); the
// domain embeds its curve, in the fixed-prime form for the six special primes.
class LaEpDsaKeyDomain : public LaGeneralDsaKeyDomain {
public:
    LaEpDsaKeyDomain() = default;
    // Hexadecimal texts: setCurve(a, b, p), setGen(G), setOrder(n),
    // setCofactor(h), then the given status. No group order.
    LaEpDsaKeyDomain(const char *a, const char *b, const char *p, const char *g, const char *n, const char *h,
                     int status);
    ~LaEpDsaKeyDomain() override;

    // Singularity, prime order, cofactor <= 8, Hasse bound, MOV, anomalous
    // curve, and the X9.62 verifiably random test when a seed is present.
    bool validate() override;
    int getType() const override;

    virtual void setCurve(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                          const LaOctet *pOct, unsigned int pLen);
    virtual void setSeed(const LaOctet *oct, unsigned int len);
    // a and b zero-padded to p's length.
    virtual unsigned int getA(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getB(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getP(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getSeed(LaOctet *oct, unsigned int len) const;

private:
    bool curveChecksPass() const;

    bool useCryptoCurve = false;
    LaEp curve;
    LaCryptoEp cryptoCurve;
    LaOctMem seed;
    LaModulus prime;  // p of the curve
};
