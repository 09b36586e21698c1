#pragma once

#include "laasym/larsacipher.h"
#include "larbg/larbg.h"

// RSAES-PKCS1-v1_5: 0x02, at least 8 non-zero random octets, 0x00, message.
class LaRsaCipherPkcsV15 : public LaRsaCipher {
public:
    // rbg may be null until the first encryption.
    explicit LaRsaCipherPkcsV15(LaRbg *rbg);
    ~LaRsaCipherPkcsV15() override;

    // k - 11.
    unsigned int getMaxPlainTextOctets() const override;
    // LaWrongSyntaxException for any padding fault.
    unsigned int decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText,
                         unsigned int plainTextLen) const override;
    // The label is ignored.
    unsigned int encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet *label,
                                  unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const override;

private:
    LaRbg *rbg;
};
