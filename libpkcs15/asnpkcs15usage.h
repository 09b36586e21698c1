#pragma once

// Usage: the X.509 key usage bits and extended key usages a key or
// certificate is trusted for.

#include <cstdint>

#include "libasn/asnbitst.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"

class ASNPkcs15Usage : public ASNsequenceF {
public:
    explicit ASNPkcs15Usage(std::uint8_t t = 0x30);
    ~ASNPkcs15Usage() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNbitstr keyUsage;
    ASNsequenceList<ASNobjectId> extKeyUsage{0x30};

    bool wasKeyUsage = false;
    bool wasExtKeyUsage = false;
};
