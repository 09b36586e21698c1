/*
 * Compares the string helpers with fixed expected results, and the text of system error codes with
 * what strerror gives.
 */
#include "libutils/src/strutil.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/sysmessage.h"

namespace {

TEST(StringFunctions, CaseTrimReplaceSplit) {
    // Only ASCII letters change case: the UTF-8 octets of ą and Ę come through both calls
    // unaltered.
    std::string s = "MiXeD ąĘ 1";
    stringToLower(s);
    EXPECT_EQ(s, "mixed ąĘ 1");
    stringToUpper(s);
    EXPECT_EQ(s, "MIXED ąĘ 1");

    // The zero octet is added as a counted string, because a plain literal would end at it;
    // trimming takes it and \v off the end as well.
    std::string padded(" \t\r\n");
    padded += std::string("a b", 3) + std::string(1, '\0') + " \v";
    trimString(padded);
    EXPECT_EQ(padded, "a b");
    std::string blank(" \0 ", 3);
    trimString(blank);
    EXPECT_EQ(blank, "");

    // Replaced text is not scanned again: each of the three letters doubles once, giving six. An
    // empty pattern changes nothing.
    std::string r = "aaa";
    replaceAll(r, "a", "aa");
    EXPECT_EQ(r, "aaaaaa");
    r = "a.b.c";
    replaceAll(r, ".", "");
    EXPECT_EQ(r, "abc");
    replaceAll(r, "", "x");
    EXPECT_EQ(r, "abc");

    // Empty pieces are dropped, and separators match from the left: in "b---c" the first two
    // dashes separate and the third stays in "-c".
    EXPECT_EQ(splitString(",a,,b,", ","), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(splitString("a--b---c", "--"), (std::vector<std::string>{"a", "b", "-c"}));
    EXPECT_EQ(splitString("", ","), std::vector<std::string>{});
}

// Outside text in a log line: control characters escaped, and a backslash
// only where it would read as an escape.
TEST(StringFunctions, LogTextStaysOnOneLine) {
    const struct {
        std::string text, logged;
    } cases[] = {
        {"CN=Jan, O=Firma", "CN=Jan, O=Firma"},
        {"a\nb", "a\\nb"},
        {"a\nb\r\tc", "a\\nb\\r\\tc"},
        {std::string("\0\x01\x1F\x7F", 4), "\\x00\\x01\\x1F\\x7F"},
        {"Zażółć \x80\xFF", "Zażółć \x80\xFF"},
        // Text that looks like an escape differs from one.
        {"a\\nb", "a\\x5Cnb"},
        {"\\x41\\t\\r", "\\x5Cx41\\x5Ct\\x5Cr"},
        // Other backslashes stay: paths, container names, a backslash before an escape.
        {"Software\\Quenzel\\Kalvex", "Software\\Quenzel\\Kalvex"},
        {"\\\\.\\Czytnik 0\\kontener", "\\\\.\\Czytnik 0\\kontener"},
        {"a\\\n", "a\\\\n"},
        {"end\\", "end\\"},
        {"", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(escapeLogText(c.text), c.logged) << c.text;
}

TEST(SystemMessage, TextOfErrorCodes) {
    const char *shared = formatSystemMessage(ENOENT, nullptr, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared, std::strerror(ENOENT));
    char buf[8];
    // Eight octets hold seven characters and the terminator, so longer text is cut. A null buffer
    // gets shared text only with size 0; with size 8 the result is null.
    EXPECT_EQ(formatSystemMessage(ENOENT, buf, sizeof buf), buf);
    EXPECT_EQ(std::string(buf), std::string(std::strerror(ENOENT)).substr(0, 7));
    EXPECT_EQ(formatSystemMessage(ENOENT, nullptr, 8), nullptr);
    // Code -1 stands for the current errno, so errno is set just before the call.
    errno = EACCES;
    EXPECT_STREQ(formatSystemMessage(-1, nullptr, 0), std::strerror(EACCES));
    EXPECT_EQ(formatSystemMessage(987654, nullptr, 0), nullptr);
}

}  // namespace
