/*
 * Checks the conversions between bytes and hexadecimal text: bytes to digits in a caller's buffer
 * or a std::string, sixteen bytes to GUID text, and text back to bytes. The buffer forms return a
 * count and accept a null output, so the tests compare the counting call with the writing one.
 */
#include "libutils/src/hexcodec.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(BinaryToHex, UpperCaseDigitsWithSeparator) {
    const std::uint8_t bytes[] = {0x0A, 0xFF};
    char out[16] = {};
    // Two bytes give four digits and one separator between them, 2 * 2 + 1 = 5; the count leaves
    // out the terminator.
    EXPECT_EQ(binaryToHex(bytes, 2, out, ":"), 5);
    EXPECT_STREQ(out, "0A:FF");
    // The four digits take the whole array, the old terminator included, so the comparison needs
    // an explicit length.
    char untouched[4] = "zzz";
    EXPECT_EQ(binaryToHex(bytes, 2, nullptr, ":"), 5);
    EXPECT_EQ(binaryToHex(bytes, 2, untouched, nullptr), 4);
    EXPECT_EQ(std::string(untouched, 4), std::string("0AFF"));
    EXPECT_EQ(binaryToHex(bytes, 0, out, ":"), 0);

    std::string text;
    const std::uint8_t three[] = {0x00, 0x5c, 0xe1};
    binaryToHexString(three, 3, ", ", text);
    EXPECT_EQ(text, "00, 5C, E1");
    binaryToHexString(three, 0, ", ", text);
    EXPECT_EQ(text, "");
}

TEST(BinaryToHex, LowerCaseDigitsWithSeparator) {
    const std::uint8_t bytes[] = {0x0A, 0xFF, 0x5c};
    char out[16] = {};
    EXPECT_EQ(binaryToHexLower(bytes, 3, out, " "), 8);
    EXPECT_STREQ(out, "0a ff 5c");
    EXPECT_EQ(binaryToHexLower(bytes, 0, out, " "), 0);

    std::string text = "kept";
    binaryToHexLowerString(bytes, 2, nullptr, text);
    EXPECT_EQ(text, "0aff");
    binaryToHexLowerString(bytes, 0, nullptr, text);
    EXPECT_EQ(text, "");

    // Source and target share the string's storage, so the text has to be complete before the
    // target changes.
    std::string self = "\x01\xfe";
    binaryToHexString(self.data(), 2, ":", self);
    EXPECT_EQ(self, "01:FE");
}

TEST(GuidText, LayoutCaseAndBraces) {
    // Each byte has a value of its own, so its place in the text shows where it went. The Windows
    // layout reverses the first four bytes and the next two pairs (00 11 22 33 becomes 33221100)
    // and leaves the last eight in order.
    const std::uint8_t bytes[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                    0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const struct {
        GuidLayout layout;
        bool upperCase, braces;
        const char *text;
    } cases[] = {
        {GuidLayout::TextOrder, true, false, "00112233-4455-6677-8899-AABBCCDDEEFF"},
        {GuidLayout::TextOrder, false, true, "{00112233-4455-6677-8899-aabbccddeeff}"},
        {GuidLayout::WindowsStructure, false, false, "33221100-5544-7766-8899-aabbccddeeff"},
        {GuidLayout::WindowsStructure, true, true, "{33221100-5544-7766-8899-AABBCCDDEEFF}"},
    };
    for (const auto &c : cases) EXPECT_EQ(guidText(bytes, c.layout, c.upperCase, c.braces), c.text) << c.text;
}

TEST(HexToBinary, Cases) {
    struct Case {
        const char *text;
        std::vector<std::uint8_t> bytes;
        std::int32_t result;
    };
    // White space ends a byte: "A B" is 0A 0B, while "abc" is AB and a lone C, read as 0C.
    const Case cases[] = {
        {"0a ff", {0x0A, 0xFF}, 2},
        {"abc", {0xAB, 0x0C}, 2},
        {"A B", {0x0A, 0x0B}, 2},
        {"\t0102\r\n03 ", {0x01, 0x02, 0x03}, 3},
        {"", {}, 0},
        {"0x10", {}, kHexInvalid},
        {"12 g", {}, kHexInvalid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        std::uint8_t out[8] = {};
        // A length of -1 takes the text up to its terminator.
        const std::int32_t r = hexToBinary(c.text, -1, out, sizeof out);
        EXPECT_EQ(r, c.result);
        if (r >= 0) {
            EXPECT_EQ(std::vector<std::uint8_t>(out, out + r), c.bytes);
        }
        // A null output only counts, so its size of 0 doesn't turn the result negative.
        EXPECT_EQ(hexToBinary(c.text, -1, nullptr, 0), c.result);
    }
    // No negated count can equal this value, since counts end at 0x7FFFFFFF.
    EXPECT_EQ(kHexInvalid, static_cast<std::int32_t>(0x80000000u));
}

TEST(HexToBinary, TooSmallOutputKeepsWhatFitsAndNegatesTheCount) {
    // The 0x77 lies behind the one byte offered and must survive.
    std::uint8_t out[2] = {0, 0x77};
    EXPECT_EQ(hexToBinary("0aff", -1, out, 1), -2);
    EXPECT_EQ(out[0], 0x0A);
    EXPECT_EQ(out[1], 0x77);
    EXPECT_EQ(hexToBinary("0aff00", 4, out, 2), 2);  // the given length only
}

}  // namespace
