/*
 * Tests the conversions between ANSI code pages, UTF-8 and big-endian UTF-16. The table-based
 * CP1250 function is checked alone and then against the system converter, which follows the code
 * page set through the platform layer. Tests that depend on this setting use the AnsiCodePage
 * fixture, while the helpers viaAnsi and toAnsi also expect the conversion itself to succeed.
 */
#include "libutils/src/ansicodec.h"

#include <string>

#include <gtest/gtest.h>

#include "codepage/codepage.h"

namespace {

std::string viaAnsi(const std::string &ansi) {
    std::string out;
    EXPECT_TRUE(ansiToUtf8String(ansi.data(), static_cast<std::int32_t>(ansi.size()), out));
    return out;
}

std::string toAnsi(const std::string &utf8) {
    std::string out;
    EXPECT_TRUE(utf8ToAnsiString(utf8.data(), static_cast<std::int32_t>(utf8.size()), out));
    return out;
}

class AnsiCodePage : public testing::Test {
protected:
    // Runs before each test of the fixture, so a test may switch to another code page without
    // affecting the next one.
    void SetUp() override { orvalis::platform::setAnsiCodePage("CP1250"); }
    void TearDown() override { orvalis::platform::setAnsiCodePage(""); }
};

TEST(Cp1250, TableCases) {
    char out[8];
    // B9 is "ą" (U+0105) in CP1250, two bytes in UTF-8.
    EXPECT_EQ(cp1250ToUtf8("\xB9", 1, out, sizeof out), 2);
    EXPECT_EQ(std::string(out, 2), "\xC4\x85");
    // 81 has no character in CP1250 and comes out as U+FFFD, three bytes.
    EXPECT_EQ(cp1250ToUtf8("\x81", 1, out, sizeof out), 3);
    EXPECT_EQ(std::string(out, 3), "\xEF\xBF\xBD");
    // One byte for "a" and three for the euro sign; the length -1 means up to the terminating
    // zero.
    EXPECT_EQ(cp1250ToUtf8("a\x80", -1, nullptr, 0), 4);
    // Too small: the whole characters that fit.
    char small[3] = {'x', 'x', 'x'};
    // Needs 1 + 2 + 3 = 6 bytes; the first two characters fill the three available.
    EXPECT_EQ(cp1250ToUtf8("a\xB9\x80", 3, small, 3), -6);
    EXPECT_EQ(std::string(small, 3), "a\xC4\x85");
    char tiny[2] = {'x', 'x'};
    EXPECT_EQ(cp1250ToUtf8("a\x80", 2, tiny, 2), -4);
    // The euro sign does not fit into the one byte left, so that byte keeps its "x".
    EXPECT_EQ(std::string(tiny, 2), "ax");
}

TEST_F(AnsiCodePage, TableAgreesWithTheSystemConverterOnEveryByte) {
    std::string all;
    // Starts at 1, so the zero byte is not covered; 255 bytes remain.
    for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
    std::string table(static_cast<std::size_t>(cp1250ToUtf8(all.data(), 255, nullptr, 0)), '\0');
    cp1250ToUtf8(all.data(), 255, table.data(), static_cast<std::int32_t>(table.size()));
    EXPECT_EQ(viaAnsi(all), table);
}

TEST_F(AnsiCodePage, PolishTextBothWays) {
    const std::string utf8 = "Zażółć gęślą jaźń €";
    const std::string ansi = "Za\xBF\xF3\xB3\xE6 g\xEA\x9C\x6C\xB9 ja\x9F\xF1 \x80";
    EXPECT_EQ(toAnsi(utf8), ansi);
    EXPECT_EQ(viaAnsi(ansi), utf8);
    // Characters the code page lacks become "?".
    EXPECT_EQ(toAnsi("a\xE4\xB8\xAD" "b"), "a?b");
    char out[4];
    // Five bytes are needed and four are available, hence the negated size.
    EXPECT_EQ(utf8ToAnsi("abcde", 5, out, 4), -5);
    EXPECT_EQ(utf8ToAnsi("abc", 3, nullptr, 0), 3);
    // An overlong zero, refused as invalid UTF-8; the next check refuses a valid sequence of four
    // bytes.
    EXPECT_EQ(utf8ToAnsi("\xC0\x80", 2, out, 4), 0);
    EXPECT_EQ(utf8ToAnsi("\xF0\x9F\x98\x80", 4, out, 4), 0);
    // Filled beforehand, so the check shows that the conversion clears its output.
    std::string empty = "x";
    EXPECT_TRUE(ansiToUtf8String("", 0, empty));
    EXPECT_TRUE(empty.empty());
    // C3 announces a second byte that never comes.
    EXPECT_FALSE(utf8ToAnsiString("\xC3", 1, empty));
}

TEST_F(AnsiCodePage, BigEndianUtf16) {
    // "Łódź" and the euro sign.
    const char utf16[] = {0x01, 0x41, 0x00, static_cast<char>(0xF3), 0x00, 0x64, 0x01, 0x7A, 0x20, static_cast<char>(0xAC)};
    char out[8] = {};
    // Ten bytes are five units, and each of these characters takes one byte in CP1250.
    EXPECT_EQ(utf16BeToAnsi(utf16, 10, nullptr, 0), 5);
    EXPECT_EQ(utf16BeToAnsi(utf16, 10, out, 4), -5);
    ASSERT_EQ(utf16BeToAnsi(utf16, 10, out, 8), 5);
    // The literal is split because "d" is a hexadecimal digit and would otherwise be read as part
    // of \xF3.
    EXPECT_EQ(std::string(out, 5), "\xA3\xF3" "d\x9F\x80");
    // An odd byte count gives 0, and so do zero and, below, a negative count, which does not mean
    // "up to the terminating zero" here.
    EXPECT_EQ(utf16BeToAnsi(utf16, 9, out, 8), 0);
    EXPECT_EQ(utf16BeToAnsi(utf16, 0, out, 8), 0);
    EXPECT_EQ(utf16BeToAnsi(utf16, -2, out, 8), 0);
    EXPECT_EQ(utf16BeToAnsi(nullptr, 2, out, 8), 0);
    // A surrogate pair lies outside what utf8ToAnsi takes.
    const char pair[] = {static_cast<char>(0xD8), 0x3D, static_cast<char>(0xDE), 0x00};
    EXPECT_EQ(utf16BeToAnsi(pair, 4, out, 8), 0);
}

TEST_F(AnsiCodePage, OtherCodePagesAndLongTexts) {
    orvalis::platform::setAnsiCodePage("CP1252");
    EXPECT_EQ(viaAnsi("caf\xE9"), "café");
    // CP1252 has "é" but not "ł", which becomes "?".
    EXPECT_EQ(toAnsi("café ł"), "caf\xE9 ?");
    orvalis::platform::setAnsiCodePage("no-such-code-page");
    char out[8];
    // With an unknown code page even plain ASCII text fails.
    EXPECT_EQ(ansiToUtf8("abc", 3, out, 8), 0);
    orvalis::platform::setAnsiCodePage("CP1250");
    // Each B3 is "ł", two bytes in UTF-8, so the texts are 6000 and 12000 bytes long and exercise
    // sizes far above those of the other tests.
    std::string longAnsi(6000, '\xB3');
    std::string longUtf8;
    for (int i = 0; i < 6000; ++i) longUtf8 += "ł";
    EXPECT_EQ(viaAnsi(longAnsi), longUtf8);
    EXPECT_EQ(toAnsi(longUtf8), longAnsi);
}

}  // namespace
