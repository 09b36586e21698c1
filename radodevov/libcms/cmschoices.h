#pragma once

// The CHOICE types of the certificate and revocation-information sets of
// SignedData (RFC 5652 10.2.1, 10.2.2).

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnchoice.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"
#include "libx509/certificate.h"
#include "libx509/crl.h"

// CertificateChoices ::= CHOICE { certificate Certificate,
//     extendedCertificate [0] IMPLICIT, v1AttrCert [1] IMPLICIT,
//     v2AttrCert [2] IMPLICIT, other [3] IMPLICIT }
// The tagged alternatives are held opaque, as complete elements.
class CertificateChoices : public ASNchoice {
public:
    explicit CertificateChoices(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }
    // Only the tags of the alternatives match.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;

    SignedCertificate certificate;
    ASNany extendedCertificate;
    ASNany v1AttrCert;
    ASNany v2AttrCert;
    ASNany other;

private:
    ASNobject *list[6] = {&certificate, &extendedCertificate, &v1AttrCert, &v2AttrCert, &other, nullptr};
};

// OtherRevocationInfoFormat ::= SEQUENCE { otherRevInfoFormat OBJECT IDENTIFIER,
//     otherRevInfo ANY DEFINED BY otherRevInfoFormat }
class OtherRevocationInfoFormat : public ASNsequenceF {
public:
    explicit OtherRevocationInfoFormat(std::uint8_t t = 0);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId otherRevInfoFormat;
    ASNany otherRevInfo;
};

// RevocationInfoChoice ::= CHOICE { crl CertificateList,
//     other [1] IMPLICIT OtherRevocationInfoFormat }
class RevocationInfoChoice : public ASNchoice {
public:
    explicit RevocationInfoChoice(std::uint8_t t = 0);
    ASNobject **objectList() override { return list; }
    // Only the tags of the alternatives match.
    int read(GenericFile &in, int maxLength = -1, std::uint8_t readFlags = 0) override;

    SignedCertRevList crl;
    OtherRevocationInfoFormat other;

private:
    ASNobject *list[3] = {&crl, &other, nullptr};
};
