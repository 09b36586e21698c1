/*
 * Gives DSA-type schemes their key handling, signature parsing and message hashing, leaving the
 * arithmetic to the derived class. A signature in one piece is split into r and s; a message goes
 * through longMsgHashInit, longMsgHashUpdate and verifyFinal, which finishes the hash and encodes
 * the digest. Both paths end in the pure virtual verify that takes r and s separately.
 */
#pragma once

#include <cstring>

#include "labasic/lacommon/laoctmem.h"
#include "labasic/laexception.h"
#include "laasym/laasymsig.h"
#include "laasym/ladsasigformat.h"
#include "larbg/larbg.h"

// What DSA and EC-DSA share: a verifier key or a signer key (setting one
// clears the other), the generator for signing, and the (r, s) signature
// octets parsed before verification.
template <class PublicKey, class PrivateKey>
class LaDsaFamilySig : public LaAsymSig {
public:
    ~LaDsaFamilySig() override {
        publicKey = nullptr;
        privateKey = nullptr;
        rbg = nullptr;
    }

    unsigned int getKeyBits(int which) const override {
        const unsigned int pub = publicKey != nullptr ? publicKey->getKeyBits() : 0;
        const unsigned int priv = privateKey != nullptr ? privateKey->getKeyBits() : 0;
        switch (which) {
            // The setters leave at most one key set, so 0 asks for the size of whichever key is
            // there.
            case 0: return publicKey != nullptr ? pub : priv;
            case 1: return pub;
            case 2: return priv;
            default: return 0;
        }
    }

    // A malformed signature is false.
    bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                unsigned int signatureLen) override {
        const LaOctet *r = nullptr;
        const LaOctet *s = nullptr;
        unsigned int rLen = 0, sLen = 0;
        if (!laDsaSigParse(signature, signatureLen, r, rLen, s, sLen)) return false;
        // r and s point into the caller's signature buffer, so it must stay unchanged until this
        // call returns.
        return verify(digest, digestLen, r, rLen, s, sLen);
    }

    // Clearing the other key keeps the object in one role, verifier or signer; passing null leaves
    // it with no key at all.
    virtual void setPublicKey(const PublicKey *key) {
        publicKey = key;
        privateKey = nullptr;
    }
    virtual void setPrivateKey(const PrivateKey *key) {
        privateKey = key;
        publicKey = nullptr;
    }
    virtual const PublicKey *getPublicKey() const { return publicKey; }
    virtual const PrivateKey *getPrivateKey() const { return privateKey; }
    virtual void setRbg(LaRbg *generator) { rbg = generator; }

    // Finishes the long-message hash and verifies its first digestOctets octets.
    virtual bool verifyFinal(const LaOctet *rOctets, unsigned int rLen, const LaOctet *sOctets, unsigned int sLen) {
        if (hash == nullptr) {
            LA_THROW(LaNotInitException, "Hash function is not initialised.",
                     "bool LaDsaFamilySig::verifyFinal(const LaOctet *rOctets, unsigned int rLen, const LaOctet "
                     "*sOctets, unsigned int sLen)");
        }
        hash->finish();
        const LaOctMem digest(hash->getHashPtr(), digestOctets);
        LaOctMem encoding;
        // encode fills the buffer and returns the length to verify, so n is passed on rather than
        // the buffer's own length.
        const unsigned int n = encode(encoding, digest.getBuffer(), digest.getLength());
        return verify(encoding.getBuffer(), n, rOctets, rLen, sOctets, sLen);
    }
    virtual bool verifyMessage(const LaOctet *msg, unsigned int msgLen, const LaOctet *rOctets, unsigned int rLen,
                               const LaOctet *sOctets, unsigned int sLen) {
        // Uses the same hash that verifyFinal finishes, so this must not be called in the middle
        // of another long message on this object.
        longMsgHashInit(static_cast<LaHashAlgo>(0));
        longMsgHashUpdate(msg, msgLen);
        return verifyFinal(rOctets, rLen, sOctets, sLen);
    }
    virtual bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets, unsigned int rLen,
                        const LaOctet *sOctets, unsigned int sLen) = 0;

    using LaAsymSig::verifyFinal;
    using LaAsymSig::verifyMessage;

protected:
    // Borrowed pointers: the destructor does not delete them, so the caller must keep the key and
    // the generator alive while this object uses them.
    const PublicKey *publicKey = nullptr;
    const PrivateKey *privateKey = nullptr;
    LaRbg *rbg = nullptr;
};
