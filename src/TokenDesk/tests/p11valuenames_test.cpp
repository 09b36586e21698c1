/*
 * Checks how numeric PKCS#11 values turn into text: key types, certificate types, session states
 * and mechanism flags, plus the mechanism table and the attribute reading version. The name
 * functions take a caller's buffer for names that carry the number in hex, and fall back to a
 * plain name when given none. The tests call them directly, with no module loaded. The reading
 * version is a setting that outlives the call, so its test puts the default back.
 */
#include "src/TokenDesk/p11valuenames.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Turns a null answer into text, since building std::string from null is undefined; a missing name
// then shows as a failed comparison.
std::string Name(const char *text)
{
    return text != nullptr ? text : "(null)";
}

TEST(P11ValueNames, KeyTypes)
{
    char buffer[64];
    const std::pair<CK_KEY_TYPE, const char *> named[] = {
        {0x0, "CKK_RSA"},          {0x3, "CKK_EC"},          {0x18, "CKK_CAST128"},
        {0x24, "CKK_ACTI"},        {0x25, "CKK_CAMELLIA"},   {0x26, "CKK_ARIA"},
        {0x2F, "CKK_SEED"},        {0x30, "CKK_GOSTR3410"},  {0x80000001, "CKK_VENDOR_80000001"},
        {0x99, "CKK_UNKNOWN_00000099"},
    };
    for (const auto &[type, name] : named)
        EXPECT_EQ(Name(CkKeyTypeName(type, buffer, sizeof buffer)), name) << std::hex << type;
    // Without a buffer the vendor and unknown rows answer.
    EXPECT_EQ(Name(CkKeyTypeName(0x80000001, nullptr, 0)), "CKK_VENDOR_DEFINED");
    EXPECT_EQ(Name(CkKeyTypeName(0x99, nullptr, 0)), "CKK_UNKNOWN");
}

TEST(P11ValueNames, CertificateTypesAndSessionStates)
{
    char buffer[64];
    EXPECT_EQ(Name(CkCertificateTypeName(0, buffer, sizeof buffer)), "CKC_X_509");
    EXPECT_EQ(Name(CkCertificateTypeName(2, buffer, sizeof buffer)), "CKC_WTLS");
    EXPECT_EQ(Name(CkCertificateTypeName(0xFFFFFFFF, nullptr, 0)), "CKC_UNKNOWN");
    EXPECT_EQ(Name(CkCertificateTypeName(7, buffer, sizeof buffer)), "CKC_UNKNOWN_00000007");
    EXPECT_EQ(Name(CkSessionStateName(3, buffer, sizeof buffer)), "CKS_RW_USER_FUNCTIONS");
    EXPECT_EQ(Name(CkSessionStateName(0xABEC1001, buffer, sizeof buffer)),
              "CKS_VENDOR_ABEC1001 (CKS_KALVEX_PERSONALIZATION_AGENT)");
    EXPECT_EQ(Name(CkSessionStateName(0xABEC1003, nullptr, 0)), "CKS_KALVEX_SO_PUK");
}

TEST(P11ValueNames, MechanismFlags)
{
    struct Case {
        CK_FLAGS flags;
        std::size_t size;
        // Characters plus the closing NUL: CKF_SIGN has 8, so 9 bytes hold it and the result is 9,
        // while size 8 gives -9 and leaves the buffer alone.
        long result;
        const char *text;
    };
    const Case cases[] = {
        {0x2800, 64, 21, "CKF_SIGN, CKF_VERIFY"},
        {0x4, 64, 21, "CKF_UNKNOWN_00000004"},
        {0x804, 64, 31, "CKF_SIGN, CKF_UNKNOWN_00000004"},
        {0x1 | 0x80000000, 64, 22, "CKF_HW, CKF_EXTENSION"},
        {0x800, 5, -9, nullptr},
        {0x800, 9, 9, "CKF_SIGN"},
        {0x800, 8, -9, nullptr},
        {0, 64, 2, "0"},
        {0, 1, 2, nullptr},
    };
    for (const Case &c : cases) {
        char buffer[64];
        // The filler tells an untouched buffer from one holding an empty string.
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(MechanismFlagsText(c.flags, buffer, c.size), c.result) << std::hex << c.flags;
        if (c.text != nullptr) {
            EXPECT_STREQ(buffer, c.text);
        } else {
            EXPECT_EQ(buffer[0], 'x') << "nothing written";
        }
    }
    // With no buffer the call measures: 20 characters and the NUL come back as -21.
    EXPECT_EQ(MechanismFlagsText(0x2800, nullptr, 0), -21);
}

TEST(P11ValueNames, ReadingVersion)
{
    EXPECT_EQ(GetAttributeReadingVersion(), 524u);
    SetAttributeReadingVersion(0x228);
    EXPECT_EQ(GetAttributeReadingVersion(), 552u);
    // Zero selects the default again, so later tests start from 524.
    SetAttributeReadingVersion(0);
    EXPECT_EQ(GetAttributeReadingVersion(), 524u);
}

TEST(P11ValueNames, Mechanisms)
{
    const CkMechanismEntry *entry = FindMechanismEntry(CKM_SHA256_RSA_PKCS);
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->id.name, "CKM_SHA256_RSA_PKCS");
    EXPECT_EQ(entry->keyType, CKK_RSA);
    EXPECT_NE(entry->operations & CKF_SIGN, 0u);
    EXPECT_EQ(FindMechanismEntry(0x7FFFFFF0), nullptr);
}

}  // namespace
