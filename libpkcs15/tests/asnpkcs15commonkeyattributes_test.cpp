/*
 * Checks how common key attributes are read from DER given as hex and written back. A table of
 * SEQUENCE contents covers accepted and rejected element orders and the alternative encodings of
 * dates and algorithm references, comparing both the fields found and the bytes written. Further
 * tests cover what clear() resets, the range of the key reference and the default of the native
 * flag.
 */
#include "libpkcs15/asnpkcs15commonkeyattributes.h"

#include <gtest/gtest.h>

#include <string>

#include "libpkcs15/tests/pkcs15_key_test_util.h"

using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

// One table row. When result is 0 or less, only the failed read is checked and the last two
// columns are ignored.
struct KeyAttributesCase {
    const char *name;
    std::string contents;   // of the SEQUENCE
    int result;             // 1, or <= 0 for no match
    const char *present;    // n a k s e r: native, accessFlags, keyReference, startDate, endDate, algReference
    std::string rewritten;  // contents written back; "" when equal to the input
};

// Letters come in a fixed order, whatever the order of the input: native read after algReference
// still gives "nr".
std::string presentFlags(const ASNPkcs15CommonKeyAttributes &a) {
    std::string s;
    if (a.wasNative) s += 'n';
    if (a.wasAccessFlags) s += 'a';
    if (a.wasKeyReference) s += 'k';
    if (a.wasStartDate) s += 's';
    if (a.wasEndDate) s += 'e';
    if (a.wasAlgReference) s += 'r';
    return s;
}

// Hex of the ASCII text, without tag or length, so that it can stand under the implicit tag 80 as
// well as inside a full time element.
const std::string kGenText = "32303234303130313030303030305a";  // 20240101000000Z
const std::string kUtcText = "3234303130313030303030305a";      // 240101000000Z
const std::string kGen = tlv("18", kGenText);
const std::string kUtc = tlv("17", kUtcText);
// An OCTET STRING holding the single byte 45.
const std::string kId = "040145";
// BIT STRINGs: the byte after the length counts unused bits. 06 c0 leaves two bits, both set; 04
// b0 leaves four, 1011.
const std::string kUsage = "030206c0";
const std::string kAccess = "030204b0";
// Two INTEGERs, 1 and 2, without a wrapper, so a row can put them directly under a1 or inside a
// SEQUENCE.
const std::string kAlgRefs = "020101020102";

TEST(Pkcs15CommonKeyAttributes, ReadsFieldsInOrderAndWritesTheFormFound) {
    // Three rows are written back differently: a missing usage becomes the empty BIT STRING
    // 030100, equal repeated access flags shrink to one, and a native flag found after
    // algReference moves to its place before it. The other accepted rows must return byte for
    // byte, which shows that the explicit or implicit form and the time type are remembered.
    const KeyAttributesCase cases[] = {
        {"identifier only", kId, 1, "", kId + "030100"},
        {"identifier and usage", kId + kUsage, 1, "", ""},
        {"all six optional fields",
         kId + kUsage + "010100" + kAccess + "020105" + kGen + tlv("80", kGenText) + tlv("a1", kAlgRefs), 1,
         "nakser", ""},
        {"repeated equal access flags", kId + kUsage + kAccess + kAccess, 1, "a", kId + kUsage + kAccess},
        {"different repeated access flags", kId + kUsage + kAccess + "030204a0", 0, "", ""},
        {"native FALSE after algReference", kId + kUsage + tlv("a1", "020101") + "010100", 1, "nr",
         kId + kUsage + "010100" + tlv("a1", "020101")},
        {"keyReference after startDate", kId + kUsage + kGen + "020105", 0, "", ""},
        {"accessFlags after keyReference", kId + kUsage + "020105" + kAccess, 0, "", ""},
        {"native after keyReference", kId + kUsage + "020105" + "010100", 0, "", ""},
        {"startDate as UTCTime", kId + kUsage + kUtc, 1, "s", ""},
        {"endDate explicit GeneralizedTime", kId + kUsage + tlv("a0", kGen), 1, "e", ""},
        {"endDate explicit UTCTime", kId + kUsage + tlv("a0", kUtc), 1, "e", ""},
        {"endDate implicit GeneralizedTime", kId + kUsage + tlv("80", kGenText), 1, "e", ""},
        {"endDate implicit UTCTime text", kId + kUsage + tlv("80", kUtcText), 0, "", ""},
        {"algReference explicit", kId + kUsage + tlv("a1", tlv("30", kAlgRefs)), 1, "r", ""},
        {"two algReference elements", kId + kUsage + tlv("a1", kAlgRefs) + tlv("a1", kAlgRefs), 0, "", ""},
        {"unknown tag", kId + kUsage + "0500", 0, "", ""},
        {"missing identifier", kUsage, 0, "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15CommonKeyAttributes a;
        const int r = readHex(a, tlv("30", c.contents));
        if (c.result <= 0) {
            EXPECT_LE(r, 0);
            continue;
        }
        // A failed assertion ends the whole test, so the rows after it are not run; the trace
        // names the row.
        ASSERT_GT(r, 0);
        EXPECT_EQ(presentFlags(a), c.present);
        EXPECT_EQ(encodeHex(a), tlv("30", c.rewritten.empty() ? c.contents : c.rewritten));
    }
}

TEST(Pkcs15CommonKeyAttributes, ClearGivesBackTheDefaultForms) {
    ASNPkcs15CommonKeyAttributes a;
    // Reads an explicit endDate first, so the object holds a form other than the default;
    // otherwise clear() would have nothing to prove.
    ASSERT_GT(readHex(a, tlv("30", kId + kUsage + tlv("a0", kGen))), 0);
    a.clear();
    ASSERT_EQ(a.iD.setValue(reinterpret_cast<const std::uint8_t *>("\x45"), 1), 1);
    // The same moment as kGenText, which can therefore serve as the expected text. Had the
    // explicit form survived clear(), the output would carry a0 instead of 80.
    a.endDate.setFields(2024, 1, 1, 0, 0, 0, 0, true);
    a.wasEndDate = true;
    // Implicit [0] GeneralizedTime again.
    EXPECT_EQ(encodeHex(a), tlv("30", kId + "030100" + tlv("80", kGenText)));
}

TEST(Pkcs15CommonKeyAttributes, KeyReference) {
    struct {
        std::string element;
        // -1 stands for no usable value. 0x7FFFFFFE is returned as it is, while 0x7FFFFFFF and the
        // nine-byte 2^64 give -1 although reading them succeeds.
        int value;
    } cases[] = {{"020105", 5}, {"02047fffffff", -1}, {"02047ffffffe", 0x7FFFFFFE}, {"0209010000000000000000", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.element);
        ASNPkcs15CommonKeyAttributes a;
        ASSERT_GT(readHex(a, tlv("30", kId + kUsage + c.element)), 0);
        EXPECT_EQ(a.getKeyReference(), c.value);
    }
    ASNPkcs15CommonKeyAttributes a;
    EXPECT_EQ(a.getKeyReference(), -1);
    EXPECT_TRUE(a.setKeyReference(0x81));
    EXPECT_EQ(a.getKeyReference(), 0x81);
    // 0x81 has its top bit set, so the INTEGER needs a leading zero byte: 02 02 00 81. The unset
    // identifier and usage are written empty, as 0400 and 030100, which makes 9 bytes of contents.
    EXPECT_EQ(encodeHex(a), "3009040003010002020081");
    // Setting -1 removes the field instead of storing a negative number.
    EXPECT_TRUE(a.setKeyReference(-1));
    EXPECT_FALSE(a.wasKeyReference);
    EXPECT_EQ(a.getKeyReference(), -1);
}

TEST(Pkcs15CommonKeyAttributes, NativeDefaultsToTrue) {
    ASNPkcs15CommonKeyAttributes a;
    EXPECT_TRUE(a.isNative());
    ASSERT_GT(readHex(a, "300a040145030206c0010100"), 0);
    EXPECT_FALSE(a.isNative());
    // Reads into the same object without clear(), so the new value must replace the FALSE from
    // before.
    ASSERT_GT(readHex(a, "300a040145030206c00101ff"), 0);
    EXPECT_TRUE(a.isNative());
    // Written whenever it was present, TRUE included.
    EXPECT_EQ(encodeHex(a), "300a040145030206c00101ff");
}

}  // namespace
