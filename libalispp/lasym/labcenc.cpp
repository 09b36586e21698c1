/*
 * Owns the block cipher behind an encryption mode and ties its key, padding and session flag
 * together. A new key, cipher or padding closes the session, so init has to follow before more
 * data.
 */
#include "lasym/lasymenc.h"

#include <memory>

LaBcEnc::LaBcEnc() : LaBcEnc(laBcCreateObject(LA_BC_AES), LA_SYM_PAD_PKCS7) {}

LaBcEnc::LaBcEnc(LaBc *ownedCipher, int padding)
    : cipher(ownedCipher), blockOctets(ownedCipher->getBlockOctets()) {
    this->padding = padding;
}

LaBcEnc::LaBcEnc(const LaBcEnc &other)
    : LaSymEnc(), cipher(other.cipher->clone()), blockOctets(other.blockOctets) {
    padding = other.padding;
}

LaBcEnc::~LaBcEnc() { delete cipher; }

void LaBcEnc::setKey(const LaOctet *key, unsigned int keyOctets) {
    cipher->setKey(key, keyOctets, LA_EXPAND_BOTH);
    keySet = 1;
    sessionStarted = 0;
}

void LaBcEnc::init(int direction, const LaOctet *, unsigned int) {
    this->direction = direction;
    sessionStarted = 1;
}

unsigned int LaBcEnc::getMinKeyOctets() const { return cipher->getMinKeyOctets(); }
unsigned int LaBcEnc::getMaxKeyOctets() const { return cipher->getMaxKeyOctets(); }
unsigned int LaBcEnc::getStepKeyOctets() const { return cipher->getStepKeyOctets(); }

// The clone is made before installCipher deletes the old cipher, so `newCipher` may be the one
// this object already holds.
void LaBcEnc::setCipher(const LaBc &newCipher) { installCipher(newCipher.clone()); }

void LaBcEnc::setCipher(int cipherId) {
    installCipher(laBcCreateObject(static_cast<unsigned int>(cipherId)));
}

// The new length is passed to resizeBuffers because blockOctets still holds the old one. The old
// cipher is deleted only after that call returns, so an exception there frees the incoming cipher
// and keeps the old.
void LaBcEnc::installCipher(LaBc *ownedCipher) {
    std::unique_ptr<LaBc> incoming(ownedCipher);
    resizeBuffers(incoming->getBlockOctets());
    delete cipher;
    cipher = incoming.release();
    blockOctets = cipher->getBlockOctets();
    sessionStarted = 0;
}

void LaBcEnc::setPadding(int newPadding) {
    padding = newPadding;
    sessionStarted = 0;
}
