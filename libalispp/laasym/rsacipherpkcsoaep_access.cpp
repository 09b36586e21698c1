/*
 * Gives the longest message one OAEP block can carry, and makes plain decryption the label variant
 * with an empty label.
 */
#include "labasic/laexception.h"
#include "laasym/larsacipherpkcsoaep.h"

unsigned int LaRsaCipherPkcsOaep::getMaxPlainTextOctets() const {
    if (!hasKey())
        LA_THROW(LaNotInitException, "Neither private nor public key is initialised.",
                 "unsigned int LaRsaCipherPkcsOaep::getMaxPlainTextOctets(void) const");
    const unsigned long long k = getKeyOctets(0);
    const unsigned long long overhead = 2ull * hLen + 2;
    // Two hash lengths, the separator and the leading zero octet are overhead: k = 256 with hLen =
    // 32 leaves 190. A modulus shorter than the overhead gives 0 instead of wrapping.
    return k > overhead ? static_cast<unsigned int>(k - overhead) : 0;
}

unsigned int LaRsaCipherPkcsOaep::decrypt(const LaOctet *cipherText, unsigned int cipherTextLen, LaOctet *plainText,
                                          unsigned int plainTextLen) const {
    return decryptWithLabel(cipherText, cipherTextLen, nullptr, 0, plainText, plainTextLen);
}
