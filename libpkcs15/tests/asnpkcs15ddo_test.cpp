/*
 * Checks two small PKCS#15 structures, ASNPkcs15DDO with its paths and ASNPkcs15RecordInfo with
 * its record lengths. Both are read from hex, inspected through their was... flags and written
 * again. They differ in how strict they are about order: the DDO takes its two tagged paths either
 * way round and writes them sorted, while the record info refuses fields out of order. The outer
 * tag is given to the constructor and has to match the tag that tlv puts around the contents.
 */
#include "libpkcs15/asnpkcs15ddo.h"

#include <gtest/gtest.h>

#include <string>

#include "libpkcs15/asnpkcs15recordinfo.h"
#include "libpkcs15/tests/pkcs15_key_test_util.h"
#include "libutils/src/vidid.h"

using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

const std::string kOid = "060a2b0601040182e5590207";  // 1.3.6.1.4.1.32473.2.7
const std::string kOdf = tlv("30", "04043f005031");
const std::string kTokenInfo = tlv("a0", "04043f005032");
const std::string kUnused = tlv("a1", "04043f005033");
const std::string kAid = tlv("4f", "a000000063504b43532d3135");

// The letters follow the field order and not the input order, so a DDO read with [1] before [0]
// still gives "dtu".
std::string ddoFlags(const ASNPkcs15DDO &d) {
    std::string s;
    if (d.wasOid) s += 'o';
    if (d.wasOdfPath) s += 'd';
    if (d.wasTokenInfoPath) s += 't';
    if (d.wasUnusedPath) s += 'u';
    if (d.wasAid) s += 'a';
    return s;
}

// The OID may only come first and the AID ends the list. Between them [0] and [1] may be swapped,
// but neither may be taken twice in the case shown for [0]. A [0] path under the primitive tag 80
// is accepted and keeps that tag when written. Three octets are refused as a path because a file
// identifier takes two.
TEST(Pkcs15DDO, FieldsAndTheirOrder) {
    struct {
        const char *name;
        std::string contents;
        int result;
        const char *present;
        std::string rewritten = "";  // in field order; "" when equal to the input
    } cases[] = {
        {"ODF and TokenInfo paths only", kOdf + kTokenInfo, 1, "dt"},
        {"every field", kOid + kOdf + kTokenInfo + kUnused + kAid, 1, "odtua"},
        {"[1] before [0]", kOdf + kUnused + kTokenInfo, 1, "dtu", kOdf + kTokenInfo + kUnused},
        {"primitive [0] tag", kOdf + tlv("80", "04043f005032"), 1, "dt"},
        {"empty", "", 1, ""},
        {"OID after the ODF path", kOdf + kOid, 0, ""},
        {"anything after the AID", kAid + kOdf, 0, ""},
        {"two [0] paths", kTokenInfo + kTokenInfo, 0, ""},
        {"other tag", kOdf + "0500", 0, ""},
        {"path with an odd length", tlv("30", "04033f0050"), 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15DDO ddo(0x73);
        const int r = readHex(ddo, tlv("73", c.contents));
        if (c.result != 1) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(ddoFlags(ddo), c.present);
        // An empty rewritten string means the input must come back as it was. That also fits the
        // row with empty contents, where both strings are empty.
        EXPECT_EQ(encodeHex(ddo), tlv("73", c.rewritten.empty() ? c.contents : c.rewritten));
    }
}

// One object is read three times, so each read has to forget the fields of the one before. The
// default constructor goes with the outer tag 30 here, in place of 73.
TEST(Pkcs15DDO, Predicates) {
    ASNPkcs15DDO ddo;
    ASSERT_GT(readHex(ddo, tlv("30", kOid + kOdf)), 0);
    EXPECT_TRUE(ddo.hasOidWithoutAid());
    EXPECT_TRUE(ddo.hasNoUnusedPath());
    ASSERT_GT(readHex(ddo, tlv("30", kOid + kUnused + kAid)), 0);
    EXPECT_FALSE(ddo.hasOidWithoutAid());
    EXPECT_FALSE(ddo.hasNoUnusedPath());
    // With neither OID nor AID the answer is still false: a missing AID is not enough, the OID has
    // to be there.
    ASSERT_GT(readHex(ddo, tlv("30", kOdf)), 0);
    EXPECT_FALSE(ddo.hasOidWithoutAid());
}

TEST(Pkcs15DDO, CopyAssignment) {
    ASNPkcs15DDO source(0x73);
    ASSERT_GT(readHex(source, tlv("73", kOid + kOdf + kTokenInfo + kAid)), 0);
    ASNPkcs15DDO target(0x73);
    // The target holds only the [1] path, which the source lacks, so the comparison also proves
    // that fields absent in the source are removed.
    ASSERT_GT(readHex(target, tlv("73", kUnused)), 0);
    target = source;
    EXPECT_EQ(encodeHex(target), tlv("73", kOid + kOdf + kTokenInfo + kAid));

    // A constant (kept-encoding) target refuses the change.
    const auto der = orvalis::test::fromHex(tlv("73", kUnused));
    ASNPkcs15DDO constant(0x73);
    ASSERT_GT(constant.readFrom(der.data(), static_cast<int>(der.size()), ASN_FLAG_CONST), 0);
    try {
        constant = source;
        FAIL() << "no assertion";
    } catch (const VididException &e) {
        EXPECT_NE(std::string(e.what()).find("Assertion !( flags & ASN_FLAG_CONST ) failed in asnpkcs15ddo"),
                  std::string::npos)
            << e.what();
    }
    // The refusal must come before any field is copied: the old path is still there and the
    // source's OID has not arrived.
    EXPECT_TRUE(constant.wasUnusedPath);
    EXPECT_FALSE(constant.wasOid);
}

// Seven optional fields carry the tags [0] to [6] and must come in rising order without repeats,
// so [4] before [1] is refused. The tags count and not the types: a universal INTEGER gives no
// field. The constructed form a2 around an INTEGER is accepted as [2] and written back in the same
// form.
TEST(Pkcs15RecordInfo, FieldsInOrder) {
    struct {
        const char *name;
        std::string contents;
        int result;
        const char *present;  // digits of the present fields
        std::string rewritten;
    } cases[] = {
        {"[1] and [4]", "810180" "840140", 1, "14", ""},
        {"all seven", "800101810102820103830104840105850106860107", 1, "0123456", ""},
        {"constructed [2]", "a203020180", 1, "2", ""},
        {"[4] before [1]", "840140" "810180", 0, "", ""},
        {"repeated field", "810180" "810180", 0, "", ""},
        {"[7]", "870101", 0, "", ""},
        {"universal INTEGER", "020101", 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15RecordInfo info(0xA1);
        const int r = readHex(info, tlv("a1", c.contents));
        if (c.result != 1) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        // The position in this array is the tag number, so the order must not change: 810180 sets
        // the second entry and gives the digit 1.
        const bool flags[] = {info.wasODFRecordLength, info.wasPrKDFRecordLength, info.wasPuKDFRecordLength,
                              info.wasSKDFRecordLength, info.wasCDFRecordLength,  info.wasDODFRecordLength,
                              info.wasAODFRecordLength};
        std::string present;
        for (int i = 0; i < 7; ++i)
            if (flags[i]) present += static_cast<char>('0' + i);
        EXPECT_EQ(present, c.present);
        EXPECT_EQ(encodeHex(info), tlv("a1", c.rewritten.empty() ? c.contents : c.rewritten));
    }
    ASNPkcs15RecordInfo info(0xA1);
    ASSERT_GT(readHex(info, tlv("a1", "810180" "840140")), 0);
    // The single content octet 80 would be -128 as a signed INTEGER; toUint64 has to give 128.
    EXPECT_EQ(info.prKDFRecordLength.toUint64(), 0x80u);
    EXPECT_EQ(info.cDFRecordLength.toUint64(), 0x40u);
}

}  // namespace
