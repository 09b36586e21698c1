#include "src/TokenDesk/texttools.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TextTools, PolishPlural)
{
    const std::pair<unsigned long long, const char *> cases[] = {
        {1, "znak"},    {2, "znaki"},   {4, "znaki"},   {5, "znaków"}, {12, "znaków"}, {13, "znaków"},
        {22, "znaki"},  {104, "znaki"}, {112, "znaków"}, {0, "znaków"}, {11, "znaków"}, {21, "znaków"},
    };
    for (const auto &[n, form] : cases)
        EXPECT_STREQ(PolishPlural(n, "znak", "znaki", "znaków"), form) << n;
    // A missing form falls back on the other.
    EXPECT_STREQ(PolishPlural(3, "a", nullptr, "c"), "c");
    EXPECT_STREQ(PolishPlural(5, "a", "b", nullptr), "b");
}

TEST(TextTools, Abbreviate)
{
    const std::string text46(46, 'a');
    std::string text = text46;
    TextAbbreviate(text, 20, 26);
    EXPECT_EQ(text, text46);

    text = std::string(20, 'h') + "x" + std::string(26, 't');
    TextAbbreviate(text, 20, 26);
    EXPECT_EQ(text, std::string(20, 'h') + "..." + std::string(26, 't'));

    // Negative sizes mean 16 each.
    text = std::string(40, 'z');
    TextAbbreviate(text, -1, -1);
    EXPECT_EQ(text, std::string(16, 'z') + "..." + std::string(16, 'z'));

    // A two-byte character at a cut stays whole.
    text = std::string(3, 'a') + "ł" + std::string(10, 'b') + "ł" + "cc";
    TextAbbreviate(text, 4, 3);
    EXPECT_EQ(text, "aaa...cc");
}

TEST(TextTools, CompareAndFind)
{
    EXPECT_EQ(TextCompareNoCase("Kalvex", -1, "KALVEX", -1), 0);
    EXPECT_LT(TextCompareNoCase("abc", -1, "abd", -1), 0);
    EXPECT_LT(TextCompareNoCase("ab", -1, "ABC", -1), 0);
    EXPECT_GT(TextCompareNoCase("abcd", 4, "ABC", 3), 0);
    EXPECT_EQ(TextCompareNoCase("abcd", 3, "ABC", 3), 0);

    EXPECT_EQ(TextFind("Kalvex CSP", "CSP"), 7);
    EXPECT_EQ(TextFind("Kalvex CSP", "csp"), -1);
    EXPECT_EQ(TextFind("Kalvex CSP", "csp", true), 7);
    EXPECT_EQ(TextFind("abc", ""), 0);
    EXPECT_EQ(TextFind("", "a"), -1);
    EXPECT_EQ(TextFind("ab", "abc"), -1);
}

TEST(TextTools, AssignAppendPrepend)
{
    std::string text = "abc";
    TextAppend(text, text.c_str());
    EXPECT_EQ(text, "abcabc");
    TextPrepend(text, text.c_str() + 3, 2);
    EXPECT_EQ(text, "ababcabc");
    TextAssign(text, text.c_str() + 2);
    EXPECT_EQ(text, "abcabc");
    TextAssign(text, nullptr);
    EXPECT_EQ(text, "");
    TextAppend(text, nullptr);
    EXPECT_EQ(text, "");
}

TEST(TextTools, FormatAndReplace)
{
    std::string text;
    EXPECT_TRUE(TextFormat(text, "100%% bez zmian"));
    EXPECT_EQ(text, "100% bez zmian");
    EXPECT_TRUE(TextFormat(text, "no percent"));
    EXPECT_EQ(text, "no percent");
    const std::string longPart(5000, 'x');
    EXPECT_TRUE(TextFormat(text, "<%s> %d", longPart.c_str(), 7));
    EXPECT_EQ(text, "<" + longPart + "> 7");

    text = "aaaa";
    EXPECT_EQ(TextReplaceAll(text, "aa", "aaa"), 2);
    EXPECT_EQ(text, "aaaaaa");
    text = "O=X, CN=Y";
    EXPECT_EQ(TextReplaceAll(text, ",", "\n    "), 1);
    EXPECT_EQ(text, "O=X\n     CN=Y");
    text = "Ala ma KOTA i kota";
    EXPECT_EQ(TextReplaceAll(text, "kota", "psa", true), 2);
    EXPECT_EQ(text, "Ala ma psa i psa");
    EXPECT_EQ(TextReplaceAll(text, "", "x"), 0);
    EXPECT_EQ(text, "Ala ma psa i psa");
}

TEST(TextTools, CodePages)
{
    std::string text = "Zażółć";
    TextUtf8ToAnsi(text);
    EXPECT_EQ(text, "Za\xBF\xF3\xB3\xE6");
    TextAnsiToUtf8(text);
    EXPECT_EQ(text, "Zażółć");
    std::string invalid = "\xC5";
    TextUtf8ToAnsi(invalid);
    EXPECT_EQ(invalid, "\xC5");
}

}  // namespace
