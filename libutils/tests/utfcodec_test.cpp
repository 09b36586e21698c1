/*
 * Checks the conversions between UTF-8 and UTF-16 in both byte orders of use: native units and
 * big-endian octets. The results share a convention: a count on success, 0 for refused or empty
 * input, and the negated size needed when the buffer is too small. A length of -1 means the text
 * is zero-terminated.
 */
#include "libutils/src/utfcodec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const std::string kPolish = "Zażółć gęślą jaźń";

std::u16string toUtf16(const std::string &text) {
    std::u16string out;
    EXPECT_TRUE(utf8ToWide(text.data(), static_cast<std::int32_t>(text.size()), out));
    return out;
}

// Converts in two passes: a null buffer of size 0 yields the octets needed, then the string of
// that size is filled.
std::string toUtf8(const std::u16string &units) {
    std::string out(static_cast<std::size_t>(utf16ToUtf8(units.data(), static_cast<std::int32_t>(units.size()), nullptr, 0)), '\0');
    utf16ToUtf8(units.data(), static_cast<std::int32_t>(units.size()), out.data(), static_cast<std::int32_t>(out.size()));
    return out;
}

TEST(Utf8, CheckAndLength) {
    struct Case {
        std::string text;
        int check;
        std::int32_t length;
    };
    // The check gives 0 for malformed text, 1 for pure ASCII and 2 for valid text beyond it. The
    // length of malformed text is the complement of the offset where decoding fails: "a\xC3" gives
    // ~2, the end of the input. A complement is negative even for offset 0, so it cannot pass for
    // a length.
    const Case cases[] = {
        {"abc", 1, 3},
        {kPolish, 2, 17},
        {"", 1, 0},
        {"\xC0\x80", 0, ~0},         // overlong
        {"a\xC3", 0, ~2},            // ends inside a sequence
        {"ab\x80", 0, ~2},           // stray continuation
        {"\xE0\x9F\xBF", 0, ~1},     // overlong three-byte form
        {"\xED\xA0\x80", 0, ~1},     // encoded surrogate
        {"x\xF4\x90\x80\x80", 0, ~2},  // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", 2, 1},  // four bytes: valid UTF-8
        {"\xE2\x82", 0, ~2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(utf8Check(c.text.data(), static_cast<std::int32_t>(c.text.size())), c.check);
        EXPECT_EQ(utf8Length(c.text.data(), static_cast<std::int32_t>(c.text.size())), c.length);
    }
    EXPECT_EQ(utf8Length("abc", -1), 3);
    EXPECT_EQ(utf8Length(nullptr, 3), 0);
}

TEST(Utf8, ToUtf16BasicPlaneOnly) {
    const std::u16string wide = toUtf16(kPolish);
    EXPECT_EQ(wide, u"Zażółć gęślą jaźń");
    EXPECT_EQ(toUtf8(wide), kPolish);

    const std::string emoji = "a\xF0\x9F\x98\x80";
    char16_t out[8];
    EXPECT_EQ(utf8ToUtf16(emoji.data(), -1, out, 8), 0);
    EXPECT_EQ(utf8ToUtf16("\xC0\x80", 2, out, 8), 0);
    EXPECT_EQ(utf8ToUtf16("abc", 3, nullptr, 0), 3);
    EXPECT_EQ(utf8ToUtf16("abc", 3, out, 2), -3);
    std::u16string none;
    // The bool result separates empty text, which succeeds, from refused text; the count of
    // utf8ToUtf16 is 0 for refused text.
    EXPECT_TRUE(utf8ToWide("", -1, none));
    EXPECT_TRUE(none.empty());
    EXPECT_FALSE(utf8ToWide(emoji.data(), -1, none));
}

TEST(Utf16, EachUnitSeparately) {
    // The surrogate pair D83D DE00 is not joined into one four-byte sequence: each half becomes
    // three octets of its own.
    const char16_t units[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};
    char out[32];
    const std::int32_t n = utf16ToUtf8(units, -1, out, sizeof out);
    EXPECT_EQ(n, 1 + 2 + 3 + 3 + 3);
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), "A\xC3\xA9\xE2\x82\xAC\xED\xA0\xBD\xED\xB8\x80");
    EXPECT_EQ(utf16ToUtf8(units, 3, out, 5), -6);
    EXPECT_EQ(utf16ToUtf8(units, 0, out, 5), 0);

    // Lengths here are in octets, so an odd one is refused. With -1 the end is a whole zero unit;
    // the zero octet that opens 0x0041 does not stop it.
    const std::uint8_t be[] = {0x00, 0x41, 0x01, 0x05, 0x20, 0xAC, 0x00, 0x00};
    EXPECT_EQ(utf16beToUtf8(be, 6, out, sizeof out), 6);
    EXPECT_EQ(std::string(out, 6), "A\xC4\x85\xE2\x82\xAC");
    EXPECT_EQ(utf16beToUtf8(be, -1, out, sizeof out), 6);
    EXPECT_EQ(utf16beToUtf8(be, 5, out, sizeof out), 0);
    EXPECT_EQ(utf16beToUtf8(be, 0, out, sizeof out), 0);
}

TEST(Utf16, LongBigEndianTextLeavesTheStackBuffer) {
    std::vector<std::uint8_t> be;
    std::string expected;
    for (int i = 0; i < 5000; ++i) {
        be.push_back(0x01);
        be.push_back(0x42);  // U+0142 ł
        expected += "\xC5\x82";
    }
    // The buffer has exactly the 10000 octets of the result, so no room for a terminator is
    // required.
    std::string out(expected.size(), '\0');
    EXPECT_EQ(utf16beToUtf8(be.data(), static_cast<std::int32_t>(be.size()), out.data(), static_cast<std::int32_t>(out.size())),
              10000);
    EXPECT_EQ(out, expected);
}

}  // namespace
