/*
 * Exercises the choice types that hold either a path or a value, and the key information that is
 * either a reference number or parameters with operations. The first tag of the input selects the
 * alternative, chosenIndex reports it, and writing must give back the same bytes. Since one object
 * can be read into repeatedly, the tests also follow the selection through clear, assign and
 * further reads. The last test checks how named operations map to bits of a BIT STRING.
 */
#include "libpkcs15/asnpkcs15objectvalue.h"

#include <gtest/gtest.h>

#include <string>

#include "libasn/asnany.h"
#include "libasn/asnbool.h"
#include "libasn/asnint.h"
#include "libpkcs15/asnpkcs15keyinfo.h"
#include "libpkcs15/tests/pkcs15_key_test_util.h"
#include "libx509/ecparams.h"

using pkcs15test::encodeHex;
using pkcs15test::readHex;
using pkcs15test::tlv;

namespace {

// These are the values chosenIndex returns, in the order of the alternatives.
constexpr int kIndirect = 0;
constexpr int kDirect = 1;
constexpr int kIndirectProtected = 2;

// With an INTEGER as the value type, 800105 is the number 5 under an implicit [0]. Tag [2] is
// answered with -4 in both its primitive and constructed form, while a tag that fits no
// alternative gives 0.
TEST(Pkcs15ObjectValue, AlternativeByTag) {
    struct {
        const char *name;
        std::string hex;
        int result;  // 1 read, else the read result
        int chosen;
    } cases[] = {
        {"path", tlv("30", "04043f005015"), 1, kIndirect},
        {"path with index and length", tlv("30", "04043f005015020100800110"), 1, kIndirect},
        {"value in place", "800105", 1, kDirect},
        {"protected path", tlv("a1", "04043f005015"), 1, kIndirectProtected},
        {"protected value", "8200", -4, -1},
        {"constructed protected value", tlv("a2", "0500"), -4, -1},
        {"universal INTEGER", "020105", 0, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15ObjectValue<ASNinteger> value;
        const int r = readHex(value, c.hex);
        if (c.result != 1) {
            // Failures are compared exactly here, because the rows tell -4 and 0 apart.
            EXPECT_EQ(r > 0 ? 1 : r, c.result);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(value.chosenIndex(), c.chosen);
        EXPECT_EQ(encodeHex(value), c.hex);
    }
    ASNPkcs15ObjectValue<ASNinteger> value;
    ASSERT_GT(readHex(value, "800105"), 0);
    EXPECT_EQ(value.direct.toUint64(), 5u);
}

TEST(Pkcs15ObjectValue, NewAndClearedValuesAreAnEmptyPath) {
    ASNPkcs15ObjectValue<ASNany> value;
    EXPECT_EQ(value.chosenIndex(), kIndirect);
    // An empty path is still a complete element: a SEQUENCE of 2 bytes holding an OCTET STRING of
    // length 0.
    EXPECT_EQ(encodeHex(value), "30020400");
    ASSERT_GT(readHex(value, tlv("a0", "0101ff")), 0);
    EXPECT_EQ(value.chosenIndex(), kDirect);
    EXPECT_EQ(encodeHex(value), tlv("a0", "0101ff"));
    value.clear();
    EXPECT_EQ(value.chosenIndex(), kIndirect);
    EXPECT_EQ(encodeHex(value), "30020400");

    // A path chosen and set by its user.
    const unsigned short ids[] = {0x3F00, 0x5015, 0x4401};
    // Writing to the member directly is enough here because clear has left the path as the chosen
    // alternative; the member alone is not shown to change the choice.
    ASSERT_TRUE(value.indirect.setFileIds(ids, 3));
    EXPECT_EQ(encodeHex(value), tlv("30", "04063f0050154401"));
}

TEST(Pkcs15ObjectValue, CopyTakesTheSameAlternative) {
    ASNPkcs15ObjectValue<ASNoctstr> source;
    ASNPkcs15ObjectValue<ASNoctstr> target;
    ASSERT_GT(readHex(source, "8003010203"), 0);
    // The target still has the path chosen, as every new value does, so assign must switch the
    // alternative as well as copy the bytes.
    target.assign(source);
    EXPECT_EQ(target.chosenIndex(), kDirect);
    EXPECT_EQ(encodeHex(target), "8003010203");
}

TEST(Pkcs15KeyInfo, ReferenceOrParametersAndOperations) {
    struct {
        const char *name;
        std::string hex;
        int result;
        int chosen;  // 0 reference, 1 paramsAndOps
        bool operations;
    } cases[] = {
        {"reference", "020105", 1, 0, false},
        {"NULL parameters only", "30020500", 1, 1, false},
        {"NULL parameters and operations", tlv("30", "0500" "03020102"), 1, 1, true},
        {"one byte more", tlv("30", "0500" "03020102" "00"), 0, -1, false},
        {"not a BIT STRING after the parameters", tlv("30", "0500" "0101ff"), 0, -1, false},
        {"parameters of another type", tlv("30", "0101ff"), 0, -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASNPkcs15KeyInfo<ASNnull> info;
        const int r = readHex(info, c.hex);
        if (c.result != 1) {
            EXPECT_LE(r, 0);
            continue;
        }
        ASSERT_GT(r, 0);
        EXPECT_EQ(info.chosenIndex(), c.chosen);
        // The operations belong to the second alternative, so they are looked at only when that
        // one was chosen.
        if (c.chosen == 1) {
            EXPECT_EQ(info.paramsAndOps.wasSupportedOperations, c.operations);
        }
        EXPECT_EQ(encodeHex(info), c.hex);
    }
    ASNPkcs15KeyInfo<ASNnull> info;
    ASSERT_GT(readHex(info, tlv("30", "0500" "03020102")), 0);
    // In 03020102 the first content byte says 1 bit is unused and the second is 0x02. Bits count
    // from the top, 0x80 being bit 0, so this is bit 6.
    EXPECT_EQ(info.paramsAndOps.supportedOperations.getValue(), PKCS15_OP_HASH);
    info.clear();
    // A cleared object has no alternative chosen, unlike the object value above, which goes back
    // to its path.
    EXPECT_EQ(info.chosenIndex(), -1);
}

TEST(Pkcs15KeyInfo, CurveParameters) {
    const std::string named = "06082a8648ce3d030107";  // prime256v1
    ASNPkcs15KeyInfo<ECDomainParameters> info;
    // A new object starts with the parameters chosen, before anything has been read.
    EXPECT_EQ(info.chosenIndex(), 1);
    ASSERT_GT(readHex(info, tlv("30", named + "03020001")), 0);
    EXPECT_EQ(info.paramsAndOps.parameters.getParametersType(), 2);
    EXPECT_EQ(info.paramsAndOps.supportedOperations.getValue(), PKCS15_OP_GENERATE_KEY);
    EXPECT_EQ(encodeHex(info), tlv("30", named + "03020001"));
    // Reading into the same object replaces the earlier choice, so the curve read before does not
    // linger.
    ASSERT_GT(readHex(info, "020102"), 0);
    EXPECT_EQ(info.chosenIndex(), 0);
}

TEST(Pkcs15Operations, BitsByName) {
    ASNPkcs15Operations ops(3, PKCS15_OP_COMPUTE_SIGNATURE | PKCS15_OP_DECIPHER);
    // 0x44 is 01000100, bits 1 and 5, and the two unused bits at the end are stated in the byte
    // before it.
    EXPECT_EQ(encodeHex(ops), "03020244");
    // Assignment replaces the earlier bits instead of adding to them: only bit 0 remains, giving
    // 0x80 with 7 unused bits.
    ops = PKCS15_OP_COMPUTE_CHECKSUM;
    EXPECT_EQ(ops.getValue(), PKCS15_OP_COMPUTE_CHECKSUM);
    EXPECT_EQ(encodeHex(ops), "03020780");
}

}  // namespace
