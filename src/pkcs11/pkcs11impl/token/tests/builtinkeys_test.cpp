#include "src/pkcs11/pkcs11impl/token/builtinkeys.h"

#include <string>

#include <gtest/gtest.h>

#include "libsmartcard/sc_smalg.h"
#include "libutils/src/hexcodec.h"

namespace {

#ifdef BUILTIN_KEYS_CONFIGURED

std::string hexOf(const SCSecretBytes &bytes)
{
    std::string out;
    binaryToHexString(bytes.Data(), static_cast<std::int32_t>(bytes.Length()), nullptr, out);
    return out;
}


TEST(FindBuiltinKeySet, RowsInTableOrderWithTheConfiguredValues)
{
    const char *shared1 = "00112233445566778899AABBCCDDEEFF";
    const char *shared2 = "0F1E2D3C4B5A69788796A5B4C3D2E1F00123456789ABCDEFFEDCBA9876543210";
    struct Row {
        int kind;
        int number;
        std::string key;
        std::string key2;
    } rows[] = {
        {SC_BC_ALGO_3DES112, 101, shared1, shared2},
        {SC_BC_ALGO_AES, 211, shared1, shared2},
        {SC_BC_ALGO_AES256, 233, "A0A1A2A3A4A5A6A7A8A9AAABACADAEAFB0B1B2B3B4B5B6B7B8B9BABBBCBDBEBF",
         "C0C1C2C3C4C5C6C7C8C9CACBCCCDCECFD0D1D2D3D4D5D6D7D8D9DADBDCDDDEDFE0E1E2E3E4E5E6E7E8E9EAEBECEDEEEF"
         "F0F1F2F3F4F5F6F7F8F9FAFBFCFDFEFF"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.number);
        const SCSymKeySet *set = FindBuiltinKeySet(row.kind, nullptr);
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->kind, row.kind);
        EXPECT_EQ(set->number, row.number);
        EXPECT_EQ(set->reference, -1);
        EXPECT_EQ(set->flags, 0);
        EXPECT_EQ(set->keyLength, row.key.size() / 2);
        EXPECT_EQ(hexOf(set->key), row.key);
        EXPECT_EQ(hexOf(set->key2), row.key2);
        for (const SCSecretBytes &further : set->further) EXPECT_EQ(further.Length(), 0u);
        // One set per kind: none after it.
        EXPECT_EQ(FindBuiltinKeySet(row.kind, set), nullptr);
    }
    // The same records on every lookup; kinds without a set find none.
    EXPECT_EQ(FindBuiltinKeySet(SC_BC_ALGO_AES, nullptr), FindBuiltinKeySet(SC_BC_ALGO_AES, nullptr));
    for (int kind : {0, SC_BC_ALGO_DES, SC_BC_ALGO_3DES, SC_BC_ALGO_AES192, 7})
        EXPECT_EQ(FindBuiltinKeySet(kind, nullptr), nullptr) << kind;
    // A search after the 3DES_112 set still finds the AES one behind it.
    const SCSymKeySet *des = FindBuiltinKeySet(SC_BC_ALGO_3DES112, nullptr);
    EXPECT_EQ(FindBuiltinKeySet(SC_BC_ALGO_AES, des)->number, 211);
    // A record that is not one of the sets starts no search.
    SCSymKeySet stranger;
    EXPECT_EQ(FindBuiltinKeySet(SC_BC_ALGO_AES, &stranger), nullptr);
}

#else

TEST(FindBuiltinKeySet, NoSetWithoutConfiguredValues)
{
    for (int kind = 0; kind <= 7; ++kind) EXPECT_EQ(FindBuiltinKeySet(kind, nullptr), nullptr) << kind;
}

#endif

}  // namespace
