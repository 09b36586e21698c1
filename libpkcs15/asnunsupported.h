#pragma once

// An element recognised by its tag and never decoded or encoded: the
// protected alternatives of object values.

#include <cstdint>

#include "libasn/asnbase.h"

class ASNunsupported : public ASNobject {
public:
    // Either form of the tag is recognised (primitive or constructed).
    explicit ASNunsupported(std::uint8_t t = TAG_ANY);
    ~ASNunsupported() override;

    // Never written: a holder that meets it fails with -4.
    int write(GenericFile &out) override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;
};
