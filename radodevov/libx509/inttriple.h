#pragma once

// A SEQUENCE of three INTEGERs (DSA parameters, a pentanomial basis).

#include <cstdint>

#include "libasn/asnint.h"
#include "libasn/asnseql.h"

class IntegerTriple : public ASNsequenceF {
public:
    explicit IntegerTriple(std::uint8_t t = 0);

    void clear() override;
    // All three with an exact length.
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNinteger values[3];
};
