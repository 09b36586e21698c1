#pragma once

#include "laasym/ladsafamilysig.h"
#include "laasym/lagfpprivatekey.h"
#include "laasym/lagfppublickey.h"

// Classic DSA over GF(p); the digest is reduced modulo q and may not be
// longer than the scheme's digest length.
class LaDsaSig : public LaDsaFamilySig<LaDsaPublicKey, LaDsaPrivateKey> {
public:
    ~LaDsaSig() override;

    // 2 * the private key's octets + 14.
    unsigned int getMaxSignatureOctets() const override;
    unsigned int sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                      unsigned int signatureLen) override;
    bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets, unsigned int rLen,
                const LaOctet *sOctets, unsigned int sLen) override;
    using LaDsaFamilySig::verify;
};
