/*
 * Owns the hash object of a signature scheme and routes the streaming and one-shot calls to the
 * long-message methods, so a scheme that overrides those changes both entry points.
 */
#include "laasym/laasymsig.h"

LaAsymSig::~LaAsymSig() { delete hash; }

void LaAsymSig::setHashAlgo(LaHashAlgo algo) {
    hashAlgo = algo;
    // Zero octets selects the whole digest, so this call drops an earlier truncation.
    setHash(algo, 0);
}

LaHashAlgo LaAsymSig::getHashAlgo() const { return hashAlgo; }

void LaAsymSig::setHash(LaHashAlgo algo, unsigned int octets) {
    if (hash != nullptr && hash->getId() != algo) {
        delete hash;
        // Cleared before the creation below, so that an exception there cannot leave the
        // destructor a pointer that is already deleted.
        hash = nullptr;
    }
    if (hash == nullptr) hash = laHashCreateObject(algo);
    const unsigned int whole = hash != nullptr ? hash->getHashOctets() : 0;
    // With a 32-octet digest, a request for 20 gives 20, while 0, 32 or 40 gives 32. Without a
    // hash object the result is 0.
    digestOctets = (octets != 0 && hash != nullptr && octets < whole) ? octets : whole;
}

// Signing and verifying start the same way and share the one hash object, so a scheme object
// carries one message stream at a time.
void LaAsymSig::signInit(LaHashAlgo algo) { longMsgHashInit(algo); }

void LaAsymSig::verifyInit(LaHashAlgo algo) { longMsgHashInit(algo); }

void LaAsymSig::signUpdate(const LaOctet *msg, unsigned int msgLen) { longMsgHashUpdate(msg, msgLen); }

void LaAsymSig::verifyUpdate(const LaOctet *msg, unsigned int msgLen) { longMsgHashUpdate(msg, msgLen); }

unsigned int LaAsymSig::signFinal(LaOctet *signature, unsigned int signatureLen) {
    return longMsgSignFinal(signature, signatureLen);
}

bool LaAsymSig::verifyFinal(const LaOctet *signature, unsigned int signatureLen) {
    return longMsgVerifyFinal(signature, signatureLen);
}

unsigned int LaAsymSig::signMessage(const LaOctet *msg, unsigned int msgLen, LaOctet *signature,
                                    unsigned int signatureLen, LaHashAlgo algo) {
    return longMsgSign(msg, msgLen, signature, signatureLen, algo);
}

bool LaAsymSig::verifyMessage(const LaOctet *msg, unsigned int msgLen, const LaOctet *signature,
                              unsigned int signatureLen, LaHashAlgo algo) {
    return longMsgVerify(msg, msgLen, signature, signatureLen, algo);
}
