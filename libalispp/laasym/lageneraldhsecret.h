#pragma once

#include "laasym/laasymsecret.h"
#include "laasym/lageneraldsaprivatekey.h"
#include "laasym/lageneraldsapublickey.h"

// The other side's key of a Diffie-Hellman agreement in any group.
using LaGeneralDhPublicKey = LaGeneralDsaPublicKey;

// Diffie-Hellman in any group of the library (EC-DH on the curves) with the
// ANSI X9.63 key derivation. Give the private key first: setPrivateKey
// forgets the public key.
class LaGeneralDhSecret : public LaAsymSecret {
public:
    explicit LaGeneralDhSecret(LaHashAlgo algo);
    // Same key pointers, an own copy of the hash, an empty secret.
    LaGeneralDhSecret(const LaGeneralDhSecret &other);
    LaGeneralDhSecret &operator=(const LaGeneralDhSecret &) = delete;
    ~LaGeneralDhSecret() override;

    unsigned int getKeyBits(int which) const override;
    // Z := the group's Diffie-Hellman value of H^x; refuses a public key
    // whose domain is not the private key's (laSameKeyDomain).
    void generateSecret() override;
    // Refuses a key that is not partially valid (H in the group, H != 1);
    // a null key clears the public key.
    virtual void setPublicKey(const LaGeneralDhPublicKey *key);
    virtual void setPrivateKey(const LaGeneralDsaPrivateKey *key);
    virtual const LaGeneralDhPublicKey *getPublicKey() const;
    virtual const LaGeneralDsaPrivateKey *getPrivateKey() const;
    // Replaces the hash of the derivation; returns the new hash object.
    virtual LaHash *setHashAlgo(LaHashAlgo algo);
    // out := first outLen octets of H(z || 1 || sharedInfo) || H(z || 2 || sharedInfo) || ...
    virtual void deriveKeyX963(LaOctet *out, unsigned int outLen, const LaOctet *sharedInfo,
                               unsigned int sharedInfoLen, const LaOctet *z, unsigned int zLen);

private:
    const LaGeneralDhPublicKey *publicKey = nullptr;
    const LaGeneralDsaPrivateKey *privateKey = nullptr;
    LaHash *hash = nullptr;
};
