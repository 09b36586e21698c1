#pragma once

#include <initializer_list>

#include "labasic/lacommon/laoctmem.h"
#include "laalgebra/lae2n/lae2n.h"
#include "laalgebra/lagf2n/lagf2n.h"
#include "laalgebra/lagf2n/lagf2nfield.h"
#include "laasym/lageneraldsakeydomain.h"

// EC-DSA / ECDH parameters on a curve y^2 + xy = x^3 + ax^2 + b over
// GF(2^m); the domain embeds its curve.
class LaE2nDsaKeyDomain : public LaGeneralDsaKeyDomain {
public:
    LaE2nDsaKeyDomain() = default;
    // Hexadecimal texts: setCurve(a, b, f), setGen(G), setOrder(n),
    // setCofactor(h), the status, then the seed (null: none). No group order.
    LaE2nDsaKeyDomain(const char *a, const char *b, const char *f, const char *g, const char *n, const char *h,
                      int status, const char *seed);
    ~LaE2nDsaKeyDomain() override;

    // b != 0, prime order, cofactor <= 8, Hasse bound, MOV, anomalous
    // curve, and the X9.62 verifiably random test when a seed is present.
    bool validate() override;
    int getType() const override;

    // f = x^m + x^k3 + x^k2 + x^k1 + 1 (middle exponents in any order).
    virtual void setCurvePentanomial(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                                     unsigned int m, unsigned int k1, unsigned int k2, unsigned int k3);
    // f = x^m + x^k + 1.
    virtual void setCurveTrinomial(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                                   unsigned int m, unsigned int k);
    // f as the big-endian bit string of its coefficients.
    virtual void setCurve(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                          const LaOctet *fOct, unsigned int fLen);
    virtual void setSeed(const LaOctet *oct, unsigned int len);
    // a and b as field octet strings (ceil(m/8) octets).
    virtual unsigned int getA(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getB(LaOctet *oct, unsigned int len) const;
    // 3 (trinomial), 5 (pentanomial) or 0.
    virtual unsigned int getBasisType() const;
    virtual unsigned int getPolynomial(unsigned int &m, LaOctet *oct, unsigned int len) const;
    // Exponents of the middle terms from the lowest up (m + 1 where absent); return 0.
    virtual int getTrinomial(unsigned int &m, unsigned int &k) const;
    virtual int getPentanomial(unsigned int &m, unsigned int &k1, unsigned int &k2, unsigned int &k3) const;
    virtual unsigned int getSeed(LaOctet *oct, unsigned int len) const;

private:
    // Builds f from its exponents and calls setCurve.
    void setCurveTerms(const LaOctet *aOct, unsigned int aLen, const LaOctet *bOct, unsigned int bLen,
                       unsigned int m, std::initializer_list<unsigned int> middle);
    bool curveChecksPass() const;

    LaE2n curve;
    LaOctMem seed;
    LaGF2nField field;  // the curve's field, for the coefficient getters
    LaGF2n a, b;
};
