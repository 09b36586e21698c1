#pragma once

#include "labasic/lacommon/laoctmem.h"
#include "lahash/lahash.h"
#include "larbg/larbg.h"
#include "lasym/lamgf.h"
#include "laasym/laasymscheme.h"

// Key-derivation functions a key encapsulation can use.
constexpr int LA_KEM_KDF_MGF1 = 1;
constexpr int LA_KEM_KDF_KDF2 = 2;
constexpr int LA_KEM_KDF_HKDF = 3;

// Key encapsulation: a plain key (the symmetric key to share), an encrypted
// key (what travels to the other side) and the key-derivation function.
class LaKem : public LaAsymScheme {
public:
    explicit LaKem(unsigned int plainKeyOctets);
    LaKem(const LaKem &other) = default;
    LaKem &operator=(const LaKem &) = delete;
    ~LaKem() override;

    virtual LaKem *clone() const = 0;
    virtual void setKdfKind(int kind);
    virtual void setKdfHashAlgo(LaHashAlgo algo);
    // Octets used from each hash block by MGF1 and KDF2 (0: the whole digest).
    virtual void setHashOctets(unsigned int n);
    virtual void setPlainKeyOctets(unsigned int n);
    virtual void setEncryptedKeyOctets(unsigned int n);
    virtual LaOctet *getPlainKeyBuffer();
    virtual unsigned int getPlainKey(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getPlainKeyOctets() const;
    virtual LaOctet *getEncryptedKeyBuffer();
    virtual unsigned int getEncryptedKey(LaOctet *oct, unsigned int len) const;
    virtual unsigned int getEncryptedKeyOctets() const;
    virtual void encapsulate(LaRbg *rbg) = 0;
    virtual void unwrapKey(const LaOctet *wrapped, unsigned int wrappedLen) = 0;

    // A new key-derivation object of the chosen kind, owned by the caller.
    LaMgf *createNewKdf() const;

protected:
    int kdfKind = LA_KEM_KDF_MGF1;
    LaHashAlgo kdfHashAlgo = LA_HASH_SHA1;
    unsigned int hashOctets = 0;
    LaOctMem plainKey;
    unsigned int plainKeyOctets = 0;
    LaOctMem encryptedKey;
    unsigned int encryptedKeyOctets = 0;
};
