// Attribute lines of distinguished names.

#include <gtest/gtest.h>

#include <QString>
#include <QTreeWidgetItem>

#include <string>
#include <vector>

#include "libx509/dn.h"
#include "src/qtgui/dnqtreewidgetitem.h"
#include "testsupport/hex.h"

namespace {

// Returns the hex text of one DER element: tag, length, content. Two hex digits make one byte, so
// the length is half the text size: tlv("0C", "4A616E") gives "0C034A616E". The single length byte
// is DER's short form, so content must stay within 127 bytes.
std::string tlv(const std::string &tag, const std::string &content)
{
    char length[3];
    std::snprintf(length, sizeof length, "%02X", static_cast<unsigned>(content.size() / 2));
    return tag + length + content;
}

// Only the OID is wrapped here; `value` must already be a complete element with its own tag and
// length.
std::string attribute(const std::string &oid, const std::string &value) { return tlv("30", tlv("06", oid) + value); }

const std::string cn = "550403", serialNumber = "550405", country = "550406";

struct Name {
    explicit Name(const std::string &hex)
    {
        // A constructor cannot use the ASSERT macros, which return a value-less `return`, so a
        // name that fails to decode is reported with its hex and the test goes on.
        const std::vector<std::uint8_t> der = orvalis::test::fromHex(hex);
        EXPECT_GT(dn.readFrom(der.data(), static_cast<int>(der.size()), 0), 0) << hex;
    }
    DistinguishedName dn;
};

TEST(DnItem, LinesInEncodedOrderWithCodes)
{
    // A multi-valued RDN (common name + serial number), a private type, a
    // postal address that is no SEQUENCE, then the country.
    const Name name(tlv("30", tlv("31", attribute(cn, tlv("0C", "4A616E")) + attribute(serialNumber, tlv("13", "313233"))) +
                                  tlv("31", attribute("2A0304", tlv("0C", "78"))) +
                                  tlv("31", attribute("550410", tlv("0C", "78"))) +
                                  tlv("31", attribute(country, tlv("13", "504C")))));
    DnQTreeWidgetItem item(&name.dn);
    EXPECT_EQ(item.type(), QTreeWidgetItem::UserType + 5);
    const struct {
        const char *text;
        int code;
    } expected[] = {{"Nazwa powszechna: Jan", 'n'}, {"Numer seryjny: 123", 'r'}, {": x", 0}, {"Kraj: PL", 'c'}};
    // Five attributes are encoded but four lines are expected: the postal address that is no
    // SEQUENCE yields none, while the private type keeps its value behind an empty label and code
    // 0.
    ASSERT_EQ(item.childCount(), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(item.child(i)->text(0), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(item.child(i)->data(0, Qt::UserRole).toInt(), expected[i].code);
        EXPECT_EQ(item.child(i)->type(), 0);
    }
    QString lines;
    DnQTreeWidgetItem::attributeLines(&name.dn, lines);
    EXPECT_EQ(lines, QString::fromUtf8("\tNazwa powszechna: Jan\n\tNumer seryjny: 123\n\t: x\n\tKraj: PL\n"));

    QTreeWidgetItem plain;
    DnQTreeWidgetItem::fillItem(&name.dn, &plain);
    EXPECT_EQ(plain.childCount(), 4);
}

TEST(DnItem, EmptyOrMissingNameGivesNothing)
{
    // A SEQUENCE of length zero: a valid name with no attributes.
    const Name empty("3000");
    DnQTreeWidgetItem item(&empty.dn);
    EXPECT_EQ(item.childCount(), 0);
    QString lines;
    DnQTreeWidgetItem::attributeLines(&empty.dn, lines);
    // Both calls share one string, so text added by either would show below.
    DnQTreeWidgetItem::attributeLines(nullptr, lines);
    EXPECT_TRUE(lines.isEmpty());
    DnQTreeWidgetItem none(nullptr);
    EXPECT_EQ(none.childCount(), 0);
}

}  // namespace
