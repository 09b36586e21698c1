/*
 * Declares two sequences in which a was... flag beside each optional field decides whether it is
 * written, measured and hashed. Code that fills such a field by hand must therefore raise its flag
 * too. Private pointer arrays pair fields with flags so that the methods can loop over them, and
 * the alias at the end combines both sequences into one object record.
 */
#pragma once

// The class and type attributes of an X.509 certificate object: which
// certificate it is (identifier, CA, hashes, trust) and where it lies,
// with its subject, issuer and serial number.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15keyidentifier.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/asnpkcs15objectvalue.h"
#include "libpkcs15/asnpkcs15usage.h"
#include "libx509/dn.h"

// iD has no flag because it is mandatory: reading stops if it is missing, and writing always
// includes it.
class ASNPkcs15CommonCertificateAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonCertificateAttributes(std::uint8_t t = 0x30);
    ~ASNPkcs15CommonCertificateAttributes() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNoctstr iD;
    ASNbool authority;
    ASNPkcs15KeyIdentifier identifier;
    // The tags count up from context tag 0. 0xA0 to 0xA2 include the constructed bit 0x20, while
    // 0x83 is primitive, as a boolean holds no inner elements.
    ASNany certHash{0xA0};
    ASNPkcs15Usage trustedUsage{0xA1};
    ASNPkcs15KeyIdentifiers identifiers{0xA2};
    ASNbool implicitTrust{0x83};

    bool wasAuthority = false;
    bool wasIdentifier = false;
    bool wasCertHash = false;
    bool wasTrustedUsage = false;
    bool wasIdentifiers = false;
    bool wasImplicitTrust = false;

private:
    static constexpr int kOptional = 6;
    // Index in optional of the first context-tagged field; 0 and 1 keep their ordinary tags.
    static constexpr int kFirstTagged = 2;
    // Back to the implicit form of the context-tagged fields.
    void makeTaggedImplicit();

    // Points at this object's own fields in the order they are encoded; entry i belongs to
    // present[i].
    ASNobject *optional[kOptional] = {&authority, &identifier, &certHash, &trustedUsage, &identifiers, &implicitTrust};
    bool *present[kOptional] = {&wasAuthority,    &wasIdentifier,  &wasCertHash,
                                &wasTrustedUsage, &wasIdentifiers, &wasImplicitTrust};
};

class ASNPkcs15X509CertificateAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15X509CertificateAttributes(std::uint8_t t = 0x30);
    ~ASNPkcs15X509CertificateAttributes() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNPkcs15ObjectValue<ASNany> value;
    DistinguishedName subject{0x30};
    // Subject and issuer have the same type and may both be absent, so the context tag is what
    // tells a lone issuer from a subject.
    DistinguishedName issuer{0xA0};
    ASNinteger serialNumber;

    bool wasSubject = false;
    bool wasIssuer = false;
    bool wasSerialNumber = false;

private:
    static constexpr int kOptional = 3;
    // In encoding order, matched index by index with present.
    ASNobject *optional[kOptional] = {&subject, &issuer, &serialNumber};
    bool *present[kOptional] = {&wasSubject, &wasIssuer, &wasSerialNumber};
};

// A CDF record of an X.509 certificate.
using ASNPkcs15X509CertificateObject =
    ASNPkcs15Object<ASNPkcs15CommonCertificateAttributes, ASNnull, ASNPkcs15X509CertificateAttributes>;
