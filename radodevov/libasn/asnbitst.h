#pragma once

// BIT STRING: the unused-bits octet followed by the bit octets.

#include <cstdint>

#include "libasn/asnbase.h"

class ASNbitstr : public ASNobject {
public:
    explicit ASNbitstr(std::uint8_t t = 0);
    ~ASNbitstr() override;

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    std::uint8_t defaultTag() override;
    void hashContents(LaHash *hash) override;

    // `octetCount` bit octets with `unusedBits` (0-7) low bits of the last
    // unused (they are cleared); 1, or 0 when memory fails or unusedBits is out of range.
    int setBits(const std::uint8_t *bits, int octetCount, int unusedBits);
    // A zero string of `bits` bits; 1, or 0 when memory fails.
    int setBitCount(int bits);
    // NamedBitList form: bit i of v is bit i of the string, trailing zero bits removed.
    void setFromUint(std::uint32_t v);
    std::uint32_t toUint();
    int getBit(int pos);
    void setBit(int pos, bool value);
    int bitCount();
    void trimTrailingZeros();
    // The DER encoding of `object` as the bits (as for a subject public key).
    int setFromObject(ASNobject &object);
    // std::bad_alloc when memory fails.
    void copyFrom(ASNbitstr &other);
    bool equals(ASNbitstr &other);

    // Unused-bits octet and bit octets: the own copy, or inside the kept encoding.
    std::uint8_t *octets();

    std::int32_t length = 0;           // octets, the unused-bits octet included
    std::uint8_t *memory = nullptr;    // owned; null when empty or kept
};
