#include "src/TokenDesk/textconv.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct FromUtf8Case {
    const char *name;
    std::string bytes;
    int length;  // -2: the byte count
    std::u16string expected;
};

class CStringFromUtf8Cases : public testing::TestWithParam<FromUtf8Case> {};

TEST_P(CStringFromUtf8Cases, Decodes)
{
    const FromUtf8Case &c = GetParam();
    const int length = c.length == -2 ? static_cast<int>(c.bytes.size()) : c.length;
    const CString text = CStringFromUtf8(c.bytes.data(), length);
    EXPECT_FALSE(text.isNull());
    EXPECT_EQ(text.toStdU16String(), c.expected);
    EXPECT_EQ(Utf8ToCString(c.bytes.data(), length), text);
}

INSTANTIATE_TEST_SUITE_P(
    TextConv, CStringFromUtf8Cases,
    testing::Values(FromUtf8Case{"TwoByteL", "\xC5\x82", -2, u"ł"},
                    FromUtf8Case{"CutSequence", "\xC5", -2, u""},
                    FromUtf8Case{"FourByteSequence", "a\xF0\x9F\x98\x80", -2, u""},
                    FromUtf8Case{"Overlong", "\xC0\xAF", -2, u""},
                    FromUtf8Case{"UpToTerminator", std::string("ab\0cd", 5), -1, u"ab"},
                    FromUtf8Case{"ExactLength", std::string("ab\0cd", 5), 5, std::u16string(u"ab\0cd", 5)},
                    FromUtf8Case{"PrefixOnly", "Błąd", 1, u"B"},
                    FromUtf8Case{"LengthZero", "abc", 0, u""}),
    [](const testing::TestParamInfo<FromUtf8Case> &info) { return std::string(info.param.name); });

TEST(TextConv, NullInputsGiveEmptyTexts)
{
    EXPECT_TRUE(CStringFromUtf8(nullptr, 5).isEmpty());
    EXPECT_FALSE(CStringFromUtf8(nullptr, 5).isNull());
    EXPECT_TRUE(CStringFromWide(nullptr, -1).isEmpty());
    EXPECT_EQ(CStringToUtf8(nullptr, 3), "");
    EXPECT_TRUE(Utf8BytesToCString(nullptr, 4).isEmpty());
}

TEST(TextConv, WideTextsByLength)
{
    const char16_t text[] = u"Zażółć";
    EXPECT_EQ(CStringFromWide(text, -1), QString::fromUtf8("Zażółć"));
    EXPECT_EQ(CStringFromWide(text, 3), QString::fromUtf8("Zaż"));
    EXPECT_TRUE(CStringFromWide(text, 0).isEmpty());
}

TEST(TextConv, ToUtf8)
{
    EXPECT_EQ(ToUtf8String(QString::fromUtf8("Błąd")), "\x42\xC5\x82\xC4\x85\x64");
    EXPECT_EQ(ToUtf8String(QString()), "");
    EXPECT_EQ(ToUtf8String(EmptyCString()), "");
    // A surrogate pair is one four-byte sequence.
    EXPECT_EQ(CStringToUtf8(u"\U0001F600", -1), "\xF0\x9F\x98\x80");
    // -1 stops at the terminator, a length takes exactly that many units.
    const char16_t withZero[] = {u'a', 0, u'b'};
    EXPECT_EQ(CStringToUtf8(withZero, -1), "a");
    EXPECT_EQ(CStringToUtf8(withZero, 3), std::string("a\0b", 3));
}

TEST(TextConv, UnpairedSurrogatesRaise)
{
    for (const std::u16string &text : {std::u16string(u"a\xD800"), std::u16string(u"\xD800x"),
                                       std::u16string(u"\xDC00"), std::u16string(u"x\xDFFFy")}) {
        try {
            CStringToUtf8(text.data(), static_cast<int>(text.size()));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "Nie można skonwertować napisu");
        }
    }
}

TEST(TextConv, FixedWidthFields)
{
    EXPECT_EQ(Utf8BytesToCString("Karta   ", 8), QString::fromUtf8("Karta   "));
    EXPECT_EQ(Utf8BytesToCString("PIN\0zzz", 7), QString::fromUtf8("PIN"));
    EXPECT_EQ(Utf8BytesToCString("Zaż\xC3", 5), EmptyCString());
    // The length bounds the read: no terminator is needed.
    const char field[4] = {'a', 'b', 'c', 'd'};
    EXPECT_EQ(Utf8BytesToCString(field, 4), QString::fromUtf8("abcd"));
}

TEST(TextConv, HexTexts)
{
    const unsigned char bytes[] = {0x0A, 0x1B, 0xFF};
    EXPECT_EQ(BytesToHexString(bytes, 3), "0A 1B FF");
    EXPECT_EQ(BytesToHexString(bytes, 3, ""), "0A1BFF");
    EXPECT_EQ(BytesToHexString(bytes, 3, ":"), "0A:1B:FF");
    EXPECT_EQ(BytesToHexString(bytes, 0), "");
    EXPECT_EQ(BytesToHexCString(bytes, 2), QString::fromUtf8("0A 1B"));
    CString out = QString::fromUtf8("old");
    HexText(bytes, 1, out);
    EXPECT_EQ(out, QString::fromUtf8("0A"));
}

}  // namespace
