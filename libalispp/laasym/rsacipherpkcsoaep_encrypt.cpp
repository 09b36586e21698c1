/*
 * Builds the OAEP block for a message and label in k - 1 octets and hands it to the plain RSA
 * encryption. The leading zero octet of the encoding is left out, since it does not change the
 * number. The length check comes first because it keeps the unsigned sizes and offsets computed
 * later from wrapping.
 */
#include <cstring>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laasym/larsacipherpkcsoaep.h"

#define LA_OAEP_ENCRYPT_FUNCTION                                                                        \
    "unsigned int LaRsaCipherPkcsOaep::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen, " \
    "const LaOctet *label, unsigned int labelLen, LaOctet *cipherText, unsigned int cipherTextLen) const"

unsigned int LaRsaCipherPkcsOaep::encryptWithLabel(LaOctet *plainText, unsigned int plainTextLen,
                                                   const LaOctet *label, unsigned int labelLen, LaOctet *cipherText,
                                                   unsigned int cipherTextLen) const {
    const unsigned int k = getKeyOctets(0);
    if (static_cast<unsigned long long>(k) < static_cast<unsigned long long>(plainTextLen) + 2ull * hLen + 2)
        LA_THROW(LaMessageToLongException, "Message is too long for such modulus.", LA_OAEP_ENCRYPT_FUNCTION);
    if (rbg == nullptr || hash == nullptr || mgf == nullptr)
        LA_THROW(LaNotInitException, "There is no random bit generator or no hash or no mask generation function.",
                 LA_OAEP_ENCRYPT_FUNCTION);
    LaOctMem em(k - 1);
    // The label hash is XORed in and the padding must be zero, so both need a cleared buffer.
    em.clear();
    LaOctet *seed = em.getBuffer();
    LaOctet *db = seed + hLen;
    const unsigned int dbLen = k - hLen - 1;
    for (unsigned int i = 0; i < hLen; ++i) rbg->fillOctets(seed + i, 1);
    xorLabelHash(db, label, labelLen);
    // With k = 256, hLen = 32 and 20 message octets, dbLen is 223: the separator lands at 202 and
    // the message fills 203 to 222.
    db[dbLen - plainTextLen - 1] = 0x01;
    if (plainTextLen != 0) std::memcpy(db + dbLen - plainTextLen, plainText, plainTextLen);
    mgf->xorMask(db, dbLen, seed, hLen);
    // The seed mask is derived from the data block as already masked, so these two calls cannot be
    // swapped.
    mgf->xorMask(seed, hLen, db, dbLen);
    return LaRsaCipher::encryptWithLabel(em.getBuffer(), k - 1, nullptr, 0, cipherText, cipherTextLen);
}
