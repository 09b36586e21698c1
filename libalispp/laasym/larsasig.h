#pragma once

#include "laalgebra/lanumbers/lazn.h"
#include "laasym/laasymsig.h"
#include "laasym/larsakey.h"
#include "larbg/larbg.h"

// Raw RSA signatures: sign raises the given octets, read as an integer, to
// d; verify raises the signature to e and compares. Holds either a public
// key (verifier) or a private key (signer). With masking (bit 0 of the
// mode) the private operation is blinded by the key's blinding pair, which
// needs a random bit generator.
class LaRsaSig : public LaAsymSig {
public:
    LaRsaSig() = default;
    ~LaRsaSig() override;

    // The public key's size when one is set, else the private key's; `which` is ignored.
    unsigned int getKeyBits(int which) const override;
    unsigned int getMaxSignatureOctets() const override;
    unsigned int sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                      unsigned int signatureLen) override;
    // False as well for a signature value not below n.
    bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *signature,
                unsigned int signatureLen) override;

    virtual void setPublicKey(const LaRsaPublicKey *key);
    virtual void setPrivateKey(const LaRsaPrivateKey *key);
    virtual const LaRsaPublicKey *getPublicKey() const;
    virtual const LaRsaPrivateKey *getPrivateKey() const;
    virtual void setMaskingMode(int mode);
    virtual void setRbg(LaRbg *rbg);

protected:
    // k of the held key, for the signature length checks.
    unsigned int keyOctets() const { return getKeyOctets(0); }

    LaRbg *rbg = nullptr;
    const LaRsaPublicKey *publicKey = nullptr;
    const LaRsaPrivateKey *privateKey = nullptr;
    int maskingMode = 0;
};
