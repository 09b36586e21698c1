#pragma once

// Character strings on the octet-string model: UTF8String (not checked),
// IA5String (7-bit, checked on set and write) and PrintableString (checked
// on set and read).

#include <cstdint>

#include "libasn/asnocstr.h"

class ASNUtf8String : public ASNoctstr {
public:
    explicit ASNUtf8String(std::uint8_t t = 0);

    // The value octets of `other`; std::bad_alloc when memory fails.
    void copyFrom(ASNoctstr &other);
    // `length` < 0: up to the terminating zero. std::bad_alloc when memory fails.
    bool setString(const char *text);
    bool setString(const char *text, int length);
};

class IA5String : public ASNoctstr {
public:
    // A universal tag stays the tag; 0 or a context tag gives 4.
    explicit IA5String(std::uint8_t t = 0);

    using ASNoctstr::setValue;
    // -1 for a value with an octet of 0x80 or above (nothing changes).
    int setValue(const std::uint8_t *value, int length) override;
    // ASNexception for a value that is no IA5String.
    int write_contents(GenericFile &out) override;

    static bool isValid(const std::uint8_t *value, int length);
};

class ASNprintableString : public ASNoctstr {
public:
    explicit ASNprintableString(std::uint8_t t = 0);

    using ASNoctstr::setValue;
    // 0 for a value outside the PrintableString set (nothing changes).
    int setValue(const std::uint8_t *value, int length) override;
    // Octets outside the PrintableString set are no match.
    int read_contents(GenericFile &in, int length) override;
    int readIndefiniteContents(GenericFile &in, int maxLength) override;

    // Letters, digits, space and ' ( ) + , - . / : = ?; a null value only
    // with length 0 or -1.
    static bool isValid(const std::uint8_t *value, int length);
};
