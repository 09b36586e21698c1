/*
 * Keeps borrowed pointers to one key and a random bit generator, together with the masking mode.
 * Setting a public key clears the private one and the reverse, so an object serves either to
 * verify or to sign, and the size queries answer from whichever key is held.
 */
#include "laasym/larsasig.h"

#include "labasic/laexception.h"

LaRsaSig::~LaRsaSig() {
    // Nothing is deleted: the keys and the generator stay with the caller.
    rbg = nullptr;
    publicKey = nullptr;
    privateKey = nullptr;
    maskingMode = 0;
}

unsigned int LaRsaSig::getKeyBits(int) const {
    if (publicKey != nullptr) return publicKey->getKeyBits();
    if (privateKey != nullptr) return privateKey->getKeyBits();
    return 0;
}

unsigned int LaRsaSig::getMaxSignatureOctets() const {
    if (publicKey == nullptr && privateKey == nullptr)
        LA_THROW(LaNotInitException, "Neither private nor public key is initialised.",
                 "unsigned int LaRsaSig::getMaxSignatureOctets(void) const");
    return getKeyOctets(0);
}

void LaRsaSig::setPublicKey(const LaRsaPublicKey *key) {
    publicKey = key;
    privateKey = nullptr;
}

void LaRsaSig::setPrivateKey(const LaRsaPrivateKey *key) {
    privateKey = key;
    publicKey = nullptr;
}

const LaRsaPublicKey *LaRsaSig::getPublicKey() const { return publicKey; }

const LaRsaPrivateKey *LaRsaSig::getPrivateKey() const { return privateKey; }

void LaRsaSig::setMaskingMode(int mode) { maskingMode = mode; }

void LaRsaSig::setRbg(LaRbg *r) { rbg = r; }
