/*
 * Holds the borrowed key of the raw RSA cipher and answers size questions from it. Setting one
 * kind of key clears the other, so the key last set decides whether the object encrypts or
 * decrypts. With no key the bit size is 0, while the octet limits throw.
 */
#include "labasic/laexception.h"
#include "laasym/larsacipher.h"

LaRsaCipher::~LaRsaCipher() {
    publicKey = nullptr;
    privateKey = nullptr;
}

unsigned int LaRsaCipher::getKeyBits(int) const {
    if (publicKey != nullptr) return publicKey->getKeyBits();
    if (privateKey != nullptr) return privateKey->getKeyBits();
    return 0;
}

void LaRsaCipher::setPublicKey(const LaRsaPublicKey *key) {
    publicKey = key;
    privateKey = nullptr;
}

void LaRsaCipher::setPrivateKey(const LaRsaPrivateKey *key) {
    privateKey = key;
    publicKey = nullptr;
}

const LaRsaPublicKey *LaRsaCipher::getPublicKey() const { return publicKey; }

const LaRsaPrivateKey *LaRsaCipher::getPrivateKey() const { return privateKey; }

unsigned int LaRsaCipher::getMaxCipherTextOctets() const {
    if (!hasKey())
        LA_THROW(LaNotInitException, "Neither private nor public key is initialised.",
                 "unsigned int LaRsaCipher::getMaxCipherTextOctets(void) const");
    return getKeyOctets(0);
}

unsigned int LaRsaCipher::getMaxPlainTextOctets() const {
    if (!hasKey())
        LA_THROW(LaNotInitException, "Neither private nor public key is initialised.",
                 "unsigned int LaRsaCipher::getMaxPlainTextOctets(void) const");
    // Raw RSA spends nothing on padding, so the limit is all of k, though a k-octet message must
    // still be below n.
    return getKeyOctets(0);
}
