#pragma once

// The subclass attributes of a public key object: the subject's name, the
// usage it is trusted for and, beyond the published type, the EC domain
// parameters and the public key's own octets.

#include <cstdint>

#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15usage.h"
#include "libx509/dn.h"
#include "libx509/ecparams.h"

class ASNPkcs15CommonPublicKeyAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonPublicKeyAttributes(std::uint8_t t = 0x30);
    ~ASNPkcs15CommonPublicKeyAttributes() override;

    void clear() override;
    // The fields in any order, each at most once.
    int read_contents(GenericFile &in, int length) override;
    // The present fields in declaration order.
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistinguishedName subjectName{0x30};
    ASNPkcs15Usage trustedUsage{0xA0};
    ECDomainParameters domainParameters{0x30};
    ASNoctstr publicKeyData;

    bool wasSubjectName = false;
    bool wasTrustedUsage = false;
    bool wasDomainParameters = false;
    bool wasPublicKeyData = false;

private:
    static constexpr int kFieldCount = 4;
    // Takes an element as domain parameters.
    int takeDomainParameters(ASNany &element);
    // Takes a SEQUENCE: the subject's name when it reads as one, else domain parameters.
    int takeSequence(ASNany &element);

    ASNobject *fields[kFieldCount] = {&subjectName, &trustedUsage, &domainParameters, &publicKeyData};
    bool *present[kFieldCount] = {&wasSubjectName, &wasTrustedUsage, &wasDomainParameters, &wasPublicKeyData};
};
