/*
 * Checks how X.509 general names, field polynomials, UTF-8 octets and object identifiers become
 * display text. The general name rows are parsed from encoded octets and then described as a
 * Polish caption and a value, while the other functions are called straight on literal input.
 * Output strings hold earlier text before several calls, which shows whether a call replaces,
 * clears or keeps them. The identifier tests count on a process in which no descriptions have been
 * loaded.
 */
#include "src/TokenDesk/generalnames.h"

#include "libasn/asnobjid.h"
#include "libx509/gennames.h"
#include "src/TokenDesk/oidnames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each value is cut to its low eight bits, so character literals and octets can share one list.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> values)
{
    std::vector<std::uint8_t> out;
    for (int v : values)
        out.push_back(static_cast<std::uint8_t>(v));
    return out;
}

struct NameCase {
    const char *what;
    std::vector<std::uint8_t> der;
    const char *caption;
    const char *text;
};

// A directory name is shown last component first: O is encoded before CN, yet the text is "CN=Bc,
// O=A". When an EDI name carries both an assigner and a party, the assigner is the one shown.
TEST(GeneralNames, Describe)
{
    const NameCase cases[] = {
        {"ipv4", Bytes({0x87, 0x04, 0xC0, 0xA8, 0x01, 0x02}), "Adres IP", "192.168.1.2"},
        {"ipv6", Bytes({0x87, 0x10, 0x20, 0x01, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}), "Adres IP",
         "20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01"},
        {"guid",
         Bytes({0xA0, 0x1F, 0x06, 0x09, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x19, 0x01, 0xA0, 0x12, 0x04, 0x10,
                0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF}),
         "Microsoft Domain Controler GUID", "33221100-5544-7766-8899-aabbccddeeff"},
        {"short guid",
         Bytes({0xA0, 0x11, 0x06, 0x09, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x19, 0x01, 0xA0, 0x04, 0x04, 0x02,
                0x00, 0x11}),
         "Microsoft Domain Controler GUID", "00 11"},
        {"other", Bytes({0xA0, 0x0B, 0x06, 0x03, 0x2A, 0x03, 0x04, 0xA0, 0x04, 0x04, 0x02, 0xAB, 0xCD}), "Inna nazwa",
         "1.2.3.4 - AB CD"},
        {"principal",
         Bytes({0xA0, 0x1A, 0x06, 0x0A, 0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x14, 0x02, 0x03, 0xA0, 0x0C, 0x0C,
                0x0A, 0xC5, 0x82, 0x61, 0xE6, 0x97, 0xA5, 0x40, 0x78, 0x2E, 0x70}),
         "Microsoft Principal Name", "ła?@x.p"},
        {"mail", Bytes({0x81, 0x08, 'j', 'a', 'n', '@', 'x', '.', 'p', 'l'}), "Adres poczty elektronicznej (e-mail)",
         "jan@x.pl"},
        {"dns", Bytes({0x82, 0x05, 'x', '.', 'c', 'o', 'm'}), "Nazwa domeny internetowej DNS", "x.com"},
        {"uri", Bytes({0x86, 0x0A, 'h', 't', 't', 'p', ':', '/', '/', 'x', '/', 'a'}), "Identyfikator URI",
         "http://x/a"},
        {"registered", Bytes({0x88, 0x03, 0x2A, 0x03, 0x04}), "Zarejestrowany identyfikator", "1.2.3.4"},
        {"directory",
         Bytes({0xA4, 0x1B, 0x30, 0x19, 0x31, 0x0A, 0x30, 0x08, 0x06, 0x03, 0x55, 0x04, 0x0A, 0x0C, 0x01, 'A', 0x31,
                0x0B, 0x30, 0x09, 0x06, 0x03, 0x55, 0x04, 0x03, 0x0C, 0x02, 'B', 'c'}),
         "Identyfikator wyróżniający", "CN=Bc, O=A"},
        {"edi party", Bytes({0xA5, 0x07, 0xA1, 0x05, 0x0C, 0x03, 'E', 'D', 'I'}), "Nazwa EDI", "EDI"},
        {"edi assigner",
         Bytes({0xA5, 0x0E, 0xA0, 0x05, 0x0C, 0x03, 'A', 'S', 'S', 0xA1, 0x05, 0x0C, 0x03, 'E', 'D', 'I'}),
         "Nazwa EDI", "ASS"},
    };
    for (const NameCase &c : cases) {
        GeneralName name;
        ASSERT_GT(name.readFrom(c.der.data(), static_cast<int>(c.der.size()), 0), 0) << c.what;
        // Old text in both strings exposes a description that appends or leaves one of them
        // untouched.
        CString caption = QString::fromUtf8("stale");
        CString text = QString::fromUtf8("stale");
        DescribeGeneralName(&name, caption, text);
        EXPECT_EQ(caption.toStdString(), c.caption) << c.what;
        EXPECT_EQ(text.toStdString(), c.text) << c.what;
    }
    CString caption = QString::fromUtf8("x");
    CString text = QString::fromUtf8("y");
    // A null name is allowed and must clear both strings.
    DescribeGeneralName(nullptr, caption, text);
    EXPECT_TRUE(caption.isEmpty());
    EXPECT_TRUE(text.isEmpty());
}

TEST(GeneralNames, FieldPolynomials)
{
    CString text;
    // The polynomial is x^163 + x^7 + x^6 + x^3 + 1. Its 164 bits need 21 octets, each two digits
    // with a space between. Bit 163 is bit 3 of the top octet, 08, and bits 7, 6, 3 and 0 add up
    // to C9.
    ASSERT_TRUE(GetFieldPolynomialText(text, 163, 7, 6, 3));
    const std::string hex = text.toStdString();
    EXPECT_EQ(hex.size(), 21u * 3 - 1);
    EXPECT_EQ(hex.substr(0, 2), "08");
    EXPECT_EQ(hex.substr(hex.size() - 2), "C9");

    // Zero for the last two exponents means a trinomial. Bit 74 is 9 * 8 + 2, so 04 stands in the
    // tenth octet from the end.
    ASSERT_TRUE(GetFieldPolynomialText(text, 233, 74, 0, 0));
    EXPECT_EQ(text.toStdString(), "02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04 00 00 00 00 00 00 00 "
                                  "00 01");
    ASSERT_TRUE(GetFieldPolynomialText(text, 8, 1, 0, 0));
    EXPECT_EQ(text.toStdString(), "01 03");

    // Refused input leaves the text alone: a degree over 8191, or a middle exponent that is not
    // below the degree.
    text = QString::fromUtf8("kept");
    EXPECT_FALSE(GetFieldPolynomialText(text, 8192, 1, 0, 0));
    EXPECT_FALSE(GetFieldPolynomialText(text, 163, 163, 6, 3));
    EXPECT_FALSE(GetFieldPolynomialText(text, 163, 7, 6, 200));
    EXPECT_EQ(text, QString::fromUtf8("kept"));
    EXPECT_TRUE(GetFieldPolynomialText(text, 8191, 1, 0, 0));
}

TEST(GeneralNames, Utf8Text)
{
    EXPECT_EQ(Utf8ToText("\xC5\x82", 2), QString::fromUtf8("ł"));
    // A lead octet without its continuation gives an empty text, not a replacement character.
    EXPECT_TRUE(Utf8ToText("\xC5", 1).isEmpty());
    EXPECT_TRUE(Utf8ToText(nullptr, 0).isEmpty());
}

TEST(OidNames, CutNumbers)
{
    // Only a closing group of numbers goes, along with the spaces before it. It must look like an
    // identifier: 4 cannot be a first arc, so "(4 1 2)" stays.
    const std::pair<const char *, const char *> cases[] = {
        {"sha256WithRSAEncryption (1 2 840 113549 1 1 11)", "sha256WithRSAEncryption"},
        {"name   (2 5 29 15)", "name"},
        {"name (Polish) (1 3 6)", "name (Polish)"},
        {"name (Polish)", "name (Polish)"},
        {"name (4 1 2)", "name (4 1 2)"},
        {"name (1 2) tail", "name (1 2) tail"},
        {"(0 9)", ""},
        {"", ""},
    };
    for (const auto &[text, cut] : cases)
        EXPECT_EQ(CutOidNumbers(QString::fromUtf8(text)).toStdString(), cut) << text;
}

TEST(OidNames, DescriptionsAndDottedText)
{
    const ASNobjectId oid("1.3.6.1.5.5.7.3.1");
    EXPECT_EQ(GetOidDottedText(oid).toStdString(), "1.3.6.1.5.5.7.3.1");
    // No OID configuration and no system information: nothing describes it.
    EXPECT_EQ(GetOidDescriptionList().GetCount(), 0u);
    EXPECT_TRUE(GetOidDescription(oid, true).isEmpty());
    EXPECT_TRUE(GetOidDescription(oid, false).isEmpty());
    EXPECT_TRUE(GetOidSystemName(oid, 0).isEmpty());

    // A local list, separate from the shared one above, so the entry added here cannot affect
    // other tests.
    OidDescriptionList list;
    EXPECT_EQ(list.Find(oid.getContents(), static_cast<std::size_t>(oid.getLength())), nullptr);
    list.Add(oid.getContents(), static_cast<std::size_t>(oid.getLength()),
             QString::fromUtf8("serverAuth (1 3 6 1 5 5 7 3 1)"));
    const OidDescription *entry = list.Find(oid.getContents(), static_cast<std::size_t>(oid.getLength()));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(CutOidNumbers(entry->description).toStdString(), "serverAuth");
    // A prefix of the octets is another identifier.
    EXPECT_EQ(list.Find(oid.getContents(), static_cast<std::size_t>(oid.getLength() - 1)), nullptr);
    // A null key finds nothing even when the length given with it is not zero.
    EXPECT_EQ(list.Find(nullptr, 3), nullptr);
}

}  // namespace
