#pragma once

// X.500 names: RelativeDistinguishedName and Name (RDNSequence), with their
// text forms, normalization and comparison.

#include <cstdint>
#include <string>

#include "libasn/asnseql.h"
#include "libasn/asnsetl.h"
#include "libx509/attrtypes.h"
#include "libx509/attrvalue.h"

class RDname : public ASNsetList<AttributeValue> {
public:
    explicit RDname(std::uint8_t t = 0);

    // Empties the target, then copies every value; std::bad_alloc (target
    // emptied) when memory fails.
    RDname &operator=(RDname &other);

    AttributeValue *addAttribute(const ASNobjectId &type, ASNobject &value);
    AttributeValue *getAt(int index);
    // The first value of `type`, after `after` when given (null when `after`
    // is not in this RDN).
    AttributeValue *findAttribute(const ASNobjectId &type, AttributeValue *after = nullptr);
    // The same values in any order.
    bool operator==(RDname &other);
    // Normalizes every value and puts the values in DER order.
    bool normalize();
    // Puts the values in DER order, leaving each value as it is.
    bool canonicalize();
    bool parseText(const char *text, int length, bool preferUtf8, int flags);
};

class DistinguishedName : public ASNsequenceList<RDname> {
public:
    // With a text: parsed with flags options << 29 (bit 31 with `reverse`);
    // std::invalid_argument when it does not parse.
    explicit DistinguishedName(std::uint8_t t = 0x30, const char *dnText = nullptr, int length = -1,
                               std::uint8_t options = 1, bool reverse = false);

    DistinguishedName &operator=(DistinguishedName &other);

    bool parseText(const char *text, int length, int flags);
    int toText(char *buffer, int size, bool terminate, int flags);
    std::string toString(int flags);
    void updateText() override;

    bool addAttribute(const ASNobjectId &type, ASNobject &value);
    AttributeValue *findAttribute(int id, AttributeValue *after = nullptr);
    AttributeValue *findAttribute(const ASNobjectId &type, AttributeValue *after = nullptr);
    AttributeValue *getAttribute(int index);
    int getAttributeCount();
    void reverse();
    bool normalize();
    // Puts the values of every RDN in DER order; false when one cannot be encoded.
    bool canonicalize();
    bool operator==(DistinguishedName &other);

    // The text form of updateText (RFC 4514).
    static constexpr int RFC4514_TEXT = static_cast<int>(0x9C500C75u);
};
