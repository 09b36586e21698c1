/*
 * Signs or verifies a message that arrives in pieces by hashing it and handing the digest to sign
 * or verify. The order is init, zero or more updates, then one final, and the one-call methods run
 * just that sequence. The hash object carries the state between the calls, so one signature object
 * can work on one message at a time.
 */
#include "labasic/laexception.h"
#include "laasym/laasymsig.h"

void LaAsymSig::longMsgHashInit(LaHashAlgo algo) {
    if (algo == 0) algo = hashAlgo;
    setHash(algo, 0);
    // Tested after setHash, since that call is what should have supplied the object, and init
    // would otherwise go through a null pointer.
    if (hash == nullptr)
        LA_THROW(LaNotInitException, "Hash function is not initialised.",
                 "void LaAsymSig::longMsgHashInit(LaHashAlgo algo)");
    hash->init();
}

// Update and final before any init find no hash object.
void LaAsymSig::longMsgHashUpdate(const LaOctet *msg, unsigned int msgLen) {
    if (hash == nullptr)
        LA_THROW(LaNotInitException, "Hash function is not initialised.",
                 "void LaAsymSig::longMsgHashUpdate(const LaOctet *msg, unsigned int msgLen)");
    if (msgLen != 0) hash->step(msg, msgLen);
}

// Has no null test of its own, so a caller must check hash first, as both final methods do.
LaOctMem LaAsymSig::finishDigest() {
    hash->finish();
    return hash->getHashObject();
}

unsigned int LaAsymSig::longMsgSignFinal(LaOctet *signature, unsigned int signatureLen) {
    if (hash == nullptr)
        LA_THROW(LaNotInitException, "Hash function is not initialised.",
                 "unsigned int LaAsymSig::longMsgSignFinal(LaOctet *signature, unsigned int signatureLen)");
    const LaOctMem digest = finishDigest();
    // The length comes from digestOctets and not from the digest itself, so the hash value must
    // hold at least that many octets.
    return sign(digest.getBuffer(), digestOctets, signature, signatureLen);
}

bool LaAsymSig::longMsgVerifyFinal(const LaOctet *signature, unsigned int signatureLen) {
    if (hash == nullptr)
        LA_THROW(LaNotInitException, "Hash function is not initialised.",
                 "bool LaAsymSig::longMsgVerifyFinal(const LaOctet *signature, unsigned int signatureLen)");
    const LaOctMem digest = finishDigest();
    return verify(digest.getBuffer(), digestOctets, signature, signatureLen);
}

unsigned int LaAsymSig::longMsgSign(const LaOctet *msg, unsigned int msgLen, LaOctet *signature,
                                    unsigned int signatureLen, LaHashAlgo algo) {
    longMsgHashInit(algo);
    longMsgHashUpdate(msg, msgLen);
    return longMsgSignFinal(signature, signatureLen);
}

bool LaAsymSig::longMsgVerify(const LaOctet *msg, unsigned int msgLen, const LaOctet *signature,
                              unsigned int signatureLen, LaHashAlgo algo) {
    longMsgHashInit(algo);
    longMsgHashUpdate(msg, msgLen);
    return longMsgVerifyFinal(signature, signatureLen);
}
