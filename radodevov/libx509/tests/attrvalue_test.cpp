/*
 * Checks the attribute type table and the conversion of AttributeValue to and from text, DER and a
 * normalized form. The larger tests run tables of literal inputs and compare whole encodings in
 * hex, so that the chosen tags and lengths are covered as well as the content. Parsed texts are
 * encoded by der() and compared with what attributeDer() assembles by hand, while valueText() goes
 * the other way, from a hex element to text. The tests share no state.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "libasn/asnu8str.h"
#include "libx509/attrtypes.h"
#include "libx509/attrvalue.h"
#include "testsupport/hex.h"

using orvalis::test::Bytes;
using orvalis::test::fromHex;
using orvalis::test::toHex;

namespace {

std::string der(ASNobject &object) {
    std::vector<std::uint8_t> out;
    EXPECT_GT(object.encode(out), 0);
    return toHex(out.data(), out.size());
}

// The read must take the whole element, so a table entry with a wrong length is reported here,
// apart from any difference in the text itself.
std::string valueText(const std::string &elementHex, int flags) {
    const Bytes element = fromHex(elementHex);
    ASNany value(TAG_ANY);
    EXPECT_EQ(value.readFrom(element.data(), static_cast<int>(element.size()), 0), static_cast<int>(element.size()));
    std::string text;
    EXPECT_TRUE(AttributeValue::valueToString(value, text, flags));
    return text;
}

TEST(AttributeTypeTable, NamesInEveryStyleAndTheirFallbacks) {
    const ASNobjectId cn("2.5.4.3");
    const ASNobjectId postal("2.5.4.16");
    const ASNobjectId unknown("1.2.3.4");
    EXPECT_STREQ(attributeTypeName(cn, 0), "CN");
    EXPECT_STREQ(attributeTypeName(cn, 1), "commonName");
    EXPECT_STREQ(attributeTypeName(cn, 2), "Nazwa powszechna");
    EXPECT_STREQ(attributeTypeName(cn, 8), "2.5.4.3");
    EXPECT_STREQ(attributeTypeName(postal, 0), "postalAddress");  // no short name: the long one
    // Style 0 falls back to the long name, but style 5 has no such fallback and yields a null
    // pointer, so callers must test the result.
    EXPECT_EQ(attributeTypeName(postal, 5), nullptr);
    EXPECT_STREQ(attributeTypeName(ASNobjectId("0.9.2342.19200300.100.1.3"), 3), "mail");
    EXPECT_STREQ(attributeTypeName(ASNobjectId("2.5.4.45"), 3), "x500UniqueIdentifier");
    EXPECT_STREQ(attributeTypeName(ASNobjectId("1.2.840.113549.1.9.8"), 7), "Unstructured Addresss");
    EXPECT_EQ(attributeTypeName(unknown, 0), nullptr);
    EXPECT_EQ(attributeTypeName(cn, 11), nullptr);
    EXPECT_TRUE(attributeTypeOid(24) == ASNobjectId("2.5.4.97"));
    EXPECT_EQ(attributeTypeOid(25).getLength(), 0);
    EXPECT_EQ(attributeTypeOid(-1).getLength(), 0);
}

TEST(AttributeTypeTable, LookupByName) {
    struct Case {
        const char *name;
        int style;
        int id;  // -1: not found
    };
    const Case cases[] = {
        {"cn", -1, 5},         {"COMMONNAME", -1, 5},   {"e-mail", -1, 8},     {"email", -1, 8},
        {"serial", -1, 12},    {"kraj", -1, 0},         {"Województwo", -1, 2}, {"2.5.4.10", -1, 3},
        {"2.5.4.10", 8, 3},    {"O", 8, -1},            {"E", 5, -1},          {"DC", 5, 16},
        {"Phone", 7, 14},      {"c", 0, 0},             {"CN ", -1, -1},       {"1.2.3", -1, -1},
        {"rfc822Mailbox", 9, 22}, {"mail", 10, 22},     {"CN", 11, -1},        {"organization identifier", 6, 24},
    };
    for (const Case &c : cases) {
        const AttributeTypeInfo *row = findAttributeTypeByName(c.name, -1, c.style);
        EXPECT_EQ(row ? row->id : -1, c.id) << c.name << " style " << c.style;
    }
    EXPECT_EQ(findAttributeTypeByName("CNx", 2, -1)->id, 5);  // the length given counts
    EXPECT_EQ(findAttributeTypeByOidText("2.5.4.3 junk", 7)->id, 5);
    EXPECT_EQ(findAttributeTypeByOidText("2..5", -1), nullptr);
}

TEST(AttributeTypeTable, TextClasses) {
    // '@' and '*' lie outside the PrintableString alphabet, and the empty text passes. ASCII
    // reaches up to 0x7f inclusive.
    EXPECT_TRUE(isPrintableText("Aa0 '()+,-./:=?", -1));
    EXPECT_FALSE(isPrintableText("a@b", -1));
    EXPECT_FALSE(isPrintableText("a*b", -1));
    EXPECT_TRUE(isPrintableText("", 0));
    EXPECT_TRUE(isAsciiText("a@b\x7f", -1));
    EXPECT_FALSE(isAsciiText("\xc3\xb3", -1));
}

struct ParseCase {
    const char *text;
    bool preferUtf8;
    // The low four bits select the name style accepted before '='; with 15 both names and dotted
    // numbers match. The higher bits control how the value is read.
    int flags;
    const char *oid;    // content octets of the type; nullptr: the parse fails
    const char *value;  // the value element
};

// DER of an AttributeTypeAndValue from the hex of its parts.
std::string attributeDer(const std::string &oid, const std::string &value) {
    auto tlv = [](const char *tag, const std::string &content) {
        // Two hex digits make one octet: "550403" has n = 3 and gets the length "03". From 128 on
        // the long form "81" plus one octet is written, which is enough up to 255.
        const std::size_t n = content.size() / 2;
        char length[8];
        std::snprintf(length, sizeof length, n < 128 ? "%02zx" : "81%02zx", n);
        return tag + std::string(length) + content;
    };
    return tlv("30", tlv("06", oid) + value);
}

TEST(AttributeValueParse, TableOfTexts) {
    // Without preferUtf8 the narrowest type wins: "Jan" becomes tag 13, and 0c is used once a
    // character does not fit. Some attributes fix the type, so "C" with a non-ASCII letter fails.
    // Outer blanks are trimmed, but escaped ones stay under 0x10. With 0x1000 hex digits give the
    // content; adding 0x400 makes them a whole element that must end exactly with the text. 0x2000
    // admits blanks between octets and 0x4000 drops the '#'. 0x400000 splits a postalAddress at
    // '$', each part choosing its own type; 0x2000000 extends that to CN.
    const ParseCase cases[] = {
        {"CN=Jan", false, 15, "550403", "13034a616e"},
        {"CN=Jan", true, 15, "550403", "0c034a616e"},
        {" cn =  Jan Kowalski  ", false, 15, "550403", "130c4a616e204b6f77616c736b69"},
        {"CN", false, 15, nullptr, nullptr},
        {"OID.2.5.4.3=a", false, 15, nullptr, nullptr},
        {"oid: 2.5.4.3=a", false, 15, "550403", "130161"},
        {"2.5.4.3=a", false, 15, "550403", "130161"},
        {"1.2.3.4=a", false, 15, "2a0304", "130161"},
        {"E=a@b", false, 15, "2a864886f70d010901", "1603614062"},
        {"email=a@b", false, 15, "2a864886f70d010901", "1603614062"},
        {"E=\xc3\xb3", false, 15, nullptr, nullptr},
        {"C=Polska", false, 15, "550406", "1306506f6c736b61"},
        {"C=\xc5\xbb", false, 15, nullptr, nullptr},
        {"C=", false, 15, nullptr, nullptr},
        {"serialNumber=", false, 15, nullptr, nullptr},
        {"ISDNPhone=12 34", false, 15, "550419", "12053132203334"},
        {"ISDNPhone=12a", false, 15, nullptr, nullptr},
        {"CN=", false, 15, nullptr, nullptr},
        {"CN=\xff", false, 15, nullptr, nullptr},
        {"CN=Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87", false, 15, "550403", "0c0a5a61c5bcc3b3c582c487"},
        {"uniqueIdentifier=ab", false, 15, "55042d", "03026162"},
        {"unstructuredName=a@b", false, 15, "2a864886f70d010902", "1603614062"},
        {"unstructuredName=ab", false, 15, "2a864886f70d010902", "13026162"},
        {"CN=\\ a\\ ", false, 0x10 | 15, "550403", "1303206120"},
        {"CN=\\C3\\b3", false, 0x60 | 15, "550403", "0c02c3b3"},
        {"CN=\\xC3\\xb3", false, 0x80 | 15, "550403", "0c02c3b3"},
        {"CN=\\C3\\b3", false, 15, "550403", "0c065c43335c6233"},
        {"CN=a\\,b", false, 0x10 | 15, "550403", "1303612c62"},
        {"CN=\"a,b\"", false, 0x100 | 15, "550403", "1303612c62"},
        {"CN=a,b", false, 0x100 | 15, nullptr, nullptr},
        {"CN=#0C03616263", false, 0x1400 | 15, "550403", "0c03616263"},
        {"CN=#0C0361626301", false, 0x1400 | 15, nullptr, nullptr},
        {"CN=#0C0361626301", false, 0x1000 | 15, "550403", "0c060c0361626301"},
        {"CN=#0C 03 61 62 63", false, 0x3400 | 15, "550403", "0c03616263"},
        {"CN=#0C 03 61 62 63", false, 0x1400 | 15, nullptr, nullptr},
        {"CN=#0C036162", false, 0x1400 | 15, nullptr, nullptr},
        {"CN=#0G", false, 0x1400 | 15, nullptr, nullptr},
        {"CN=0C03616263", false, 0x5400 | 15, "550403", "0c03616263"},
        {"CN=0C03616263", false, 0x1400 | 15, "550403", "130a30433033363136323633"},
        {"CN=Jan", false, 5, "550403", "13034a616e"},
        {"commonName=Jan", false, 5, nullptr, nullptr},
        {"commonName=Jan", false, 1, "550403", "13034a616e"},
        {"2,5,4,3=Jan", false, 15, "550403", "13034a616e"},
        {"2,5,4,3=Jan", false, 5, nullptr, nullptr},
        {"postalAddress=ul. Polna 1$00-950 Warszawa", false, 0x400000 | 15, "550410", "301e130b756c2e20506f6c6e612031130f30302d39353020576172737a617761"},
        {"postalAddress=a$\xc5\xbc", false, 0x400000 | 15, "550410", "30071301610c02c5bc"},
        {"postalAddress=a$", false, 0x400000 | 15, nullptr, nullptr},
        {"postalAddress=ab", false, 0x400000 | 15, "550410", "13026162"},
        {"postalAddress=ab", false, 15, "550410", "30026162"},
        {"CN=a$b", false, 0x400000 | 15, "550403", "0c03612462"},
        {"CN=a$b", false, 0x2400000 | 15, "550403", "3006130161130162"},
    };
    for (const ParseCase &c : cases) {
        AttributeValue value;
        const bool ok = value.parseText(c.text, -1, c.preferUtf8, c.flags);
        EXPECT_EQ(ok, c.oid != nullptr) << c.text << " flags " << std::hex << c.flags;
        // A null oid must not reach attributeDer(), whose std::string parameters cannot be built
        // from a null pointer. An unexpected success has already been reported by the check above.
        if (ok && c.oid) {
            EXPECT_EQ(der(value), attributeDer(c.oid, c.value)) << c.text;
        }
    }
}

TEST(AttributeValueText, EscapesQuotesAndHex) {
    struct Case {
        const char *element;
        int flags;
        // Some literals are split after an escape such as \x01 because a hex escape takes in all
        // hex digits that follow, and 'a' or 'b' would become part of it.
        const char *text;
    };
    // 0x10 escapes with a backslash, and adding 0x100 quotes instead. 0x40 and 0x80 select the two
    // hex escape forms, but together they leave c3 b3 unchanged. 0x800 shows types that are not
    // character strings in hex; for a BIT STRING the leading unused-bits octet is then left out,
    // so 0302 00ff gives "#FF". BMPString units are recoded to UTF-8: 017a becomes c5 ba. Content
    // that cannot be decoded falls back to hex.
    const Case cases[] = {
        {"13022061", 0x10, "\\ a"},                          // leading space escaped
        {"13022061", 0x110, "\" a\""},                       // ...or quoted
        {"1303612c62", 0x10, "a\\,b"},
        {"1303612c62", 0x110, "\"a,b\""},
        {"1303232361", 0x10, "\\##a"},                       // '#' only at the start
        {"0c026120", 0x10, "a\\ "},
        {"0c0261c3", 0, "a\xc3"},
        {"0c02c3b3", 0x40, "\\C3\\B3"},
        {"0c02c3b3", 0x80, "\\xC3\\xB3"},
        {"0c02c3b3", 0xC0, "\xc3\xb3"},
        {"0c020a7f", 0x20, "\\0A\\7F"},
        {"0c020a7f", 0x80, "\\x0A\\x7F"},
        {"0c0561200a0962", 0x8000, "a b"},
        {"0c03616263", 0x1000, "#616263"},
        {"0c03616263", 0x1400, "#0C03616263"},
        {"0c03616263", 0x3400, "#0C 03 61 62 63"},
        {"0c03616263", 0x5400, "0C03616263"},
        {"0403616263", 0, "abc"},
        {"0403616263", 0x800, "#616263"},
        {"2c0a04026162040163040164", 0, "abcd"},              // constructed UTF8String joined
        {"1e04017a0105", 0, "\xc5\xba\xc4\x85"},              // BMPString
        {"1e03017a01", 0, "#017A01"},                           // odd BMPString: hexadecimal
        {"1c080000017a0001f600", 0, "\xc5\xba\xf0\x9f\x98\x80"},
        {"1c03000001", 0x400, "#1C03000001"},
        {"030200ff", 0x800, "#FF"},
        {"030200ff", 0xC00, "#030200FF"},
        {"0303006162", 0, "ab"},
        {"0500", 0x800, "#"},
        {"020105", 0, "\x05"},
        {"020105", 0x800, "#05"},
        {"a003020105", 0, "#A003020105"},
        {"300613016113016" "2", 0, "0\x06\x13\x01" "a\x13\x01" "b"},
        {"3006130161130162", 0x800, "#3006130161130162"},
        {"3006130161130162", 0x840000, "a, b"},
        {"3006130161130162", 0x1040000, "a,\nb"},
        {"3006130161130162", 0x1FC0000, "#130161130162"},
        {"3006130161130162", 0x140000, "ab"},
        {"30021301", 0x40000, "#1301"},                        // not a list of elements
    };
    for (const Case &c : cases) EXPECT_EQ(valueText(c.element, c.flags), c.text) << c.element << " " << std::hex << c.flags;
}

TEST(AttributeValueText, BufferProtocol) {
    AttributeValue value;
    ASSERT_TRUE(value.parseText("CN=abc", -1, false, 15));
    char buffer[16];
    // A null buffer only asks for the length, which excludes the zero octet. Three octets are too
    // few for "abc" with its zero, so the next call returns the length negated; without the zero
    // they suffice.
    EXPECT_EQ(AttributeValue::valueToText(value.value, nullptr, 0, true, 0), 3);
    EXPECT_EQ(AttributeValue::valueToText(value.value, buffer, 3, true, 0), -3);
    EXPECT_EQ(AttributeValue::valueToText(value.value, buffer, 3, false, 0), 3);
    std::memset(buffer, 'x', sizeof buffer);
    // Hexadecimal "#616263" (7 octets) into exactly 8 with the zero octet.
    EXPECT_EQ(AttributeValue::valueToText(value.value, buffer, 8, true, 0x1000), 7);
    EXPECT_STREQ(buffer, "#616263");

    const std::string longText(300, 'q');
    ASSERT_TRUE(value.parseText(("CN=" + longText).c_str(), -1, false, 15));
    char *text = value.valueText(0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text, longText);
    delete[] text;
}

TEST(AttributeValue, EqualityNormalizeAndRead) {
    AttributeValue printable;
    AttributeValue utf8;
    ASSERT_TRUE(printable.parseText("CN=abc", -1, false, 15));
    ASSERT_TRUE(utf8.parseText("CN=abc", -1, true, 15));
    // Equality compares the encoded type too: the same text under tags 13 and 0c differs until
    // normalize() has changed the first to UTF8String.
    EXPECT_FALSE(printable == utf8);
    EXPECT_TRUE(printable.normalize());
    EXPECT_TRUE(printable == utf8);

    struct Case {
        const char *value;
        const char *normalized;  // nullptr: normalize fails
    };
    // Character strings are recoded to UTF8String, but a NumericString keeps its tag, and a
    // BMPString of empty or odd content is left alone. In 0303046160 the last octet, 60, ends in
    // five zero bits, so the unused count rises from 4 to 5. An unused count of ff is an error.
    // Members of a SEQUENCE are normalized one by one, and a broken member fails the whole value.
    const Case cases[] = {
        {"1603616263", "0c03616263"},   {"1a03616263", "0c03616263"},    {"1e0400610062", "0c026162"},
        {"1c080000006100000062", "0c026162"}, {"1e03006100", "1e03006100"}, {"1e00", "1e00"},
        {"1203313233", "1203313233"},   {"0303046160", "0303056160"}, {"0301ff", nullptr},
        {"300613016113016" "2", "30060c01610c0162"}, {"30021301", nullptr}, {"810161", "810161"},
        {"140261ea", "0c0361c499"},
    };
    for (const Case &c : cases) {
        AttributeValue item;
        const Bytes element = fromHex(c.value);
        ASSERT_EQ(item.value.readFrom(element.data(), static_cast<int>(element.size()), 0),
                  static_cast<int>(element.size()));
        const bool ok = item.normalize();
        EXPECT_EQ(ok, c.normalized != nullptr) << c.value;
        if (ok) {
            std::vector<std::uint8_t> out;
            item.value.encode(out);
            EXPECT_EQ(toHex(out.data(), out.size()), c.normalized) << c.value;
        }
    }

    // Reading: exactly one value after the type.
    const Bytes good = fromHex("300a06035504031303" "4a616e");
    const Bytes twoValues = fromHex("300d06035504031303" "4a616e" "130161");
    // The outer length says 9, but type and value take 5 octets each, so the value runs past the
    // end. Either 0 or a negative result counts as refusal.
    const Bytes shortLength = fromHex("300906035504031303" "4a616e");
    AttributeValue read;
    EXPECT_EQ(read.readFrom(good.data(), static_cast<int>(good.size()), 0), 12);
    EXPECT_EQ(der(read), toHex(good));
    EXPECT_EQ(read.readFrom(twoValues.data(), static_cast<int>(twoValues.size()), 0), 0);
    EXPECT_LE(read.readFrom(shortLength.data(), static_cast<int>(shortLength.size()), 0), 0);

    AttributeValue copy;
    copy = utf8;
    EXPECT_TRUE(copy == utf8);
    ASNUtf8String s;
    s.setString("x");
    copy.set(ASNobjectId("2.5.4.10"), s);
    EXPECT_EQ(der(copy), "3008060355040a0c0178");
}

}  // namespace
