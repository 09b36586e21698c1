#pragma once

// EF(DIR) template of the German signature application (SigG).

#include <cstdint>

#include "libasn/asnany.h"
#include "libasn/asnocstr.h"
#include "libasn/asnseql.h"
#include "libasn/asnu8str.h"

// D2 76 00 00 66 01
extern const std::uint8_t SIGG_AID[6];

class ASNSigGDirRecord : public ASNsequenceF {
public:
    explicit ASNSigGDirRecord(std::uint8_t t = 0x61);
    ~ASNSigGDirRecord() override;

    // -4 for a template of another application; elements of other tags are skipped.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    // The SigG AID, path 3F00 DF01 and the label (absent when null).
    bool setSigG(const char *labelText);

    ASNoctstr aid;
    ASNUtf8String label;
    ASNoctstr path;
    ASNany ddo;

    bool wasLabel = false;
    bool wasDdo = false;

private:
    void presentMembers(ASNobject **out);
};
