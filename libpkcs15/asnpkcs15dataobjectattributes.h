#pragma once

// DataObjectAttributes: the value of a data object (ObjectValue of any element).

#include <cstdint>

#include "libasn/asnany.h"
#include "libpkcs15/asnpkcs15objectvalue.h"

class ASNPkcs15DataObjectAttributes : public ASNPkcs15ObjectValue<ASNany> {
public:
    explicit ASNPkcs15DataObjectAttributes(std::uint8_t t = 0) : ASNPkcs15ObjectValue<ASNany>(t) {}

    int read_contents(GenericFile &in, int length) override { return ASNchoice::read_contents(in, length); }
};
