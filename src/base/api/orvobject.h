#pragma once

// The base of the engine's API objects: profiles and their iterators, the
// token iterator, signature and message information records. The caller
// releases them with orvDeleteObject.

#include <cstdint>

#include "libasn/asnbase.h"

class ORVObject : public ASNobject {
public:
    ORVObject() : ASNobject(0) {}

    int read_contents(GenericFile &, int) override { return 1; }
    int write_contents(GenericFile &) override { return 1; }
    int lenOfBody() override { return 0; }
    std::uint8_t defaultTag() override { return 0; }
};
