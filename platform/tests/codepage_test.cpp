/*
 * Checks the choice of the ANSI code page and the conversions between it and UTF-16. The helpers
 * convert in two calls, one without a buffer for the length and one that fills a buffer of that
 * size, and expect both to give the same count.
 */
#include "codepage/codepage.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

namespace {

using namespace orvalis::platform;

std::u16string toUtf16(const std::string &ansi) {
    const std::int64_t n = ansiToUtf16(ansi.data(), ansi.size(), nullptr, 0);
    EXPECT_GE(n, 0);
    // A failed length query gives -1, which as a size would ask for a huge string; it becomes 0
    // and the expectation above reports the failure.
    std::u16string out(static_cast<std::size_t>(n < 0 ? 0 : n), u'\0');
    EXPECT_EQ(ansiToUtf16(ansi.data(), ansi.size(), out.data(), out.size()), n);
    return out;
}

std::string toAnsi(const std::u16string &units) {
    const std::int64_t n = utf16ToAnsi(units.data(), units.size(), nullptr, 0);
    EXPECT_GE(n, 0);
    std::string out(static_cast<std::size_t>(n < 0 ? 0 : n), '\0');
    EXPECT_EQ(utf16ToAnsi(units.data(), units.size(), out.data(), out.size()), n);
    return out;
}

class CodePage : public testing::Test {
protected:
    // The chosen code page and the environment belong to the process, so a test must not leave its
    // own values to the next one.
    void TearDown() override {
        setAnsiCodePage("");
        ::unsetenv("ORVALIS_ANSI_CODEPAGE");
    }
};

TEST_F(CodePage, DefaultsToWindows1250AndIsConfigurable) {
    ::unsetenv("ORVALIS_ANSI_CODEPAGE");
    EXPECT_EQ(ansiCodePage(), "CP1250");
    ::setenv("ORVALIS_ANSI_CODEPAGE", "CP1252", 1);
    EXPECT_EQ(ansiCodePage(), "CP1252");
    // The variable still says CP1252 here, so this shows that an explicit choice wins over the
    // environment.
    setAnsiCodePage("ISO-8859-2");
    EXPECT_EQ(ansiCodePage(), "ISO-8859-2");
    EXPECT_EQ(toUtf16("\xB1"), u"ą");
    setAnsiCodePage("no-such-code-page");
    EXPECT_EQ(ansiToUtf16("a", 1, nullptr, 0), -1);
    EXPECT_EQ(utf16ToAnsi(u"a", 1, nullptr, 0), -1);
}

TEST_F(CodePage, ConversionsBothWays) {
    setAnsiCodePage("CP1250");
    EXPECT_EQ(toUtf16("\xB9\xEA\x80 x"), u"ąę€ x");
    // The literal is split because a hex escape takes every hex digit that follows: "\x81b" would
    // be one escape, not two characters.
    EXPECT_EQ(toUtf16("a\x81" "b"), u"a\uFFFD" "b");  // undefined byte
    EXPECT_EQ(toAnsi(u"ąę€ x"), "\xB9\xEA\x80 x");
    EXPECT_EQ(toAnsi(u"a\u4E2D" "b"), "a?b");        // not in the code page
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    EXPECT_EQ(toAnsi(std::u16string(lone, 3)), "a?b");

    // A small output buffer: what fits is stored, the whole length counted.
    char16_t two[2] = {u'#', u'#'};
    EXPECT_EQ(ansiToUtf16("abcd", 4, two, 2), 4);
    EXPECT_EQ(std::u16string(two, 2), u"ab");
    char one[1] = {'#'};
    EXPECT_EQ(utf16ToAnsi(u"xyz", 3, one, 1), 3);
    EXPECT_EQ(one[0], 'x');

    const std::string big(10000, '\xB3');
    EXPECT_EQ(toUtf16(big), std::u16string(10000, u'ł'));
}

}  // namespace
