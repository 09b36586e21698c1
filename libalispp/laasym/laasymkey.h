#pragma once

#include "laasym/laasym.h"

// Base of every asymmetric key.
class LaAsymKey : public LaAsym {
public:
    LaAsymKey() = default;
    ~LaAsymKey() override;

    bool isApproved() const override;
    virtual unsigned int getKeyBits() const = 0;
    // (getKeyBits() + 7) / 8.
    virtual unsigned int getKeyOctets() const;
};

class LaPublicKey : public LaAsymKey {
public:
    ~LaPublicKey() override;

    // Every value an operation with this key needs is present.
    virtual bool isInitialised() const = 0;
    // The values pass the key kind's validity test.
    virtual bool isValid() const = 0;
};

class LaPrivateKey : public LaAsymKey {
public:
    ~LaPrivateKey() override;

    virtual bool isReadyToEncrypt() const;  // isPublicPartSet()
    virtual bool isReadyToDecrypt() const;  // isPrivatePartSet()
    virtual bool isReadyToVerify() const;   // isPublicPartSet()
    virtual bool isReadyToSign() const;     // isPrivatePartSet()
    virtual bool isPublicPartSet() const = 0;
    virtual bool isPrivatePartSet() const = 0;
    // Derives what the key can derive from the values set; nothing here.
    virtual void complete();
    // Size of the matching public key.
    virtual unsigned int getPublicKeyBits() const = 0;
    // (getPublicKeyBits() + 7) / 8.
    virtual unsigned int getPublicKeyOctets() const;
};

// (bits + 7) / 8 without overflow.
inline unsigned int laBitsToOctets(unsigned int bits) {
    return static_cast<unsigned int>((static_cast<unsigned long long>(bits) + 7) >> 3);
}
