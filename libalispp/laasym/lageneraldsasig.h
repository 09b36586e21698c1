#pragma once

#include "laasym/ladsafamilysig.h"
#include "laasym/lageneraldsaprivatekey.h"
#include "laasym/lageneraldsapublickey.h"

// DSA in any group of the library (EC-DSA on prime and binary curves); the
// digest is cut to the bit length of the order.
class LaGeneralDsaSig : public LaDsaFamilySig<LaGeneralDsaPublicKey, LaGeneralDsaPrivateKey> {
public:
    ~LaGeneralDsaSig() override;

    // 2 * the private key's octets + 14.
    unsigned int getMaxSignatureOctets() const override;
    unsigned int sign(const LaOctet *digest, unsigned int digestLen, LaOctet *signature,
                      unsigned int signatureLen) override;
    bool verify(const LaOctet *digest, unsigned int digestLen, const LaOctet *rOctets, unsigned int rLen,
                const LaOctet *sOctets, unsigned int sLen) override;
    using LaDsaFamilySig::verify;
};

// Fills both keys with a new pair on `domain` (2 <= d <= n - 2, Q = G^d)
// and checks that a signature of the pair verifies.
void generateKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey,
                     const LaGeneralDsaKeyDomain *domain, LaRbg *rbg);

// The same draw for a key that only agrees one secret and is then dropped
// (an ephemeral Diffie-Hellman key): no signature check of the pair.
void generateAgreementKeyPair(LaGeneralDsaPublicKey &publicKey, LaGeneralDsaPrivateKey &privateKey,
                              const LaGeneralDsaKeyDomain *domain, LaRbg *rbg);
