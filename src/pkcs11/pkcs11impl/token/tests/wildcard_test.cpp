#include "src/pkcs11/pkcs11impl/token/wildcard.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(WildcardMatch, Scores)
{
    struct Case {
        const char *text;
        const char *pattern;
        bool caseInsensitive;
        int score;
    } cases[] = {
        {"Reader 01", "Reader*", false, 12},
        {"Reader 01", "reader 01", true, 18},
        {"Reader 01", "reader 01", false, -1},
        {"Reader 01", "Reader 01", false, 18},
        // Case counts once the pattern has a wildcard.
        {"Reader 01", "reader*", true, -1},
        {"abc", "a?c", false, 5},
        {"ab", "a?c", false, -1},
        {"abcd", "ab?d", false, 7},
        {"abc", "abc?", false, -1},
        {"xbc", "*abc", false, -1},
        {"zabc", "*abc", false, 6},
        {"abc", "a**c", false, 4},
        {"abc", "*", false, 0},
        {"", "*", false, 0},
        {"", "", false, 0},
        {"", "?", false, -1},
        {"", "?*", false, -1},
        {"a", "?*", false, 1},
        // After "*" the first position that lets the rest match counts.
        {"aXbXc", "*X*c", false, 4},
        {"abab", "*ab*", false, 4},
        {"ab", "*?", false, 1},
        {"abc", "*b", false, -1},
        {"SCM Reader [CCID] 00 00", "SCM*[CCID]*", false, 18},
        {"SCM Reader [CCID] 00 00", "*Reader ? 00*", false, -1},
        {"SCM Reader [CCID] 00 00", "*CCID? 00 0?", false, 20},
    };
    for (const Case &c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.caseInsensitive), c.score)
            << '"' << c.text << "\" against \"" << c.pattern << '"';
    EXPECT_EQ(WildcardMatch(nullptr, "*", false), -1);
    EXPECT_EQ(WildcardMatch("abc", nullptr, false), -1);
}

TEST(WildcardMatch, ManyStarsAgainstALongNameFinishAtOnce)
{
    std::string pattern;
    for (int i = 0; i < 20; ++i) pattern += "*a";
    pattern += "*b";
    const std::string failing(20000, 'a');
    const std::string matching = failing + "b";

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WildcardMatch(failing.c_str(), pattern.c_str(), false), -1);
    EXPECT_EQ(WildcardMatch(matching.c_str(), pattern.c_str(), false), 42);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
