/*
 * Maps plain encryption to encryptWithLabel with a null label of length 0, so a scheme implements
 * encryption once.
 */
#include "laasym/laasymcipher.h"

LaAsymCipher::~LaAsymCipher() = default;

unsigned int LaAsymCipher::encrypt(LaOctet *plainText, unsigned int plainTextLen, LaOctet *cipherText,
                                   unsigned int cipherTextLen) const {
    return encryptWithLabel(plainText, plainTextLen, nullptr, 0, cipherText, cipherTextLen);
}
