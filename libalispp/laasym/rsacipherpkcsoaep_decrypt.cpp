/*
 * Undoes the RSA operation and then the OAEP encoding, whose k octets are a zero octet, the masked
 * seed and the masked data block. The masks are removed in place, and the label hash is XORed away
 * so that a single scan over zeros finds the 0x01 separator. plainText is written only after the
 * padding and the buffer length have passed.
 */
#include <cstring>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laasym/larsacipherpkcsoaep.h"

#define LA_OAEP_DECRYPT_FUNCTION                                                                                \
    "unsigned int LaRsaCipherPkcsOaep::decryptWithLabel(const LaOctet *cipherText, unsigned int cipherTextLen, " \
    "const LaOctet *label, unsigned int labelLen, LaOctet *plainText, unsigned int plainTextLen) const"

unsigned int LaRsaCipherPkcsOaep::decryptWithLabel(const LaOctet *cipherText, unsigned int cipherTextLen,
                                                   const LaOctet *label, unsigned int labelLen, LaOctet *plainText,
                                                   unsigned int plainTextLen) const {
    const unsigned int k = getKeyOctets(0);
    if (static_cast<unsigned long long>(k) < 2ull * hLen + 2)
        LA_THROW(LaArgumentRangeException, "Modulus is too short to use this hash function.",
                 LA_OAEP_DECRYPT_FUNCTION);
    if (hash == nullptr || mgf == nullptr)
        LA_THROW(LaNotInitException, "There is no hash or no mask generation function.", LA_OAEP_DECRYPT_FUNCTION);
    LaOctMem em(k);
    LaRsaCipher::decrypt(cipherText, cipherTextLen, em.getBuffer(), k);
    LaOctet *seed = em.getBuffer() + 1;
    LaOctet *db = seed + hLen;
    const unsigned int dbLen = k - hLen - 1;
    // Encryption masks the seed last, from the masked data block, so the seed has to be recovered
    // first; in the other order the data block would be unmasked with a wrong seed.
    mgf->xorMask(seed, hLen, db, dbLen);
    mgf->xorMask(db, dbLen, seed, hLen);

    const unsigned int maxPlain = getMaxPlainTextOctets();
    // Starts one above the limit, so a nonzero first octet or a missing separator ends in the
    // throw below.
    unsigned int mLen = maxPlain + 1;
    if (em.getBuffer()[0] == 0) {
        xorLabelHash(db, label, labelLen);
        unsigned int i = 0;
        while (i < dbLen && db[i] == 0) ++i;
        // With k = 256 and hLen = 32, dbLen is 223, and a separator at i = 202 gives a message of
        // 20 octets.
        if (i < dbLen && db[i] == 0x01) mLen = dbLen - i - 1;
    }
    // A separator inside the label hash leaves a message too long.
    if (mLen > maxPlain)
        LA_THROW(LaWrongSyntaxException, "Wrong padding syntax of decrypted message.", LA_OAEP_DECRYPT_FUNCTION);
    if (plainTextLen < mLen)
        LA_THROW(LaArgumentRangeException, "Buffer for plain text is too short.", LA_OAEP_DECRYPT_FUNCTION);
    if (mLen != 0) std::memcpy(plainText, db + dbLen - mLen, mLen);
    return mLen;
}
