/*
 * Checks the words, abbreviations and numbers accepted as option values, the names printed for
 * modes, and the macros in a log file name. The parser tests run tables of inputs, passing -1 as
 * the second argument and expecting it back for text that is not recognised. The log file test
 * sets HOME in its own process before expanding anything, since the expected path depends on it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "src/pkcs11/pkcs11impl/module/logfilename.h"
#include "src/pkcs11/pkcs11impl/module/modewords.h"

namespace {

TEST(HotplugWords, NamesAbbreviationsAndNumbers) {
    // Case, dashes and blanks do not matter ("expan-ding", "  c o m  "). An abbreviation can be
    // too short: "of" gives 0, but "o" gives -1. Null and empty text give -1 as well.
    const struct {
        const char *text;
        std::int32_t mode;
    } cases[] = {
        {"EXP", 2},      {"expan-ding", 2}, {"Full", 3},  {"real", 3},   {"o", -1},   {"of", 0},
        {"opt", 2},      {"3", 3},          {"7", -1},    {"0", 0},      {"0x2", 2},  {"", -1},
        {"  c o m  ", 1}, {"fast", -1},     {"disabled", 0}, {nullptr, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ParseHotplugMode(c.text, -1), c.mode) << (c.text ? c.text : "<null>");
    EXPECT_STREQ(HotplugModeName(0), "disable");
    EXPECT_STREQ(HotplugModeName(2), "expanding");
    EXPECT_STREQ(HotplugModeName(9), "<invalid: 9>");
}

// Parsing and naming are not inverse: "true" parses to 0x000, which is named "auto", while "true"
// is the name of 0x100.
TEST(SecureMessagingWords, BooleanWordsFirstThenTableThenNumbers) {
    const struct {
        const char *text;
        std::int32_t mode;
    } cases[] = {
        {"true", 0x000},     {"on", 0x000},        {"no", 0x200},       {"required", 0x400},
        {"enable", 0x300},   {"IfSupported", 0x300}, {"auto", 0x000},   {"req", -1},
        {"ignore", 0x400},   {"3", 0x300},         {"1", 0x000},        {"5", -1},
        {"a", -1},           {"required-always", 0x400}, {"bogus", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(ParseSecureMessagingMode(c.text, -1), c.mode) << c.text;
    EXPECT_STREQ(SecureMessagingModeName(0x000), "auto");
    EXPECT_STREQ(SecureMessagingModeName(0x100), "true");
    EXPECT_STREQ(SecureMessagingModeName(0x200), "disabled");
    EXPECT_STREQ(SecureMessagingModeName(0x300), "enable");
    EXPECT_STREQ(SecureMessagingModeName(0x400), "on");
    // An unknown mode is printed in decimal: 0x500 is 1280.
    EXPECT_STREQ(SecureMessagingModeName(0x500), "<invalid: 1280>");
}

TEST(LogFileName, HomeMacrosAndDollars) {
    ::setenv("HOME", "/home/tester", 1);
    EXPECT_EQ(ExpandLogFileName(nullptr), "");
    EXPECT_EQ(ExpandLogFileName("~/plain.log"), "/home/tester/plain.log");
    // "$$" gives one dollar; an unknown macro such as "$x" and a dollar at the end stay as they
    // are.
    EXPECT_EQ(ExpandLogFileName("a$$b$xc$"), "a$b$xc$");
    EXPECT_EQ(ExpandLogFileName("$l-$v-$V-$K-$o-$O"), "quenzelp11-x64-4.99.5.32-4.99-2026051501-x64-Win64");
    EXPECT_EQ(ExpandLogFileName("$A"), "p11moduleopts_modewords_test");
    const std::string date = ExpandLogFileName("$d|$D|$t|$T");
    // Only the shape is checked, as the time moves on: 8 + 1 + 10 + 1 + 6 + 1 + 8 = 35 characters.
    // Index 13 is the first dash of the $D date, 8 + 1 + 4.
    ASSERT_EQ(date.size(), 8u + 1 + 10 + 1 + 6 + 1 + 8) << date;
    EXPECT_EQ(date[13], '-');
    EXPECT_EQ(ExpandLogFileName("$p"), std::to_string(getpid()));
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(getpid()));
    EXPECT_EQ(ExpandLogFileName("$P"), hex);
}

}  // namespace
