#pragma once

// Values of the ESS attributes: signing certificate (RFC 2634 SigningCertificate,
// ESSCertID; RFC 5035 SigningCertificateV2, ESSCertIDV2), IssuerSerial and
// content hints (RFC 2634 2.9).

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"
#include "libx509/algid.h"
#include "libx509/certpolicies.h"
#include "libx509/dn.h"
#include "libx509/gennames.h"

// IssuerSerial ::= SEQUENCE { issuer GeneralNames, serialNumber INTEGER }
// An issuer received as a bare Name is kept in `issuerName` (and as a
// directoryName in `issuer`) and written back as the bare Name.
class IssuerSerial : public ASNsequenceF {
public:
    explicit IssuerSerial(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNsequenceList<GeneralName> issuer;
    ASNinteger serialNumber;
    DistinguishedName issuerName;
    bool issuerIsName = false;
};

// ESSCertID ::= SEQUENCE { certHash OCTET STRING (SHA-1),
//     issuerSerial IssuerSerial OPTIONAL }
class ESSCertID : public ASNsequenceF {
public:
    explicit ESSCertID(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNoctstr certHash;
    IssuerSerial issuerSerial;
    bool issuerSerialPresent = false;
};

// ESSCertIDV2 ::= SEQUENCE { hashAlgorithm AlgorithmIdentifier DEFAULT
//     id-sha256, certHash OCTET STRING, issuerSerial IssuerSerial OPTIONAL }
// An omitted hash algorithm reads as id-sha256; it is always written.
class ESSCertIDV2 : public ASNsequenceF {
public:
    explicit ESSCertIDV2(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    AlgorithmIdentifier hashAlgorithm;
    ASNoctstr certHash;
    IssuerSerial issuerSerial;
    bool issuerSerialPresent = false;
};

// SEQUENCE { certs SEQUENCE OF CertId, policies SEQUENCE OF
//     PolicyInformation OPTIONAL }: the body of both signing-certificate values.
template <class CertId>
class SigningCertificateOf : public ASNsequenceF {
public:
    explicit SigningCertificateOf(std::uint8_t t = 0) : ASNsequenceF(t) {}

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNsequenceList<CertId> certs;
    ASNsequenceList<PolicyInformation> policies;
    bool policiesPresent = false;
};

extern template class SigningCertificateOf<ESSCertID>;
extern template class SigningCertificateOf<ESSCertIDV2>;

class SigningCertificate : public SigningCertificateOf<ESSCertID> {
public:
    explicit SigningCertificate(std::uint8_t t = 0) : SigningCertificateOf<ESSCertID>(t) {}
};

class SigningCertificateV2 : public SigningCertificateOf<ESSCertIDV2> {
public:
    explicit SigningCertificateV2(std::uint8_t t = 0) : SigningCertificateOf<ESSCertIDV2>(t) {}
};

// ContentHints ::= SEQUENCE { contentDescription UTF8String OPTIONAL,
//     contentType OBJECT IDENTIFIER }
class ContentHints : public ASNsequenceF {
public:
    explicit ContentHints(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNUtf8String contentDescription;
    bool contentDescriptionPresent = false;
    ASNobjectId contentType;
};
