#pragma once

// The RSA private key held in a PrKDF entry itself: eight optional INTEGERs
// with the context tags [0] to [7], in order.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnseql.h"

class RSAPrivateKey;

class ASNPkcs15RSAPrivateKeyObject : public ASNsequenceF {
public:
    explicit ASNPkcs15RSAPrivateKeyObject(std::uint8_t t = 0xA0);
    ~ASNPkcs15RSAPrivateKeyObject() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // Each pair is a big-endian magnitude and its length; a null pointer or
    // a zero length leaves the field absent.
    void set(const std::uint8_t *n, int nLength, const std::uint8_t *e, int eLength, const std::uint8_t *d,
             int dLength, const std::uint8_t *p, int pLength, const std::uint8_t *q, int qLength,
             const std::uint8_t *dp, int dpLength, const std::uint8_t *dq, int dqLength, const std::uint8_t *qInv,
             int qInvLength);
    // The eight values into the PKCS#1 record (its version kept); false
    // unless all eight are present, or when memory fails.
    bool toRSAPrivateKey(RSAPrivateKey &key);

    static constexpr int kFieldCount = 8;

    ASNinteger modulus{0x80};
    ASNinteger publicExponent{0x81};
    ASNinteger privateExponent{0x82};
    ASNinteger prime1{0x83};
    ASNinteger prime2{0x84};
    ASNinteger exponent1{0x85};
    ASNinteger exponent2{0x86};
    ASNinteger coefficient{0x87};

    bool wasModulus = false;
    bool wasPublicExponent = false;
    bool wasPrivateExponent = false;
    bool wasPrime1 = false;
    bool wasPrime2 = false;
    bool wasExponent1 = false;
    bool wasExponent2 = false;
    bool wasCoefficient = false;

private:
    ASNinteger *fields[kFieldCount] = {&modulus, &publicExponent, &privateExponent, &prime1,
                                       &prime2,  &exponent1,      &exponent2,       &coefficient};
    bool *present[kFieldCount] = {&wasModulus, &wasPublicExponent, &wasPrivateExponent, &wasPrime1,
                                  &wasPrime2,  &wasExponent1,      &wasExponent2,       &wasCoefficient};
};
