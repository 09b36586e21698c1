/*
 * Checks the class attributes of a PKCS#15 data object, first alone and then inside the full
 * record type ASNPkcs15Object. The rule that runs through the tests is that a name or an OID must
 * be present unless bAllowEmptyContents is set, both when reading and when writing. That switch
 * belongs to the object and not to the encoding, so it has to be set before readHex or encodeHex
 * is called. Inputs are built from hex pieces with tlv, and accepted ones must be written back
 * unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "libasn/asnbool.h"
#include "libpkcs15/asnpkcs15commondataobjectattributes.h"
#include "libpkcs15/asnpkcs15dataobjectattributes.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/tests/pkcs15_key_test_util.h"
#include "libutils/src/vidid.h"

using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

using DataObject = ASNPkcs15Object<ASNPkcs15CommonDataObjectAttributes, ASNnull, ASNPkcs15DataObjectAttributes>;

const std::string kName = tlv("0c", "617070");  // "app"
const std::string kOid = "06062a0304050607";
const std::string kId = "040101";

// An identifier does not count as contents: alone it is refused just like an empty SEQUENCE,
// unless the switch allows it. The order is name, OID, identifier. An identifier in constructed
// form, tag 24, is accepted and keeps that form when written.
TEST(Pkcs15CommonDataObjectAttributes, FieldsAndEmptyContents) {
    struct {
        const char *name;
        std::string contents;
        bool allowEmpty;
        int result;
        const char *present;  // n o i
    } cases[] = {
        {"name, OID and identifier", kName + kOid + kId, false, 1, "noi"},
        {"OID only", kOid, false, 1, "o"},
        {"identifier only, empty allowed", kId, true, 1, "i"},
        {"identifier only", kId, false, 0, ""},
        {"empty, empty allowed", "", true, 1, ""},
        {"empty", "", false, 0, ""},
        {"constructed identifier", kName + tlv("24", kId), false, 1, "ni"},
        {"name after the OID", kOid + kName, false, 0, ""},
        {"OID after the identifier", kName + kId + kOid, false, 0, ""},
        {"other tag", kName + "0500", false, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15CommonDataObjectAttributes a;
        a.bAllowEmptyContents = c.allowEmpty;
        const int r = readHex(a, tlv("30", c.contents));
        if (c.result != 1) {
            // The 0 in the table stands for any refusal here, since a negative result passes as
            // well.
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        std::string present;
        if (a.wasApplicationName) present += 'n';
        if (a.wasApplicationOID) present += 'o';
        if (a.wasIdentifier) present += 'i';
        EXPECT_EQ(present, c.present);
        EXPECT_EQ(encodeHex(a), tlv("30", c.contents));
    }
}

TEST(Pkcs15CommonDataObjectAttributes, WithoutNameOrOidNotWrittenUnlessAllowed) {
    ASNPkcs15CommonDataObjectAttributes a;
    a.bAllowEmptyContents = true;
    ASSERT_GT(readHex(a, tlv("30", kId)), 0);
    // clear drops the identifier that was read but not the switch, which the next line confirms.
    // Turning the switch off afterwards leaves an object the writer must reject.
    a.clear();
    EXPECT_TRUE(a.bAllowEmptyContents);
    a.bAllowEmptyContents = false;
    try {
        encodeHex(a);
        // Reached only if encodeHex returns normally; the expected path leaves the try block
        // through the exception.
        FAIL() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion bAllowEmptyContents || wasApplicationName || "
                                             "wasApplicationOID failed in asnpkcs15commondataobjectattributes"),
                  std::string::npos)
            << e.what();
    }
}

// A record is the common attributes, the class attributes, an optional [0] and then [1] around the
// value. The first tag inside [1] picks the alternative: 30 gives index 0, a0 index 1 and a1 index
// 2, while 82 ends the read with -4. The octets ffff under a0 are no valid element, yet they are
// read and written back, so that content is not parsed.
TEST(Pkcs15DataObject, Records) {
    const std::string common = tlv("30", tlv("0c", "6c6162656c"));
    const std::string classAttributes = tlv("30", kName + kOid);
    struct {
        const char *name;
        std::string contents;
        int result;  // 1 read, else the read result
        int chosen;
    } cases[] = {
        {"value by path", common + classAttributes + tlv("a1", tlv("30", "04043f005015")), 1, 0},
        {"value in place", common + classAttributes + tlv("a1", tlv("a0", "0c03616263")), 1, 1},
        {"value in place with any contents", common + classAttributes + tlv("a1", tlv("a0", "ffff")), 1, 1},
        {"protected path", common + classAttributes + tlv("a1", tlv("a1", "04043f005015")), 1, 2},
        {"protected value", common + classAttributes + tlv("a1", "8200"), -4, -1},
        {"with [0] NULL", common + classAttributes + tlv("a0", "0500") + tlv("a1", tlv("30", "04023f00")), 1, 0},
        {"no name or OID", common + tlv("30", kId) + tlv("a1", tlv("30", "04023f00")), 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        DataObject record;
        const int r = readHex(record, tlv("30", c.contents));
        if (c.result != 1) {
            // Unlike in the class attributes test, the exact code matters: -4 for the unsupported
            // alternative, 0 for the missing name and OID.
            EXPECT_EQ(r > 0 ? 1 : r, c.result);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(record.typeAttributes.chosenIndex(), c.chosen);
        EXPECT_EQ(encodeHex(record), tlv("30", c.contents));
    }

    // The data object list lets an entry go without name or OID.
    DataObject record;
    // Must come before the read. The same identifier-only class attributes are refused with 0 in
    // the last row of the table, where the switch keeps its default.
    record.classAttributes.bAllowEmptyContents = true;
    const std::string idOnly = tlv("30", common + tlv("30", kId) + tlv("a1", tlv("30", "04023f00")));
    ASSERT_GT(readHex(record, idOnly), 0);
    EXPECT_EQ(encodeHex(record), idOnly);
}

}  // namespace
