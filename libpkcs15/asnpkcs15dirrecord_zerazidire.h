#pragma once

// A PKCS#15 EF(DIR) record written with the tags of the AID and the label
// swapped (AID under 0x50, label under 0x4F, DDO under 0x53).

#include <cstdint>

#include "libpkcs15/asnpkcs15dirrecord.h"

class ASNPkcs15DIRRecord_Zerazidire : public ASNPkcs15DIRRecord {
public:
    // The AID member tagged 0x50 and the label member 0x4F.
    explicit ASNPkcs15DIRRecord_Zerazidire(std::uint8_t t = 0x61);

    // -4 when the AID is not the PKCS#15 AID.
    int read_contents(GenericFile &in, int length) override;
};
