#pragma once

#include "laalgebra/lanumbers/lan.h"
#include "laasym/laasymkey.h"
#include "laasym/lagfpkeydomain.h"

// Public DSA / Diffie-Hellman key over GF(p): y = g^x mod p; p, q and g
// come from the domain.
class LaGFpPublicKey : public LaPublicKey {
public:
    LaGFpPublicKey() = default;
    LaGFpPublicKey(const LaGFpPublicKey &) = delete;
    LaGFpPublicKey &operator=(const LaGFpPublicKey &) = delete;
    ~LaGFpPublicKey() override;

    // Bits of p.
    unsigned int getKeyBits() const override;
    bool isInitialised() const override;
    // 1 < y < p, y != g and y^q = 1 mod p.
    bool isValid() const override;
    virtual void setDomain(const LaGFpKeyDomain *keyDomain);
    virtual void setY(const LaOctet *oct, unsigned int len);
    virtual void setY(const char *text);
    virtual void setY(const LaN &keyY);
    virtual const LaGFpKeyDomain *getDomain() const;
    virtual unsigned int getY(LaOctet *oct, unsigned int len) const;
    virtual const LaN &getY() const;
    virtual unsigned int getP(LaOctet *dst, unsigned int len) const;
    virtual const LaMultiplicativeModulusGroup &getP() const;
    virtual unsigned int getQ(LaOctet *dst, unsigned int len) const;
    virtual const LaModulus &getQ() const;
    virtual unsigned int getG(LaOctet *dst, unsigned int len) const;
    virtual const LaN &getG(LaN &g) const;

private:
    const LaGFpKeyDomain *domain = nullptr;
    LaN y;
};

class LaDsaPublicKey : public LaGFpPublicKey {};

class LaDhGFpPublicKey : public LaGFpPublicKey {};

// A bare Diffie-Hellman public value without a domain; the protocol
// variant's secret computation writes `value`.
class LaDhGFpPublicKey_CTLSV1 : public LaPublicKey {
public:
    ~LaDhGFpPublicKey_CTLSV1() override;

    unsigned int getKeyBits() const override;
    bool isInitialised() const override;
    bool isValid() const override;

    LaN value;
};
