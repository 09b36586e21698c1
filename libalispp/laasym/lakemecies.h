#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "laasym/lageneraldhsecret.h"
#include "laasym/lakem.h"

// ECIES key encapsulation: Diffie-Hellman in the keys' group followed by a
// key derivation, with optional AES key unwrap (RFC 3394) of a wrapped key
// under the derived key.
class LaKemEcies : public LaKem, public LaGeneralDhSecret {
public:
    explicit LaKemEcies(unsigned int plainKeyOctets);
    LaKemEcies(const LaKemEcies &other) = default;
    LaKemEcies &operator=(const LaKemEcies &) = delete;
    ~LaKemEcies() override;

    unsigned int getKeyBits(int which) const override;
    LaKem *clone() const override;
    // Ephemeral key pair on the recipient's domain; the encrypted key is its
    // public element, the plain key the KDF output over the shared secret.
    void encapsulate(LaRbg *rbg) override;
    // plainKey := the AES key unwrap of `wrapped` under the derived key.
    // Refuses wrappedLen below 8 or above 263 (LaArgumentRangeException) and
    // a failed unwrap (LaEncryptionDecryptionException); the plain key stays
    // as it was then.
    void unwrapKey(const LaOctet *wrapped, unsigned int wrappedLen) override;

    // Applies the keys again (the public key is validated again), takes the
    // KDF hash and computes the shared secret.
    void generateSecret() override;
    // Also sizes the encrypted key to the encoding of the domain's generator.
    void setPrivateKey(const LaGeneralDsaPrivateKey *key) override;

    void setDerivedKeyOctets(unsigned int n);
    // derivedKey := the chosen KDF over z with the shared information.
    void deriveKey(const LaOctet *sharedInfo, unsigned int sharedInfoLen, const LaOctet *z, unsigned int zLen);
    // Agreement and ANSI X9.63 derivation with the KDF hash in one call.
    void generateKey(const LaOctet *sharedInfo, unsigned int sharedInfoLen);
    unsigned int getDerivedKey(LaOctet *outDerivedKey, unsigned int len) const;

private:
    LaOctMem derivedKey;
    unsigned int derivedKeyLen = 0;
};
