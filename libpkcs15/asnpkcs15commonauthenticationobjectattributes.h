#pragma once

// CommonAuthenticationObjectAttributes: the class attributes of PIN objects.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"

class ASNPkcs15CommonAuthObjectAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonAuthObjectAttributes(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15CommonAuthObjectAttributes() override;
    // Not on a constant element (VididException).
    ASNPkcs15CommonAuthObjectAttributes &operator=(const ASNPkcs15CommonAuthObjectAttributes &other);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // A null authId, and -1 for the references, leave the field absent.
    // Not on a constant element (VididException).
    bool set(const std::uint8_t *authIdBytes, unsigned authIdLength, int authReferenceValue, int seIdentifierValue);

    ASNoctstr authId;
    ASNinteger authReference;
    ASNinteger seIdentifier;

    bool wasAuthId = false;
    bool wasAuthReference = false;
    bool wasSeIdentifier = false;

private:
    void presentMembers(ASNobject **out);
};
