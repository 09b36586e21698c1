/*
 * Checks three readers for application templates with the outer tag 61: the standard DIR record,
 * the SigG record and a variant with swapped tags. Each first decides by the AID whether the
 * template is its own, and the tables keep -4 for an AID it does not accept apart from 0 for
 * elements that are missing or out of place. Setters and assignments are tested through the
 * encoding they lead to. The last test joins two of the types, as a swapped record is assigned to
 * a standard one and must come out with the standard tags.
 */
#include "libpkcs15/asnpkcs15dirrecord.h"

#include <gtest/gtest.h>

#include <string>

#include "libpkcs15/asnpkcs15dirrecord_zerazidire.h"
#include "libpkcs15/asnsiggdirrecord.h"
#include "libpkcs15/tests/pkcs15_key_test_util.h"
#include "libutils/src/vidid.h"

using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

const std::string kPkcs15Aid = "a000000063504b43532d3135";
const std::string kAid = tlv("4f", kPkcs15Aid);
const std::string kIsoAid = tlv("4f", "e828bd080f0102");
const std::string kLabel = tlv("50", "4d6f6a61");  // "Moja"
const std::string kPath = tlv("51", "3f005015");
const std::string kOid = "060a2b0601040182e5590207";
const std::string kOdf = tlv("30", "04043f005031");
const std::string kUnused = tlv("a1", "04043f005033");

// What is required depends on the AID. The PKCS#15 AID must match to the last octet and needs a
// path, and its DDO must have an OID and no AID of its own. An AID starting with e828bd080f may go
// without a path and its DDO without an OID, but that DDO may not hold the [1] path. Four octets
// of that prefix are too few and give -4. The order is AID, label, path, DDO.
TEST(Pkcs15DIRRecord, ApplicationsAndFields) {
    struct {
        const char *name;
        std::string contents;
        int result;
        const char *present;  // l p d
    } cases[] = {
        {"PKCS#15 AID without path", kAid, 0, ""},
        {"PKCS#15 AID with path", kAid + kPath, 1, "p"},
        {"PKCS#15 AID, label, path, DDO", kAid + kLabel + kPath + tlv("73", kOid + kOdf), 1, "lpd"},
        {"ISO AID without path", kIsoAid, 1, ""},
        {"ISO AID with label and DDO", kIsoAid + kLabel + tlv("73", kOdf), 1, "ld"},
        {"other AID", tlv("4f", "d27600006601") + kPath, -4, ""},
        {"four-byte ISO RID", tlv("4f", "e828bd08") + kPath, -4, ""},
        {"PKCS#15 AID one byte longer", tlv("4f", kPkcs15Aid + "00") + kPath, -4, ""},
        {"first element not 4F", kLabel + kAid + kPath, 0, ""},
        {"label after path", kAid + kPath + kLabel, 0, ""},
        {"PKCS#15 DDO without OID", kAid + kPath + tlv("73", kOdf), 0, ""},
        {"PKCS#15 DDO with OID and AID", kAid + kPath + tlv("73", kOid + tlv("4f", kPkcs15Aid)), 0, ""},
        {"ISO DDO with [1] path", kIsoAid + tlv("73", kOdf + kUnused), 0, ""},
        {"other element", kAid + kPath + "0500", 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15DIRRecord record;
        const int r = readHex(record, tlv("61", c.contents));
        if (c.result != 1) {
            EXPECT_EQ(r > 0 ? 1 : r, c.result);
            continue;
        }
        ASSERT_GT(r, 0);
        std::string present;
        if (record.wasLabel) present += 'l';
        if (record.wasPath) present += 'p';
        if (record.wasDdo) present += 'd';
        EXPECT_EQ(present, c.present);
        EXPECT_EQ(encodeHex(record), tlv("61", c.contents));
    }
}

TEST(Pkcs15DIRRecord, Setters) {
    ASNPkcs15DIRRecord record;
    const unsigned short ids[] = {0x3F00, 0x5015};
    // Each file identifier becomes two octets, high one first, so 0x3F00 and 0x5015 give the path
    // 3f005015.
    ASSERT_TRUE(record.setPkcs15(ids, 2, "Moja"));
    EXPECT_EQ(encodeHex(record), tlv("61", kAid + kLabel + kPath));
    unsigned short out[2] = {};
    EXPECT_EQ(record.getPathFileIds(out, 2), 2);
    EXPECT_EQ(out[1], 0x5015);
    // With room for one identifier when there are two, the needed count comes back negated. The
    // null buffer of length 0 in the next check is a plain question for the count and gives 2.
    EXPECT_EQ(record.getPathFileIds(out, 1), -2);
    EXPECT_EQ(record.getPathFileIds(nullptr, 0), 2);

    const auto iso = orvalis::test::fromHex("e828bd080f0102");
    // Called on the record that still has a path and a label. A null for either must remove it, so
    // only the new AID is left in the encoding.
    ASSERT_TRUE(record.set(nullptr, 0, nullptr, iso.data(), static_cast<unsigned>(iso.size())));
    EXPECT_FALSE(record.wasPath);
    EXPECT_FALSE(record.wasLabel);
    EXPECT_EQ(record.getPathFileIds(out, 2), 0);
    EXPECT_EQ(encodeHex(record), tlv("61", kIsoAid));
}

TEST(Pkcs15DIRRecord, CopyAssignment) {
    ASNPkcs15DIRRecord source;
    ASSERT_GT(readHex(source, tlv("61", kAid + kLabel + kPath + tlv("73", kOid + kOdf))), 0);
    ASNPkcs15DIRRecord target;
    target = source;
    EXPECT_EQ(encodeHex(target), encodeHex(source));

    // The buffer is a named local declared before the record, so it lives longer than the record
    // read from it.
    const auto der = orvalis::test::fromHex(tlv("61", kAid + kPath));
    ASNPkcs15DIRRecord constant;
    ASSERT_GT(constant.readFrom(der.data(), static_cast<int>(der.size()), ASN_FLAG_CONST), 0);
    try {
        constant = source;
        FAIL() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion !( flags & ASN_FLAG_CONST ) failed in asnpkcs15dirrecord"),
                  std::string::npos)
            << e.what();
    }
}

// The path is required here and the label must stand before it. Between path and DDO a foreign
// element such as 0500 is tolerated but not kept, which is why that row has its own rewritten
// string. The DDO may have the constructed tag 73 or the primitive 53, and the tag it was read
// with is written again.
TEST(Pkcs15SigGDirRecord, Templates) {
    const std::string sigGAid = tlv("4f", "d27600006601");
    const std::string sigGPath = tlv("51", "3f00df01");
    struct {
        const char *name;
        std::string contents;
        int result;
        std::string rewritten;
    } cases[] = {
        {"AID and path", sigGAid + sigGPath, 1, ""},
        {"label, path, constructed DDO", sigGAid + kLabel + sigGPath + tlv("73", kOdf), 1, ""},
        {"primitive DDO", sigGAid + sigGPath + tlv("53", "0102"), 1, ""},
        {"other element between path and DDO", sigGAid + sigGPath + "0500" + tlv("53", "01"), 1,
         sigGAid + sigGPath + tlv("53", "01")},
        {"other AID", tlv("4f", "d27600006602") + sigGPath, -4, ""},
        {"no path", sigGAid + kLabel, 0, ""},
        {"label after the path", sigGAid + sigGPath + kLabel, 0, ""},
        {"first element not 4F", tlv("50", "d27600006601") + sigGPath, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNSigGDirRecord record;
        const int r = readHex(record, tlv("61", c.contents));
        if (c.result != 1) {
            EXPECT_EQ(r > 0 ? 1 : r, c.result);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(encodeHex(record), tlv("61", c.rewritten.empty() ? c.contents : c.rewritten));
    }
    ASNSigGDirRecord record;
    // The caller supplies only the label; the AID and the path 3f00df01 come from the setter. The
    // second call with null takes the label out again.
    ASSERT_TRUE(record.setSigG("SigG"));
    EXPECT_EQ(encodeHex(record), tlv("61", sigGAid + tlv("50", "53696747") + sigGPath));
    ASSERT_TRUE(record.setSigG(nullptr));
    EXPECT_EQ(encodeHex(record), tlv("61", sigGAid + sigGPath));
}

// In this variant 4F holds the label and 50 the AID, and the DDO has the tag 53. A standard
// template therefore gives -4: its 50 element holds "Moja" and not the expected AID. The label is
// optional but must come first, and a DDO under 73 is refused.
TEST(Pkcs15SwappedTagDirRecord, ReadAndCopiedIntoAStandardRecord) {
    struct {
        const char *name;
        std::string contents;
        int result;
    } cases[] = {
        {"AID and path", tlv("50", kPkcs15Aid) + kPath, 1},
        {"label, AID, path, DDO", tlv("4f", "4d6f6a61") + tlv("50", kPkcs15Aid) + kPath + tlv("53", kOid + kOdf), 1},
        {"standard template", kAid + kLabel + kPath, -4},
        {"other AID", tlv("50", "e828bd080f01") + kPath, -4},
        {"no path", tlv("50", kPkcs15Aid), 0},
        {"no AID", kPath, 0},
        {"label after the AID", tlv("50", kPkcs15Aid) + tlv("4f", "4d6f6a61") + kPath, 0},
        {"constructed DDO tag", tlv("50", kPkcs15Aid) + kPath + tlv("73", kOid + kOdf), 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15DIRRecord_Zerazidire swapped;
        const int r = readHex(swapped, tlv("61", c.contents));
        EXPECT_EQ(r > 0 ? 1 : r, c.result);
    }

    ASNPkcs15DIRRecord_Zerazidire swapped;
    ASSERT_GT(readHex(swapped, tlv("61", tlv("4f", "4d6f6a61") + tlv("50", kPkcs15Aid) + kPath +
                                             tlv("53", kOid + kOdf))),
              0);
    ASNPkcs15DIRRecord standard;
    // The assignment moves values between fields and does not copy the encoding: the AID goes from
    // 50 to 4F, the label from 4F to 50, and the DDO from 53 to 73. The AID is then written first,
    // although the label came first in the input.
    standard = swapped;
    EXPECT_EQ(encodeHex(standard), tlv("61", kAid + kLabel + kPath + tlv("73", kOid + kOdf)));
}

}  // namespace
