/*
 * Declares the private key as a number x, an element H and a borrowed domain, each with its own
 * setter. Give the domain first, then H, which is created in the domain's group.
 */
#pragma once

#include "laalgebra/laabstractalgebra/lagroupelem.h"
#include "laalgebra/lanumbers/lan.h"
#include "laasym/laasymkey.h"
#include "laasym/lageneraldsakeydomain.h"

// Private DSA-type key in any group: x with the matching element H = G^x.
class LaGeneralDsaPrivateKey : public LaPrivateKey {
public:
    LaGeneralDsaPrivateKey() = default;
    // Needed because h is owned: a memberwise copy would make two keys delete one element.
    LaGeneralDsaPrivateKey(const LaGeneralDsaPrivateKey &other);
    LaGeneralDsaPrivateKey &operator=(const LaGeneralDsaPrivateKey &) = delete;
    ~LaGeneralDsaPrivateKey() override;

    // Bits of the domain's order.
    unsigned int getKeyBits() const override;
    bool isPublicPartSet() const override;
    bool isPrivatePartSet() const override;
    unsigned int getPublicKeyBits() const override;
    virtual void setDomain(const LaGeneralDsaKeyDomain *keyDomain);
    virtual const LaGeneralDsaKeyDomain *getDomain() const;
    virtual const LaN &getX() const;
    virtual unsigned int getX(LaOctet *oct, unsigned int len) const;
    virtual void setX(const LaN &keyX);
    virtual void setX(const LaOctet *oct, unsigned int len);
    virtual const LaGroupElem *getH() const;
    // Encodes H, in spite of the class being the private key.
    virtual unsigned int get(LaOctet *oct, unsigned int len) const;
    virtual void setH(const LaGroupElem *keyH);
    virtual void setH(const LaOctet *oct, unsigned int len);

private:
    // Not owned; must stay alive while the key is in use.
    const LaGeneralDsaKeyDomain *domain = nullptr;
    // 0 means that no private number is set.
    LaN x;
    // Owned; null until setH is called.
    LaGroupElem *h = nullptr;
};
