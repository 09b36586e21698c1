#pragma once

// AttributeTypeAndValue of X.500 names, with its text forms.

#include <cstdint>
#include <string>

#include "libasn/asnany.h"
#include "libasn/asnobjid.h"
#include "libasn/asnseql.h"

// Universal tags of the values names hold.
constexpr std::uint8_t TAG_BIT_STRING = 3;
constexpr std::uint8_t TAG_OCTET_STRING = 4;
constexpr std::uint8_t TAG_UTF8_STRING = 12;
constexpr std::uint8_t TAG_NUMERIC_STRING = 18;
constexpr std::uint8_t TAG_PRINTABLE_STRING = 19;
constexpr std::uint8_t TAG_T61_STRING = 20;
constexpr std::uint8_t TAG_IA5_STRING = 22;
constexpr std::uint8_t TAG_VISIBLE_STRING = 26;
constexpr std::uint8_t TAG_UNIVERSAL_STRING = 28;
constexpr std::uint8_t TAG_BMP_STRING = 30;

// Value text flag: CryptoAPI's quoting. An empty value, or one holding one
// of , + = " < > # ; or a line feed, or beginning or ending with white
// space, is written in double quotes with every quote doubled; nothing is
// escaped otherwise.
constexpr int ATTR_TEXT_QUOTE_DOUBLED = 0x200;

class AttributeValue : public ASNsequenceF {
public:
    explicit AttributeValue(std::uint8_t t = 0);

    // Copies type and value; std::bad_alloc when memory fails.
    AttributeValue &operator=(AttributeValue &other);
    // Same type, and values of the same tag and content octets.
    bool operator==(AttributeValue &other);

    // The type and the element `value` encodes; std::bad_alloc on failure.
    void set(const ASNobjectId &newType, ASNobject &newValue);

    // The value as text: a new array for the caller to delete[], null when
    // memory fails.
    char *valueText(int flags);
    void valueText(std::string &out, int flags);
    // The value in its comparison form; false when it does not decode.
    bool normalize();
    // Type and value from "keyword=value" (length -1: up to the zero).
    bool parseText(const char *text, int length, bool preferUtf8, int flags);

    // The text of `value` into `buffer`: its length; null buffer: the length
    // needed; too small: the negated length (with `terminate`, a zero octet
    // must fit after the text).
    static int valueToText(ASNany &value, char *buffer, int size, bool terminate, int flags);
    // The same text as a string; false when memory fails.
    static bool valueToString(ASNany &value, std::string &out, int flags);

    void clear() override;
    int read_contents(GenericFile &in, int length) override;
    int write_contents(GenericFile &out) override;
    int lenOfBody() override;
    void hashContents(LaHash *hash) override;

    ASNobjectId type;
    ASNany value;
};

// Copies `text` into `buffer` by the result protocol of valueToText.
int attrCopyText(const std::string &text, char *buffer, int size, bool terminate);
