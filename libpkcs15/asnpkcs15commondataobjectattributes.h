#pragma once

// CommonDataObjectAttributes: the class attributes of data objects.

#include <cstdint>

#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"

class ASNPkcs15CommonDataObjectAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonDataObjectAttributes(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15CommonDataObjectAttributes() override;

    // Leaves bAllowEmptyContents as it is.
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    // These three need bAllowEmptyContents, an application name or an
    // application OID (VididException otherwise).
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNUtf8String applicationName;
    ASNobjectId applicationOID;
    ASNoctstr iD;

    bool wasApplicationName = false;
    bool wasApplicationOID = false;
    bool wasIdentifier = false;
    // Not a field: an entry with neither name nor OID is valid.
    bool bAllowEmptyContents = false;

private:
    int presentMembers(ASNobject **out);
};
