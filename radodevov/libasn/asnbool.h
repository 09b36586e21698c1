#pragma once

// BOOLEAN and NULL.

#include <cstdint>

#include "libasn/asnbase.h"

class ASNbool : public ASNobject {
public:
    explicit ASNbool(std::uint8_t t = 0);

    // Back to the value of a new object (TRUE).
    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;

    void set(bool v);
    void copyFrom(ASNbool &other);
    // The stored octet as a signed value: TRUE written here reads -1.
    int value() const { return static_cast<std::int8_t>(octet); }
    bool equals(int v) const { return value() == v; }
    bool notEquals(int v) const { return !equals(v); }

private:
    std::uint8_t octet = 0xFF;
};

class ASNnull : public ASNobject {
public:
    explicit ASNnull(std::uint8_t t = 0);

    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;
};
