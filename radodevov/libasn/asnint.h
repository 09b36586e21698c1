#pragma once

// INTEGER and ENUMERATED: the content octets as received, converted as an
// unsigned big-endian magnitude (leading zero octets ignored, no sign).

#include <cstdint>
#include <string>

#include "libasn/asnocstr.h"

class ASNinteger : public ASNoctstr {
public:
    explicit ASNinteger(std::uint8_t t = 0);

    void updateText() override;
    // A constructed encoding is no INTEGER.
    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;
    std::uint8_t defaultTag() override;

    // The value octets of `other`; std::bad_alloc when memory fails.
    void copyFrom(ASNoctstr &other);
    // Minimal positive encoding of `v`; std::bad_alloc when memory fails.
    void setUint64(std::uint64_t v);
    // Minimal positive encoding of a big-endian magnitude; 1, or 0 when memory fails.
    int setUnsigned(const std::uint8_t *magnitude, int n);
    bool equalsUint64(std::uint64_t v);
    // std::overflow_error "ASNinteger overflow" above 64 bits.
    std::uint64_t toUint64();
    // Octets without the leading zero octets, at least 1.
    int significantLength();
    // Upper-case hexadecimal; "empty" for a value without octets.
    void getHex(std::string &out, bool stripLeadingZeros);
    // The same into `buffer` of `size` characters (terminator included):
    // the text length, or 0 when the buffer is too small.
    int getHex(char *buffer, int size, bool stripLeadingZeros);

protected:
    ASNinteger(std::uint8_t t, std::uint8_t universal);
};

class ASNenum : public ASNinteger {
public:
    explicit ASNenum(std::uint8_t t = 0);
    std::uint8_t defaultTag() override;
};
