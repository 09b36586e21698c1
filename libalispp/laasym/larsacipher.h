#pragma once

#include "laasym/laasymcipher.h"
#include "laasym/larsakey.h"

// Raw RSA encryption (RSAEP / RSADP, no padding). Holds either a public key
// (encryption) or a private key (decryption).
class LaRsaCipher : public LaAsymCipher {
public:
    LaRsaCipher() = default;
    ~LaRsaCipher() override;

    // The public key's size when one is set, else the private key's; `which` is ignored.
    unsigned int getKeyBits(int which) const override;
    unsigned int getMaxCipherTextOctets() const override;
    unsigned int getMaxPlainTextOctets() const override;
    // k octets of m = c^d mod n, c read big-endian; a cipher text of more
    // than k octets or not below n is refused (LaMessageToLongException),
    // never reduced modulo n.
    unsigned int decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText,
                         unsigned int plainTextLen) const override;
    // k octets of m^e mod n; the label is ignored.
    unsigned int encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet *label,
                                  unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const override;

    virtual void setPublicKey(const LaRsaPublicKey *key);
    virtual void setPrivateKey(const LaRsaPrivateKey *key);
    virtual const LaRsaPublicKey *getPublicKey() const;
    virtual const LaRsaPrivateKey *getPrivateKey() const;

protected:
    // A public or a private key is set.
    bool hasKey() const { return publicKey != nullptr || privateKey != nullptr; }

    const LaRsaPublicKey *publicKey = nullptr;
    const LaRsaPrivateKey *privateKey = nullptr;
};
