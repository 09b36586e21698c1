#pragma once

// SecurityEnvironmentInfo of the TokenInfo.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnobjid.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"

class ASNPkcs15SecEnvInfo : public ASNsequenceF {
public:
    explicit ASNPkcs15SecEnvInfo(std::uint8_t t = TAG_SEQUENCE);
    ~ASNPkcs15SecEnvInfo() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger se;
    ASNobjectId owner;
    ASNoctstr aid;

    bool wasOwner = false;
    bool wasAid = false;

private:
    void presentMembers(ASNobject **out);
};
