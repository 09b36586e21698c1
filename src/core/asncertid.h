#pragma once

// ASNCertificateID ::= SEQUENCE { issuer Name, serialNumber INTEGER }: the
// key of a certificate query by issuer and serial number.

#include "libasn/asnint.h"
#include "libx509/dn.h"

class IssuerAndSerialNumber;

class ASNCertificateID : public ASNsequenceF {
public:
    explicit ASNCertificateID(std::uint8_t t = 0) : ASNsequenceF(t) {}

    ASNCertificateID &operator=(IssuerAndSerialNumber &source);
    // Equal issuers and equal serial numbers.
    bool operator==(ASNCertificateID &other);

    void clear() override;
    // The two members must fill the content exactly.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistinguishedName issuer;
    ASNinteger serialNumber;
};
