#pragma once

// DSA keys (RFC 3279): Dss-Parms, DSAPublicKey and Dss-Sig-Value (also the
// ECDSA signature value), with the DSA signature check.

#include <cstdint>

#include "laasym/lagfpkeydomain.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libx509/inttriple.h"

class DSASignature : public ASNsequenceF {
public:
    explicit DSASignature(std::uint8_t t = 0x30);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // r and s from (or into) a buffer of the two INTEGER elements without the
    // outer header. Reading: true only when both read and fill `length`
    // exactly. Writing: 1, -1 when they exceed `size`, or the failing write's result.
    bool readContentsFrom(const std::uint8_t *buffer, int length);
    int writeContentsTo(std::uint8_t *buffer, int size);

    ASNinteger r;
    ASNinteger s;
};

// Dss-Parms ::= SEQUENCE { p INTEGER, q INTEGER, g INTEGER }
class DSAParameters : public IntegerTriple {
public:
    explicit DSAParameters(std::uint8_t t = 0x30) : IntegerTriple(t) {}

    // std::bad_alloc when memory fails.
    void assign(DSAParameters &other);

    // Sets p, q and g; 1.
    int loadInto(LaDsaKeyDomain &domain);
    // y = g^x mod p (at most 2048 octets); false when the crypto library
    // throws or the result has no octets.
    bool computePublicKey(ASNinteger &x, ASNinteger &y);

    ASNinteger &p = values[0];
    ASNinteger &q = values[1];
    ASNinteger &g = values[2];
};

// DSAPublicKey ::= INTEGER (y)
class DSAPublicKey : public ASNinteger {
public:
    explicit DSAPublicKey(std::uint8_t t = 0) : ASNinteger(t) {}

    // By value; std::bad_alloc when it cannot be stored.
    void assign(DSAPublicKey &other) { copyFrom(other); }
    bool operator==(DSAPublicKey &other) { return equals(other); }

    // Octets of y without leading zeros (at least 1) times 8.
    int getKeyBits();
    // 0 valid, 1 invalid, 2 key or domain not valid; the form with a hash id
    // gives 3 when the digest is not of the hash's length.
    int verifyDigest(const std::uint8_t *digest, int digestLength, DSAParameters &parameters,
                     DSASignature &signature);
    int verifyDigest(const std::uint8_t *digest, int digestLength, int hashId, DSAParameters &parameters,
                     DSASignature &signature);
};
