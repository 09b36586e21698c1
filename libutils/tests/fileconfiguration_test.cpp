/*
 * Loads small INI texts from a temporary file and checks what the configuration object returns as
 * strings, booleans, integers and lists. The fixture writes a text, hands its path to load, and
 * the getters then look values up by section and key, ignoring case. A getter reports through its
 * result whether it found a usable value and puts the value in an output argument. Copies and
 * arrays it allocates go back to the same object to be freed.
 */
#include "libutils/src/fileconfiguration.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/tempdir.h"

namespace {

class FileConfigurationTest : public testing::Test {
protected:
    // Writes the INI text and returns its path.
    const char *write(const std::string &text) {
        // Each call overwrites the same file, and the returned pointer belongs to this member, so
        // it holds only until the next call. The temporary stream closes at the end of its
        // statement, so load sees the complete text.
        path = dir.file("test.ini").string();
        std::ofstream(path, std::ios::binary) << text;
        return path.c_str();
    }
    orvalis::test::TempDir dir;
    std::string path;
    FileConfiguration config;
};

TEST_F(FileConfigurationTest, ValuesAndCaseInsensitiveKeys) {
    // The byte order mark must not become part of the first key. Keys ahead of the first section
    // are found under an empty section name.
    ASSERT_TRUE(config.load(write("\xEF\xBB\xBFtop = level\n"
                                  "; comment\n"
                                  "[Main]\n"
                                  "Name = Value with spaces ; inline comment\n"
                                  "colon: yes\n"
                                  "# another comment\n"
                                  "empty =\n")));
    std::string s;
    EXPECT_TRUE(config.getString("", "TOP", &s));
    EXPECT_EQ(s, "level");
    EXPECT_TRUE(config.getString("main", "name", &s));
    EXPECT_EQ(s, "Value with spaces");
    EXPECT_TRUE(config.getString("MAIN", "Colon", &s));
    EXPECT_EQ(s, "yes");
    EXPECT_TRUE(config.getString("Main", "empty", &s));
    EXPECT_EQ(s, "");
    EXPECT_FALSE(config.getString("Main", "missing", &s));
    EXPECT_FALSE(config.getString("Other", "name", &s));

    char *copy = nullptr;
    EXPECT_TRUE(config.getStringCopy("main", "NAME", &copy));
    EXPECT_STREQ(copy, "Value with spaces");
    config.freeString(copy);
    // An empty value counts as found for getString but not for getStringCopy, so the two aren't
    // interchangeable as a test for a key.
    EXPECT_FALSE(config.getStringCopy("main", "empty", &copy));
    config.freeString(nullptr);
}

TEST_F(FileConfigurationTest, BooleansAndIntegers) {
    // Integers follow the C prefixes: 0x1F is 31 and 010 is octal 8. Digits before other text
    // count, so 12abc gives 12, while abc has none and fails. As a boolean, 1 is accepted and 2
    // isn't.
    ASSERT_TRUE(config.load(write("[s]\nb1 = Yes\nb2 = OFF\nb3 = 2\nb4 = 1\n"
                                  "i1 = 0x1F\ni2 = 12abc\ni3 = abc\ni4 = 010\ni5 = -7\ni6 = 99999999999\n")));
    bool b = false;
    EXPECT_TRUE(config.getBool("s", "b1", &b));
    EXPECT_TRUE(b);
    EXPECT_TRUE(config.getBool("s", "b2", &b));
    EXPECT_FALSE(b);
    // Set to true first, so that a failed lookup that wrote false would be noticed.
    b = true;
    EXPECT_FALSE(config.getBool("s", "b3", &b));
    EXPECT_TRUE(b);  // unchanged
    EXPECT_TRUE(config.getBool("s", "b4", &b));
    EXPECT_FALSE(config.getBool("s", "none", &b));

    int i = 0;
    EXPECT_TRUE(config.getInt("s", "i1", &i));
    EXPECT_EQ(i, 31);
    EXPECT_TRUE(config.getInt("s", "i2", &i));
    EXPECT_EQ(i, 12);
    i = 5;
    EXPECT_FALSE(config.getInt("s", "i3", &i));
    EXPECT_EQ(i, 5);
    EXPECT_TRUE(config.getInt("s", "i4", &i));
    EXPECT_EQ(i, 8);
    EXPECT_TRUE(config.getInt("s", "i5", &i));
    EXPECT_EQ(i, -7);
    EXPECT_FALSE(config.getInt("s", "i6", &i));  // does not fit
}

TEST_F(FileConfigurationTest, MultiLineValuesAsListsAndArrays) {
    // An indented line continues the value above it, and a repeated key adds another line to it,
    // so list holds three lines.
    ASSERT_TRUE(config.load(write("[paths]\nlist = first\n   second\nlist = third\nsingle = one\n")));
    std::vector<std::string> lines;
    EXPECT_TRUE(config.getStringList("PATHS", "list", &lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"first", "second", "third"}));
    // The list is appended to, not cleared, so a caller that reuses a vector keeps its earlier
    // entries.
    lines = {"kept"};
    EXPECT_TRUE(config.getStringList("paths", "single", &lines));
    EXPECT_EQ(lines, (std::vector<std::string>{"kept", "one"}));
    EXPECT_FALSE(config.getStringList("paths", "none", &lines));

    char **array = nullptr;
    ASSERT_TRUE(config.getStringArray("paths", "list", &array));
    ASSERT_NE(array, nullptr);
    EXPECT_STREQ(array[0], "first");
    EXPECT_STREQ(array[2], "third");
    // A null pointer ends the array, which carries no separate count.
    EXPECT_EQ(array[3], nullptr);
    config.freeStringArray(array);
    config.freeStringArray(nullptr);
    EXPECT_FALSE(config.getStringArray("paths", "none", &array));
}

TEST_F(FileConfigurationTest, LoadFailures) {
    EXPECT_FALSE(config.load(dir.file("missing.ini").c_str()));
    std::string s;
    EXPECT_FALSE(config.getString("", "x", &s));

    // A syntax error fails the load; the values read stay available.
    EXPECT_FALSE(config.load(write("a = 1\nthis line is no assignment\n")));
    EXPECT_TRUE(config.getString("", "a", &s));
    EXPECT_EQ(s, "1");

    // A file beyond the bound is not read at all.
    EXPECT_FALSE(config.load(write("c = 3\n" + std::string(FileConfiguration::kMaxBytes, ';'))));
    EXPECT_FALSE(config.getString("", "c", &s));

    // A new load discards what was there.
    ASSERT_TRUE(config.load(write("b = 2\n")));
    EXPECT_FALSE(config.getString("", "a", &s));
}

}  // namespace
