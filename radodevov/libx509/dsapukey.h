#pragma once

// Dss-Sig-Value / ECDSA-Sig-Value (RFC 3279): the DSA and ECDSA signature value.

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnseql.h"

class DSASignature : public ASNsequenceF {
public:
    explicit DSASignature(std::uint8_t t = 0x30);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger r;
    ASNinteger s;
};
