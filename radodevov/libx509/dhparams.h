#pragma once

// Diffie-Hellman domain parameters: PKCS #3 DHParameter and X9.42
// DomainParameters (RFC 3279 2.3.3) with ValidationParms.

#include <cstdint>

#include "libasn/asnbitst.h"
#include "libasn/asnint.h"
#include "libasn/asnseql.h"
#include "libx509/dsapukey.h"

// DHParameter ::= SEQUENCE { prime INTEGER, base INTEGER, privateValueLength INTEGER OPTIONAL }
class Pkcs3DHParameter : public ASNsequenceF {
public:
    explicit Pkcs3DHParameter(std::uint8_t t = 0x30);

    // std::bad_alloc when memory fails.
    void assign(Pkcs3DHParameter &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger prime;
    ASNinteger base;
    ASNinteger privateValueLength;
    bool privateValueLengthPresent = false;
};

// ValidationParms ::= SEQUENCE { seed BIT STRING, pgenCounter INTEGER }
class X942ValidationParams : public ASNsequenceF {
public:
    explicit X942ValidationParams(std::uint8_t t = 0x30);

    // std::bad_alloc when memory fails.
    void assign(X942ValidationParams &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNbitstr seed;
    ASNinteger pgenCounter;
};

// DomainParameters ::= SEQUENCE { p INTEGER, g INTEGER, q INTEGER,
//     j INTEGER OPTIONAL, validationParms ValidationParms OPTIONAL }
class X942DomainParameters : public ASNsequenceF {
public:
    explicit X942DomainParameters(std::uint8_t t = 0x30);

    // std::bad_alloc when memory fails.
    void assign(X942DomainParameters &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // p, q and g of `dsa`; with computeJ also j = (p - 1) / q.
    bool fromDsaParameters(DSAParameters &dsa, bool computeJ);
    int getQBits();

    ASNinteger p;
    ASNinteger g;
    ASNinteger q;
    ASNinteger j;
    X942ValidationParams validationParms;
    bool jPresent = false;
    bool validationParmsPresent = false;
};
