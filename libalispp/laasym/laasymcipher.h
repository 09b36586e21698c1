#pragma once

#include "laasym/laasymscheme.h"
#include "labasic/latypes.h"

// Base of the public-key encryption schemes. Objects do not change while they work.
class LaAsymCipher : public LaAsymScheme {
public:
    ~LaAsymCipher() override;

    virtual unsigned int getMaxCipherTextOctets() const = 0;
    virtual unsigned int getMaxPlainTextOctets() const = 0;
    // encryptWithLabel without a label.
    virtual unsigned int encrypt(LaOctet *plainText, unsigned int plainTextLen, LaOctet *cipherText,
                                 unsigned int cipherTextLen) const;
    // Returns the plain text length.
    virtual unsigned int decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText,
                                 unsigned int plainTextLen) const = 0;
    // Returns the cipher text length.
    virtual unsigned int encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet *label,
                                          unsigned int labelLen, LaOctet *cipherText,
                                          unsigned int cipherTextLen) const = 0;
};
