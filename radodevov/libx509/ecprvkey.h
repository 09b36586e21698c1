#pragma once

// ECPrivateKey (RFC 5915, SEC 1 C.4) with ECDSA signing and the derivation
// of its public key.

#include <cstdint>

#include "laasym/lageneraldsaprivatekey.h"
#include "laasym/lageneraldsasig.h"
#include "larbg/larbg.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libx509/dsapukey.h"
#include "libx509/ecparams.h"
#include "libx509/ecpubkey.h"

class ECPrivateKey : public ASNsequenceF {
public:
    explicit ECPrivateKey(std::uint8_t t = 0x30);
    ~ECPrivateKey() override;

    // Members with their presence; the copy is not loaded and has no domain.
    // std::bad_alloc when memory fails.
    void assign(ECPrivateKey &other);
    bool operator==(ECPrivateKey &other);
    bool operator!=(ECPrivateKey &other) { return !(*this == other); }

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Stores d and marks both optional members absent; the key is loaded
    // again before the next operation, with the domain already in use.
    bool setPrivateKey(ASNoctstr &d);
    // 0 done, 1 out of memory, 2 malformed.
    int loadPrivateKey(LaGeneralDsaPrivateKey &k);

    bool isValid();
    // 1 signed, 0 the signature cannot be made or stored, -3 the key is not
    // valid or the crypto library failed, -4 no domain; with a hash id, -1
    // when the digest is not of the hash's length.
    int signDigest(const std::uint8_t *digest, int digestLength, LaRbg *rbg, DSASignature &out);
    int signDigest(const std::uint8_t *digest, int digestLength, int hashId, LaRbg *rbg, DSASignature &out);

    // publicKey when present, else d·G over `params` (null: own parameters).
    bool getPublicKey(ECPublicKey &out, ECDomainParameters *params);
    bool getPublicPoint(ASNoctstr &out, ECDomainParameters *params);

    ASNinteger version;
    ASNoctstr privateKey;
    // Written inside [0] and [1] explicit wrappers.
    ECDomainParameters parameters{0x06};
    ECPublicKey publicKey;
    bool parametersPresent = false;
    bool publicKeyPresent = false;

    LaGeneralDsaSig signer;
    LaGeneralDsaPrivateKey key;
    LaGeneralDsaKeyDomain *domain = nullptr;
    bool loaded = false;
    ECSpecifiedDomain specifiedDomain;

private:
    // Domain from parameters and the key bound to it; false without a domain.
    bool prepare();
    void reset();
    // The explicit wrapper `wrapperTag` around `inner`.
    static int writeWrapped(GenericFile &out, std::uint8_t wrapperTag, ASNobject &inner);
    static int wrappedLength(ASNobject &inner);
};
