/*
 * Raises the ciphertext integer to d modulo n and writes the result at full modulus length, with
 * no padding removed. Key, buffer size and ciphertext range are checked before the private
 * operation.
 */
#include "labasic/laexception.h"
#include "laasym/larsacipher.h"
#include "laasym/rsaprimitive.h"

#define LA_RSA_DECRYPT_FUNCTION                                                                              \
    "unsigned int LaRsaCipher::decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText, " \
    "unsigned int plainTextLen) const"

unsigned int LaRsaCipher::decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText,
                                  unsigned int plainTextLen) const {
    if (privateKey == nullptr || !privateKey->isReadyToDecrypt())
        LA_THROW(LaNotInitException, "There is no private key or it is not ready to decrypt.",
                 LA_RSA_DECRYPT_FUNCTION);
    const unsigned int k = getKeyOctets(0);
    if (plainTextLen < k)
        LA_THROW(LaArgumentRangeException, "Buffer for plain text is too short.", LA_RSA_DECRYPT_FUNCTION);
    const LaModulus &n = privateKey->getN();
    LaN value;
    // A ciphertext of k octets can still be n or above, so the length test alone is not enough.
    if (cipherTextLen > k || !laRsaBelowModulus(cipherText, cipherTextLen, n, value))
        LA_THROW(LaMessageToLongException, "Message you are trying to decrypt is too long.", LA_RSA_DECRYPT_FUNCTION);
    const LaZn c(value, &n);
    const LaZn m = c ^ privateKey->getD();
    // A faulty CRT result can give away a factor of n, so one that does not return c when raised
    // to e is never written out.
    if (!laRsaResultVerifies(m, privateKey->getE(), c))
        LA_THROW(LaInternalErrorException, "The private-key operation gave a result that does not verify.",
                 LA_RSA_DECRYPT_FUNCTION);
    laRsaWriteFixed(m.asLaN(), plainText, k);
    return k;
}
