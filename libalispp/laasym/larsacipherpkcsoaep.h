#pragma once

#include "laasym/larsacipher.h"
#include "lahash/lahash.h"
#include "larbg/larbg.h"
#include "lasym/lamgf1.h"

// RSAES-OAEP with a hash fixed at construction and MGF1.
class LaRsaCipherPkcsOaep : public LaRsaCipher {
public:
    // mgfKind 1: MGF1 over mgfHashAlgo; any other kind: MGF1 over SHA-256.
    // rbg may be null for an object that only decrypts.
    LaRsaCipherPkcsOaep(LaRbg *rbg, LaHashAlgo hashAlgo, int mgfKind, LaHashAlgo mgfHashAlgo);
    LaRsaCipherPkcsOaep(const LaRsaCipherPkcsOaep &) = delete;
    LaRsaCipherPkcsOaep &operator=(const LaRsaCipherPkcsOaep &) = delete;
    ~LaRsaCipherPkcsOaep() override;

    // k - 2 hLen - 2.
    unsigned int getMaxPlainTextOctets() const override;
    // decryptWithLabel without a label.
    unsigned int decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText,
                         unsigned int plainTextLen) const override;
    unsigned int encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet *label,
                                  unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const override;

    // LaWrongSyntaxException for a wrong label and every padding fault alike.
    unsigned int decryptWithLabel(const LaOctet *cipherText, unsigned int cipherTextLen, const LaOctet *label,
                                  unsigned int labelLen, LaOctet *plainText, unsigned int plainTextLen) const;

private:
    // hash(label) XORed into `out` (hLen octets).
    void xorLabelHash(LaOctet *out, const LaOctet *label, unsigned int labelLen) const;

    LaRbg *rbg;
    LaHash *hash = nullptr;
    unsigned int hLen = 0;
    LaMgf1 *mgf = nullptr;
};
