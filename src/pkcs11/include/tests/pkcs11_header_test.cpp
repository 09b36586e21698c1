/*
 * Checks the PKCS#11 header both at compile time and at run time. The static assertions pin
 * constants, sizes and offsets, so a wrong value stops the build before a test can run. The tests
 * cover the rest: which names the oracle has no value for, how flag words map to composite states,
 * and at which byte the PIN fields land in memory.
 */
#include "pkcs11.h"

#include <cstddef>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "oracle_values.h"

// Every standard constant, scalar size, structure size and field offset.
#include "oracle_asserts.inc"

// The PIN information keeps its packed layout of 86 bytes.
static_assert(sizeof(CK_KALVEX_PIN_INFO) == 86);
static_assert(offsetof(CK_KALVEX_PIN_INFO, structSize) == 0);
static_assert(offsetof(CK_KALVEX_PIN_INFO, pinId) == 4);
static_assert(offsetof(CK_KALVEX_PIN_INFO, pinType) == 8);
static_assert(offsetof(CK_KALVEX_PIN_INFO, label) == 12);
static_assert(sizeof(CK_KALVEX_PIN_INFO::label) == 64);
// The packing shows from here on: label ends at 12 + 64 = 76, two one-byte fields follow, and
// protectedBy starts at 78, which is no multiple of four.
static_assert(offsetof(CK_KALVEX_PIN_INFO, minLen) == 76);
static_assert(offsetof(CK_KALVEX_PIN_INFO, maxLen) == 77);
static_assert(offsetof(CK_KALVEX_PIN_INFO, protectedBy) == 78);
static_assert(offsetof(CK_KALVEX_PIN_INFO, flags) == 82);

// Native ABI of the platform.
static_assert(sizeof(CK_ATTRIBUTE) == 24);
// The 24 bytes above are a type, a pointer and a length of eight bytes each, so these checks need
// a 64-bit long.
static_assert(sizeof(CK_ULONG) == sizeof(unsigned long));
static_assert(CK_UNAVAILABLE_INFORMATION == ~0UL);

// Vendor values carry the vendor bit; the card line's block starts at its base.
static_assert((CKA_KALVEX_QUALIFIED_OBJECT & CKA_VENDOR_DEFINED) != 0);
static_assert(CKA_KALVEX_OBJECT_DESCRIPTION - CKA_KALVEX == 0xB);
static_assert(CKU_KALVEX_SO_PUK == CKS_KALVEX_SO_PUK);

namespace {

TEST(Pkcs11Header, OracleLacksOnlyNamesOutsideItsHeader)
{
    // p11-kit leaves out a few names of the standard; they are listed here so
    // that a value the oracle does know can never slip past the assertions.
    std::vector<std::string> lacks;
    // Null entries are skipped because a std::string must not be built from a null pointer.
    for (const char *name : kOracleLacks)
        if (name != nullptr)
            lacks.emplace_back(name);
    const std::vector<std::string> expected = {
        "CKF_ERROR_STATE",
        "CKK_CAST5",
        "CK_CERTIFICATE_CATEGORY_UNSPECIFIED",
        "CK_CERTIFICATE_CATEGORY_TOKEN_USER",
        "CK_CERTIFICATE_CATEGORY_AUTHORITY",
        "CK_CERTIFICATE_CATEGORY_OTHER_ENTITY",
        "CK_SECURITY_DOMAIN_UNSPECIFIED",
        "CK_SECURITY_DOMAIN_MANUFACTURER",
        "CK_SECURITY_DOMAIN_OPERATOR",
        "CK_SECURITY_DOMAIN_THIRD_PARTY",
        "CKA_SUBPRIME_BITS",
        "CKM_KEA_DERIVE",
        "CKF_EC_F_2M",
        "CKF_EC_ECPARAMETERS",
        "CKR_COPY_PROHIBITED",
        "CK_OTP_OUTPUT_FORMAT",
    };
    // Vectors compare element by element, so the order of the names counts too.
    EXPECT_EQ(lacks, expected);
}

struct CompositeCase {
    CK_FLAGS flags;
    bool matches;
    CK_FLAGS composite;
};

TEST(Pkcs11Header, QualifiedPartCompositeStates)
{
    // Bit 0x0002 changes no result, as 0x1119 and 0x111B show, while taking 0x0001 away from
    // 0x0FFD or 0x1119 leaves no match.
    const CompositeCase cases[] = {
        {0x0000, true, CKF_KALVEX_QUAL_PART_ABSENT},
        {0x0002, true, CKF_KALVEX_QUAL_PART_ABSENT},
        {0x1119, true, CKF_KALVEX_QUAL_PART_EMPTY},
        {0x111B, true, CKF_KALVEX_QUAL_PART_EMPTY},
        {0xFFFD, true, CKF_KALVEX_QUAL_PART_READY_FOR_USE},
        {0xFFFF, true, CKF_KALVEX_QUAL_PART_READY_FOR_USE},
        {0x7FFD, true, CKF_KALVEX_QUAL_PART_READY_FOR_USE_NO_ROOTPUBKEY},
        {0x0FFD, true, CKF_KALVEX_QUAL_PART_READY_FOR_USE_NO_ROOTPUBKEY},
        {0x1FFD, true, CKF_KALVEX_QUAL_PART_READY_FOR_USE_NO_ROOTPUBKEY},
        {0x0FFC, false, 0},
        {0x1118, false, 0},
        {0x0001, false, 0},
    };
    for (const auto &c : cases) {
        // The preset exposes a match that returns true without writing its result.
        CK_FLAGS composite = 0xDEAD;
        EXPECT_EQ(KalvexQualPartComposite(c.flags, composite), c.matches) << std::hex << c.flags;
        if (c.matches) {
            EXPECT_EQ(composite, c.composite) << std::hex << c.flags;
        }
    }
}

TEST(Pkcs11Header, PinInfoBytesAtTheirOffsets)
{
    CK_KALVEX_PIN_INFO info{};
    info.structSize = 86;
    info.pinId = 0x11223344;
    info.minLen = 4;
    info.maxLen = 0xFF;
    info.protectedBy = CK_KALVEX_PIN_ID_NOT_PROTECTED;
    info.flags = CKF_KALVEX_PIN_IS_USER_PIN | CKF_KALVEX_PIN_GLOBAL;
    unsigned char bytes[86];
    std::memcpy(bytes, &info, sizeof bytes);
    EXPECT_EQ(bytes[0], 86);
    // The lowest byte comes first: 0x11223344 at offset 4 puts 0x44 there and 0x11 at offset 7.
    EXPECT_EQ(bytes[4], 0x44);
    EXPECT_EQ(bytes[7], 0x11);
    EXPECT_EQ(bytes[76], 4);
    EXPECT_EQ(bytes[77], 0xFF);
    EXPECT_EQ(bytes[78], 0xFF);
    EXPECT_EQ(bytes[81], 0xFF);
    // Together the two flags give 0x8010 in the low half, stored as 0x10, then 0x80.
    EXPECT_EQ(bytes[82], 0x10);
    EXPECT_EQ(bytes[83], 0x80);
}

}  // namespace
