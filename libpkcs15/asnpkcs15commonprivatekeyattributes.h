#pragma once

// The subclass attributes of every private key object: the subject's name
// (kept raw when it does not read as a Name) and the key identifiers.

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnseql.h"
#include "libpkcs15/asnpkcs15keyidentifier.h"
#include "libx509/dn.h"

class ASNPkcs15CommonPrivateKeyAttributes : public ASNsequenceF {
public:
    explicit ASNPkcs15CommonPrivateKeyAttributes(std::uint8_t t = 0x30);
    ~ASNPkcs15CommonPrivateKeyAttributes() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    DistinguishedName subjectName{0x30};
    ASNany rawSubjectName{0x30};
    // Written [0] IMPLICIT unless read in the explicit form.
    ASNPkcs15KeyIdentifiers keyIdentifiers{0xA0};

    bool wasSubjectName = false;
    bool wasRawSubjectName = false;
    bool wasKeyIdentifiers = false;

private:
    // The subject's name as it is written: the Name, or the raw element.
    ASNobject *presentName();
};
