/*
 * Pads a message as 0x02, random nonzero octets, a zero separator and the message, then passes
 * these k - 1 octets to the plain RSA encryption; the label arguments are ignored.
 */
#include <cstring>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laasym/larsacipherpkcsv15.h"

#define LA_PKCSV15_ENCRYPT_FUNCTION                                                                     \
    "unsigned int LaRsaCipherPkcsV15::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, " \
    "const LaOctet *label, unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const"

unsigned int LaRsaCipherPkcsV15::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, const LaOctet *,
                                                  unsigned int, LaOctet *cipherText,
                                                  unsigned int cipherTextLen) const {
    const unsigned int k = getKeyOctets(0);
    // The 11 octets are the leading zero, 0x02, the separator and at least 8 padding octets.
    if (static_cast<unsigned long long>(k) < static_cast<unsigned long long>(plainTextLen) + 11)
        LA_THROW(LaMessageToLongException, "Message you are tryiung encrypt is too long.",
                 LA_PKCSV15_ENCRYPT_FUNCTION);
    if (rbg == nullptr)
        LA_THROW(LaNotInitException, "There is no random bit generator.", LA_PKCSV15_ENCRYPT_FUNCTION);
    LaOctMem em(k - 1);
    LaOctet *p = em.getBuffer();
    // With k = 256 and 32 message octets this is 221: padding at 1 to 221, separator at 222,
    // message at 223 to 254.
    const unsigned int padOctets = k - plainTextLen - 3;
    p[0] = 0x02;
    for (unsigned int i = 1; i <= padOctets; ++i) {
        // A zero octet is drawn again, because decryption would take it for the separator.
        do {
            rbg->fillOctets(p + i, 1);
        } while (p[i] == 0);
    }
    p[padOctets + 1] = 0x00;
    if (plainTextLen != 0) std::memcpy(p + padOctets + 2, plainText, plainTextLen);
    return LaRsaCipher::encryptWithLabel(p, k - 1, nullptr, 0, cipherText, cipherTextLen);
}
