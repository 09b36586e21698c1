/*
 * Raises the message integer to e modulo n and writes it at full modulus length, without padding.
 * The label parameters are unnamed because raw RSA has no use for them.
 */
#include "labasic/laexception.h"
#include "laasym/larsacipher.h"
#include "laasym/rsaprimitive.h"

#define LA_RSA_ENCRYPT_FUNCTION                                                                             \
    "unsigned int LaRsaCipher::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet " \
    "*label, unsigned int labelLen,LaOctet *cipherText, unsigned int cipherTextLen) const"

unsigned int LaRsaCipher::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet *,
                                           unsigned int, LaOctet *cipherText, unsigned int cipherTextLen) const {
    if (publicKey == nullptr || !publicKey->isInitialised())
        LA_THROW(LaNotInitException, "There is no key or it is not initialised.", LA_RSA_ENCRYPT_FUNCTION);
    const unsigned int k = getKeyOctets(0);
    if (cipherTextLen < k)
        LA_THROW(LaArgumentRangeException, "Buffer for cipher text is too short.", LA_RSA_ENCRYPT_FUNCTION);
    const LaN m(plainText, plainTextLen, 0);
    const LaModulus &n = publicKey->getN();
    // Larger values would be reduced and could not be recovered: with n = 33, the message 34 would
    // encrypt like 1.
    if (m >= n)
        LA_THROW(LaMessageToLongException, "Message you are trying to encrypt is too long.", LA_RSA_ENCRYPT_FUNCTION);
    // The power may need fewer than k octets, so it is written at fixed width to keep the returned
    // length true.
    laRsaWriteFixed(laRsaPower(m, publicKey->getE(), n), cipherText, k);
    return k;
}
