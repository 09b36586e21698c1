/*
 * Declares a private key that combines its own two numbers with a domain object it does not own,
 * so several keys can share one domain. The DSA and Diffie-Hellman variants inherit all behaviour
 * unchanged.
 */
#pragma once

#include "laalgebra/lanumbers/lan.h"
#include "laasym/laasymkey.h"
#include "laasym/lagfpkeydomain.h"

// Private DSA / Diffie-Hellman key over GF(p): x and y = g^x mod p.
class LaGFpPrivateKey : public LaPrivateKey {
public:
    LaGFpPrivateKey() = default;
    // Not copyable, so a key is handed around by pointer or reference.
    LaGFpPrivateKey(const LaGFpPrivateKey &) = delete;
    LaGFpPrivateKey &operator=(const LaGFpPrivateKey &) = delete;
    ~LaGFpPrivateKey() override;

    // Bits of q.
    unsigned int getKeyBits() const override;
    bool isReadyToEncrypt() const override;
    bool isReadyToDecrypt() const override;
    // True only with a nonzero y and a complete domain; the private counterpart tests x in the
    // same way.
    bool isPublicPartSet() const override;
    bool isPrivatePartSet() const override;
    // Bits of p.
    unsigned int getPublicKeyBits() const override;
    virtual void setDomain(const LaGFpKeyDomain *keyDomain);
    virtual void setX(const LaOctet *oct, unsigned int len);
    virtual void setX(const char *text);
    virtual void setX(const LaN &keyX);
    virtual void setY(const LaOctet *oct, unsigned int len);
    virtual void setY(const char *text);
    virtual void setY(const LaN &keyY);
    virtual const LaGFpKeyDomain *getDomain() const;
    virtual unsigned int getX(LaOctet *oct, unsigned int len) const;
    virtual const LaN &getX() const;
    virtual unsigned int getY(LaOctet *oct, unsigned int len) const;
    virtual const LaN &getY() const;
    virtual unsigned int getP(LaOctet *dst, unsigned int len) const;
    virtual const LaMultiplicativeModulusGroup &getP() const;
    virtual unsigned int getQ(LaOctet *dst, unsigned int len) const;
    virtual const LaModulus &getQ() const;
    virtual unsigned int getG(LaOctet *dst, unsigned int len) const;
    virtual const LaN &getG(LaN &g) const;

private:
    bool domainComplete() const;

    // Borrowed and null until setDomain; never deleted here.
    const LaGFpKeyDomain *domain = nullptr;
    // Zero means not set, for y as well.
    LaN x;
    LaN y;
};

// Adds nothing but a distinct type, which lets signatures tell DSA keys from Diffie-Hellman keys.
class LaDsaPrivateKey : public LaGFpPrivateKey {};

class LaDhGFpPrivateKey : public LaGFpPrivateKey {};
