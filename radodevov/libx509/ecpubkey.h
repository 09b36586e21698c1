#pragma once

// ECPoint (RFC 5480) as a BIT STRING, with its ECDSA check.

#include <cstdint>
#include <memory>

#include "laasym/lageneraldsapublickey.h"
#include "laasym/lageneraldsasig.h"
#include "libasn/asnbitst.h"
#include "libx509/dsapukey.h"
#include "libx509/ecparams.h"

class ECPublicKey : public ASNbitstr {
public:
    explicit ECPublicKey(std::uint8_t t = 0);

    // The point only; the copy is not loaded.
    void assign(ECPublicKey &other);
    // Equality of the bit strings.
    bool operator==(ECPublicKey &other) { return equals(other); }

    void clear() override;
    // Reads the contents after resetting the loaded state.
    virtual int readContentsReset(GenericFile &in, int length);

    // The key's point encoding (at most 2048 octets) with 0 unused bits;
    // false when it is empty or the crypto library throws.
    bool setFromKey(const LaGeneralDsaPublicKey &source);
    bool setPoint(ASNoctstr &point, ECDomainParameters *parameters);
    bool getPoint(ASNoctstr &out);
    // The built-in key domain of a named curve; false when it has none.
    bool setNamedCurve(const ASNobjectId &curve);
    bool setSpecifiedDomain(ECSpecifiedDomain &sd);
    // A specified domain or a named curve, with the key bound to it;
    // implicitlyCA or nothing gives false.
    bool setDomain(ECDomainParameters &parameters);
    // 0 done, 1 out of memory, 2 empty or malformed point.
    int loadPoint();
    int getKeyBits();
    int getFieldBytes();
    // The domain in explicit form; for a named curve it is built on first
    // use, as only a caller writing it out needs it.
    ECSpecifiedDomain &specifiedDomain();

    // 1 valid, -1 invalid, 0 out of memory, -3 malformed point, crypto error or
    // wrong digest length, -4 no domain, -2 unknown hash.
    int verifyDigest(const std::uint8_t *digest, int digestLength, DSASignature &signature);
    int verifyDigest(const std::uint8_t *digest, int digestLength, int hashId, DSASignature &signature);
    int verifyMessage(const std::uint8_t *message, int length, int hashId, DSASignature &signature);

    LaGeneralDsaPublicKey key;
    LaGeneralDsaSig verifier;
    LaGeneralDsaKeyDomain *domain = nullptr;
    bool loaded = false;

private:
    // Made when a specified domain is set or the explicit form is asked for.
    std::unique_ptr<ECSpecifiedDomain> explicitDomain;
    // A named curve's explicit form is still to be built from `domain`.
    bool explicitDomainPending = false;
    // The point-format octet; 0 when the bit string holds no point.
    int pointFormat();
};
