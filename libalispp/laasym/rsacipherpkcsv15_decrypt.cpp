/*
 * Undoes the RSA operation and strips the PKCS #1 v1.5 encryption padding: 0x00, 0x02, nonzero
 * octets, a zero separator and the message.
 */
#include <cstring>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laasym/larsacipherpkcsv15.h"

#define LA_PKCSV15_DECRYPT_FUNCTION                                                                       \
    "unsigned int LaRsaCipherPkcsV15::decrypt(LaOctet *cipherText, unsigned int cipherTextLen, LaOctet " \
    "*plainText, unsigned int plainTextLen) const"

unsigned int LaRsaCipherPkcsV15::decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText,
                                         unsigned int plainTextLen) const {
    const unsigned int k = getKeyOctets(0);
    // A key length of 0 still gets one octet, so the buffer is not empty.
    LaOctMem em(k == 0 ? 1 : k);
    LaRsaCipher::decrypt(cipherText, cipherTextLen, em.getBuffer(), k);
    const LaOctet *p = em.getBuffer();
    const unsigned int maxPlain = getMaxPlainTextOctets();
    // The whole block is scanned; the first zero octet after the header is the separator.
    unsigned int separator = 0;
    // Runs from k - 1 down to 2, so the last assignment leaves the lowest zero position; 0 means
    // that none was found.
    for (unsigned int i = k; i-- > 2;)
        if (p[i] == 0) separator = i;
    unsigned int mLen = maxPlain + 1;
    // With k = 256, the shortest padding of 8 octets puts the separator at 10, which gives 245
    // message octets.
    if (k >= 2 && p[0] == 0x00 && p[1] == 0x02 && separator != 0) mLen = k - separator - 1;
    if (mLen > maxPlain)
        LA_THROW(LaWrongSyntaxException, "Wrong padding syntax of decrypted message.", LA_PKCSV15_DECRYPT_FUNCTION);
    if (plainTextLen < mLen)
        LA_THROW(LaArgumentRangeException, "Buffer for plain text is too short.", LA_PKCSV15_DECRYPT_FUNCTION);
    if (mLen != 0) std::memcpy(plainText, p + separator + 1, mLen);
    return mLen;
}
