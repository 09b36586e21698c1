#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "src/TokenDesk/pintext.h"

namespace {

struct ConversionCase {
    std::uint32_t mode;
    const char *text;  // UTF-8
    int result;        // bytes, 0, -1
    std::vector<std::uint8_t> bytes;
};

class PinTextTest : public ::testing::TestWithParam<ConversionCase> {
protected:
    void SetUp() override { orvalis::platform::setAnsiCodePage("CP1250"); }
};

TEST_P(PinTextTest, ConvertsInItsMode)
{
    const ConversionCase &c = GetParam();
    const CString text = CString::fromUtf8(c.text);
    EXPECT_EQ(ConvertPinText(c.mode, nullptr, 0, text), c.result);
    std::uint8_t out[64] = {};
    ASSERT_EQ(ConvertPinText(c.mode, out, sizeof out, text), c.result);
    if (c.result > 0) {
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + c.result), c.bytes);
    }

    SecureBuffer buffer;
    buffer.Assign("old", 3);
    const bool converts = c.result >= 0 && c.mode <= PinEntryBase64;
    EXPECT_EQ(buffer.SetFromPinText(c.mode, text), converts);
    if (converts)
        EXPECT_EQ(std::vector<std::uint8_t>(buffer.data(), buffer.data() + buffer.size()), c.bytes);
    else
        EXPECT_EQ(std::string(reinterpret_cast<const char *>(buffer.data()), buffer.size()), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PinTextTest,
    ::testing::Values(
        // UTF-8
        ConversionCase{PinEntryUtf8, "1234", 4, {'1', '2', '3', '4'}},
        ConversionCase{PinEntryUtf8, "ąę", 4, {0xC4, 0x85, 0xC4, 0x99}},
        ConversionCase{PinEntryUtf8, "", 0, {}},
        // 8-bit: Polish letters are one byte each; a character CP1250 lacks is refused
        ConversionCase{PinEntryAnsi, "Łódź", 4, {0xA3, 0xF3, 0x64, 0x9F}},
        ConversionCase{PinEntryAnsi, "a?b", 3, {'a', '?', 'b'}},
        ConversionCase{PinEntryAnsi, "ab€", 3, {'a', 'b', 0x80}},
        ConversionCase{PinEntryAnsi, "añ", -1, {}},
        ConversionCase{PinEntryAnsi, "日本", -1, {}},
        // hexadecimal
        ConversionCase{PinEntryHex, "0a1B2c", 3, {0x0A, 0x1B, 0x2C}},
        ConversionCase{PinEntryHex, "0a:1b:2c", 3, {0x0A, 0x1B, 0x2C}},
        ConversionCase{PinEntryHex, "0a 1b 2c", 3, {0x0A, 0x1B, 0x2C}},
        ConversionCase{PinEntryHex, "1-2-0a", 3, {0x01, 0x02, 0x0A}},
        ConversionCase{PinEntryHex, "a;bc", 2, {0x0A, 0xBC}},
        ConversionCase{PinEntryHex, "0a:1b-2c", -1, {}},  // separators mixed
        ConversionCase{PinEntryHex, "0a 1b,2c", -1, {}},
        ConversionCase{PinEntryHex, "abc", -1, {}},       // odd without separators
        ConversionCase{PinEntryHex, "0a1g", -1, {}},
        ConversionCase{PinEntryHex, "0a:", -1, {}},
        ConversionCase{PinEntryHex, "0a::1b", -1, {}},
        ConversionCase{PinEntryHex, "123 45", -1, {}},
        ConversionCase{PinEntryHex, "0a 1b2c", -1, {}},
        ConversionCase{PinEntryHex, "0a1b 2c", -1, {}},
        ConversionCase{PinEntryHex, "7", -1, {}},
        // Base64
        ConversionCase{PinEntryBase64, "QUJD", 3, {'A', 'B', 'C'}},
        ConversionCase{PinEntryBase64, "QUI=", 2, {'A', 'B'}},
        ConversionCase{PinEntryBase64, "QUI", 2, {'A', 'B'}},
        ConversionCase{PinEntryBase64, "QQ==", 1, {'A'}},
        ConversionCase{PinEntryBase64, "QQ", 1, {'A'}},
        ConversionCase{PinEntryBase64, "QQ=A", -1, {}},   // data after "="
        ConversionCase{PinEntryBase64, "QUJD=", -1, {}},  // padding past a whole group
        ConversionCase{PinEntryBase64, "Q", -1, {}},
        ConversionCase{PinEntryBase64, "QU!D", -1, {}},
        ConversionCase{PinEntryBase64, "QUĄD", -1, {}},
        // unknown mode
        ConversionCase{7, "1234", 0, {}}));

TEST(PinText, BufferTooSmallLeavesNothing)
{
    std::uint8_t out[3] = {0x55, 0x55, 0x55};
    EXPECT_EQ(ConvertPinText(PinEntryUtf8, out, 2, u"1234", -1), -2);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(out[2], 0x55);
    EXPECT_EQ(ConvertPinText(PinEntryHex, out, 3, u"01 02 03", -1), 3);
}

TEST(PinText, LoneSurrogateIsNotText)
{
    const char16_t bad[] = {u'1', 0xD800, u'2', 0};
    EXPECT_EQ(ConvertPinText(PinEntryUtf8, nullptr, 0, bad, -1), -1);
    EXPECT_EQ(ConvertPinText(PinEntryAnsi, nullptr, 0, bad, -1), -1);
    const char16_t pair[] = {0xD83D, 0xDE00, 0};
    EXPECT_EQ(ConvertPinText(PinEntryUtf8, nullptr, 0, pair, -1), 4);
}

TEST(PinText, OverlongTextIsRefused)
{
    const std::u16string longText(kMaxPinTextLength + 1, u'1');
    EXPECT_EQ(ConvertPinText(PinEntryUtf8, nullptr, 0, longText.c_str(), -1), -1);
    SecureBuffer buffer;
    EXPECT_FALSE(buffer.SetFromPinText(PinEntryUtf8, longText.c_str(), static_cast<int>(longText.size())));
}

}  // namespace
