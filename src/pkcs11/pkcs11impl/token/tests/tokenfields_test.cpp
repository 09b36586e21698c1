#include "src/pkcs11/pkcs11impl/token/tokenfields.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string fieldText(const CK_UTF8CHAR *field, std::size_t size)
{
    return std::string(reinterpret_cast<const char *>(field), size);
}

TEST(PadBlankField, CutsAndPads)
{
    // 31 ASCII bytes, then "ż" (C5 BC) across the 32-byte boundary.
    const std::string across = std::string(31, 'a') + "\xC5\xBC" + "bbbbbbb";
    // Not UTF-8: cut at the field size whatever the bytes.
    const std::string invalid = std::string(31, 'a') + "\xC5" + "\xFF" + "bbbbbbb";
    struct Case {
        const char *name;
        std::string text;
        std::int32_t length;
        std::string field;
    } cases[] = {
        {"short", "KALVEX", -1, "KALVEX" + std::string(26, ' ')},
        {"length given", "KALVEX card", 6, "KALVEX" + std::string(26, ' ')},
        {"exact", std::string(32, 'x'), -1, std::string(32, 'x')},
        {"character across the end", across, -1, std::string(31, 'a') + " "},
        {"character ending at the end", std::string(30, 'a') + "\xC5\xBC" + "b", -1,
         std::string(30, 'a') + "\xC5\xBC"},
        {"three-byte character", std::string(30, 'a') + "\xE2\x82\xAC", -1, std::string(30, 'a') + "  "},
        {"not UTF-8", invalid, -1, invalid.substr(0, 32)},
        {"empty", "", 0, std::string(32, ' ')},
    };
    for (const Case &c : cases) {
        CK_UTF8CHAR field[33];
        field[32] = 0x7F;
        PadBlankField(field, 32, c.text.c_str(), c.length);
        EXPECT_EQ(fieldText(field, 32), c.field) << c.name;
        EXPECT_EQ(field[32], 0x7F) << c.name;
    }
}

TEST(FormatSerialField, HexDigitsOfAllOrTheLastEightBytes)
{
    const std::uint8_t ten[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    const std::uint8_t three[] = {0xAB, 0x0C, 0xFF};
    struct Case {
        const std::uint8_t *data;
        CK_ULONG length;
        std::string field;
    } cases[] = {
        {ten, 10, "0203040506070809"},
        {ten, 8, "0001020304050607"},
        {three, 3, "AB0CFF          "},
        {three, 0, std::string(16, ' ')},
    };
    for (const Case &c : cases) {
        CK_CHAR field[17];
        field[16] = 0x7F;
        FormatSerialField(field, c.data, c.length);
        EXPECT_EQ(fieldText(field, 16), c.field);
        EXPECT_EQ(field[16], 0x7F);
    }
}

TEST(CopyOutValue, TwoCallConvention)
{
    const CK_BYTE value[] = {1, 2, 3};
    CK_BYTE buffer[4] = {9, 9, 9, 9};
    CK_ULONG length = 0;
    EXPECT_FALSE(CopyOutValue(buffer, nullptr, value, 3));
    EXPECT_TRUE(CopyOutValue(nullptr, &length, value, 3));
    EXPECT_EQ(length, 3u);
    length = 2;
    EXPECT_FALSE(CopyOutValue(buffer, &length, value, 3));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(buffer[0], 9);
    length = 4;
    EXPECT_TRUE(CopyOutValue(buffer, &length, value, 3));
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::memcmp(buffer, "\x01\x02\x03\x09", 4), 0);
    EXPECT_TRUE(CopyOutValue(buffer, &length, value, CK_UNAVAILABLE_INFORMATION));
    EXPECT_EQ(length, CK_UNAVAILABLE_INFORMATION);
}

TEST(CopyToAttribute, SizesCopiesAndRefusesShortBuffers)
{
    const CK_BYTE value[] = {1, 2, 3};
    CK_BYTE buffer[4] = {9, 9, 9, 9};
    CK_ATTRIBUTE sizing{CKA_VALUE, nullptr, 0};
    EXPECT_TRUE(CopyToAttribute(&sizing, value, 3));
    EXPECT_EQ(sizing.ulValueLen, 3u);
    CK_ATTRIBUTE shortBuffer{CKA_VALUE, buffer, 2};
    EXPECT_FALSE(CopyToAttribute(&shortBuffer, value, 3));
    EXPECT_EQ(shortBuffer.ulValueLen, CK_UNAVAILABLE_INFORMATION);
    EXPECT_EQ(buffer[0], 9);
    CK_ATTRIBUTE room{CKA_VALUE, buffer, 4};
    EXPECT_TRUE(CopyToAttribute(&room, value, 3));
    EXPECT_EQ(room.ulValueLen, 3u);
    EXPECT_EQ(std::memcmp(buffer, "\x01\x02\x03\x09", 4), 0);
    CK_ATTRIBUTE unavailable{CKA_VALUE, buffer, 4};
    EXPECT_TRUE(CopyToAttribute(&unavailable, value, CK_UNAVAILABLE_INFORMATION));
    EXPECT_EQ(unavailable.ulValueLen, CK_UNAVAILABLE_INFORMATION);
}

}  // namespace
