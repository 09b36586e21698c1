#pragma once

// The base of the engine's API objects (profiles, iterators, information
// records): a DER object whose encoding operations do nothing, released by
// the caller through its virtual destructor.

#include "libasn/asnbase.h"

class ORVObject : public ASNobject {
public:
    ORVObject() : ASNobject(0) {}
    ~ORVObject() override = default;

    int read_contents(GenericFile &, int) override { return 1; }
    int write_contents(GenericFile &) override { return 1; }
    int lenOfBody() override { return 0; }
    std::uint8_t defaultTag() override { return 0; }
};
