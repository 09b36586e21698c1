#pragma once

#include "laalgebra/laabstractalgebra/lagroupelem.h"
#include "laasym/laasymkey.h"
#include "laasym/lageneraldsakeydomain.h"

// Public DSA-type key in any group: the element H = G^x of the domain's group.
class LaGeneralDsaPublicKey : public LaPublicKey {
public:
    LaGeneralDsaPublicKey() = default;
    LaGeneralDsaPublicKey(const LaGeneralDsaPublicKey &) = delete;
    LaGeneralDsaPublicKey &operator=(const LaGeneralDsaPublicKey &) = delete;
    ~LaGeneralDsaPublicKey() override;

    // 8 times the octets of H's encoding.
    unsigned int getKeyBits() const override;
    bool isInitialised() const override;
    // H in the group, H != 1 and H^order = 1.
    bool isValid() const override;
    // Refuses an INVALID or UNCHECKED domain.
    virtual void setDomain(const LaGeneralDsaKeyDomain *keyDomain);
    virtual const LaGeneralDsaKeyDomain *getDomain() const;
    virtual const LaGroupElem *getH() const;
    // The group's encoding of H.
    virtual unsigned int get(LaOctet *oct, unsigned int len) const;
    virtual void setH(const LaGroupElem *keyH);
    virtual void setH(const LaOctet *oct, unsigned int len);

    // H in the group and H != 1.
    bool isPartiallyValid() const;

private:
    const LaGeneralDsaKeyDomain *domain = nullptr;
    LaGroupElem *h = nullptr;
};
