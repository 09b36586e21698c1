#include "libpkcs15/asnpkcs15pinattributes.h"

#include <gtest/gtest.h>

#include <string>

#include "libasn/asnbool.h"
#include "libpkcs15/asnpkcs15commonauthenticationobjectattributes.h"
#include "libpkcs15/asnpkcs15object.h"
#include "libpkcs15/tests/pkcs15_key_test_util.h"
#include "libutils/src/vidid.h"

using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

using PinObject = ASNPkcs15Object<ASNPkcs15CommonAuthObjectAttributes, ASNnull, ASNPkcs15PinAttributes>;

// pinFlags (initialized, needs-padding), utf8, 4, 8
const std::string kMandatory = "0302020c" "0a0102" "020104" "020108";
const std::string kGenTime = tlv("18", "32303234303130313030303030305a");
const std::string kPath = tlv("30", "04043f005015");

std::string pinFlags(const ASNPkcs15PinAttributes &p) {
    std::string s;
    if (p.wasMaxLength) s += 'm';
    if (p.wasPinReference) s += 'r';
    if (p.wasPadChar) s += 'c';
    if (p.wasLastPinChange) s += 't';
    if (p.wasPath) s += 'p';
    return s;
}

TEST(Pkcs15PinAttributes, ReadsOptionalFieldsInOrder) {
    struct {
        const char *name;
        std::string contents;
        int result;
        const char *present;
    } cases[] = {
        {"mandatory fields only", kMandatory, 1, ""},
        {"every field", kMandatory + "020110" "800181" "0401ff" + kGenTime + kPath, 1, "mrctp"},
        {"explicit pinReference", kMandatory + tlv("a0", "020101"), 1, "r"},
        {"path before padChar", kMandatory + kPath + "0401ff", 0, ""},
        {"maxLength after pinReference", kMandatory + "800101" "020110", 0, ""},
        {"ends after minLength", "03020530" "0a0102" "020104", 0, ""},
        {"pinType not ENUMERATED", "03020530" "020102" "020104" "020108", 0, ""},
        {"other tag", kMandatory + "0101ff", 0, ""},
        {"two paths", kMandatory + kPath + kPath, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15PinAttributes p;
        const int r = readHex(p, tlv("30", c.contents));
        if (c.result != 1) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(pinFlags(p), c.present);
        EXPECT_EQ(encodeHex(p), tlv("30", c.contents));
    }
}

TEST(Pkcs15PinAttributes, Set) {
    const unsigned short ids[] = {0x3F00, 0x5015};
    struct {
        const char *name;
        unsigned flags;
        int minLength;
        int maxLength;
        int reference;
        unsigned char pad;
        bool path;
        std::string contents;
    } cases[] = {
        {"minLength 0 becomes 4", 0x10, 0, 0, 0, 0, false, "03020308" "0a0102" "020104" "020108"},
        {"minLength 6", 0x10, 6, 0, 0, 0, false, "03020308" "0a0102" "020106" "020108"},
        {"needs-padding writes padChar", 0x30, 4, 0, 0, 0xFF, false, "0302020c" "0a0102" "020104" "020108" "0401ff"},
        {"no padChar without needs-padding", 0x10, 4, 0, 0, 0xFF, false, "03020308" "0a0102" "020104" "020108"},
        {"reference 0x81, maxLength, path", 0x10, 4, 12, 0x81, 0, true,
         "03020308" "0a0102" "020104" "020108" "02010c" "80020081" + tlv("30", "04043f005015")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15PinAttributes p;
        ASSERT_TRUE(p.set(c.flags, PKCS15_PIN_TYPE_UTF8, c.path ? ids : nullptr, c.path ? 2 : 0, c.minLength, 8,
                          c.maxLength, c.reference, c.pad));
        EXPECT_EQ(encodeHex(p), tlv("30", c.contents));
    }

    // lastPinChange stays as it was; a later set without padding drops padChar.
    ASNPkcs15PinAttributes p;
    ASSERT_GT(readHex(p, tlv("30", kMandatory + "0401ff" + kGenTime)), 0);
    ASSERT_TRUE(p.set(0x10, PKCS15_PIN_TYPE_UTF8, nullptr, 0, 4, 8, 0, 0, 0));
    EXPECT_EQ(encodeHex(p), tlv("30", "03020308" "0a0102" "020104" "020108" + kGenTime));
}

TEST(Pkcs15PinAttributes, CopyAndConstantElements) {
    ASNPkcs15PinAttributes source;
    const std::string all = tlv("30", kMandatory + "020110" + tlv("a0", "020101") + "0401ff" + kGenTime + kPath);
    ASSERT_GT(readHex(source, all), 0);
    ASNPkcs15PinAttributes copy;
    copy = source;
    EXPECT_EQ(pinFlags(copy), "mrctp");
    EXPECT_EQ(copy.storedLength.toUint64(), 8u);
    EXPECT_EQ(copy.lastPinChange.year, 2024);

    const auto der = orvalis::test::fromHex(all);
    ASNPkcs15PinAttributes constant;
    ASSERT_GT(constant.readFrom(der.data(), static_cast<int>(der.size()), ASN_FLAG_CONST), 0);
    EXPECT_EQ(encodeHex(constant), all);
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            if (attempt == 0)
                constant = source;
            else
                constant.set(0, 2, nullptr, 0, 4, 8, 0, 0, 0);
            ADD_FAILURE() << "no assertion";
        } catch (const VididException &e) {
            EXPECT_NE(std::string(e.what()).find("Assertion !( flags & ASN_FLAG_CONST ) failed in "
                                                 "asnpkcs15pinattributes"),
                      std::string::npos)
                << e.what();
        }
    }
}

TEST(Pkcs15CommonAuthObjectAttributes, FieldsInOrder) {
    struct {
        const char *name;
        std::string contents;
        int result;
    } cases[] = {
        {"authId and authReference", "040101" "02020081", 1},
        {"swapped", "02020081" "040101", 0},
        {"authReference after seIdentifier", "800101" "020101", 0},
        {"all three", "040101" "020101" "800103", 1},
        {"constructed authId", tlv("24", "040101") + "020101", 1},
        {"constructed seIdentifier", "040101" + tlv("a0", "020101"), 0},
        {"empty", "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15CommonAuthObjectAttributes a;
        const int r = readHex(a, tlv("30", c.contents));
        if (c.result != 1) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(encodeHex(a), tlv("30", c.contents));
    }
    ASNPkcs15CommonAuthObjectAttributes a;
    ASSERT_GT(readHex(a, tlv("30", "040101" "02020081")), 0);
    EXPECT_TRUE(a.wasAuthId);
    EXPECT_EQ(a.authReference.toUint64(), 0x81u);
    EXPECT_FALSE(a.wasSeIdentifier);

    const std::uint8_t id[] = {0x02};
    ASSERT_TRUE(a.set(id, 1, -1, 3));
    EXPECT_EQ(encodeHex(a), tlv("30", "040102" "800103"));
    ASSERT_TRUE(a.set(nullptr, 0, 0x10, -1));
    EXPECT_EQ(encodeHex(a), tlv("30", "020110"));
}

TEST(Pkcs15PinObject, RecordOfTheAuthenticationDirectory) {
    const std::string record =
        tlv("30", tlv("30", tlv("0c", "55736572") + "03020780") + tlv("30", "040101") +
                      tlv("a1", tlv("30", kMandatory + "800101" + kPath)));
    PinObject pin;
    ASSERT_GT(readHex(pin, record), 0);
    EXPECT_TRUE(pin.typeAttributes.wasPinReference);
    EXPECT_EQ(encodeHex(pin), record);
}

}  // namespace
