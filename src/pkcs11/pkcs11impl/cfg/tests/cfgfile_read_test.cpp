#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgpath.h"
#include "testsupport/fifo_watchdog.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::TempDir;

class CfgFileReadTest : public testing::Test {
protected:
    // Writes `text` to `name` in the folder and loads it into `file`.
    void load(CfgFile &file, const std::string &text, const char *name) {
        const std::string path = dir.file(name).string();
        std::ofstream(path, std::ios::binary) << text;
        ASSERT_TRUE(file.SetName(path.c_str()));
        ASSERT_TRUE(file.Load());
    }
    std::optional<std::string> read(CfgFile &file, const char *section, const char *option) {
        bool found = false;
        const std::string value = file.ReadString(section, option, "<default>", found);
        if (!found) {
            EXPECT_EQ(value, "<default>");
            return std::nullopt;
        }
        return value;
    }
    // The error text with the folder removed from file names.
    std::string errors(const CfgFile &file) {
        std::string text = file.GetErrorText();
        const std::string folder = dir.path().string() + "/";
        for (std::size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
        return text;
    }

    TempDir dir;
};

struct ReadCase {
    const char *text;
    const char *section;
    const char *option;
    std::optional<std::string> value;
    const char *error;  // a line of the error text, or null for none
};

TEST_F(CfgFileReadTest, OptionLines) {
    const ReadCase cases[] = {
        {"a = \"x y\" # note", nullptr, "a", "x y", nullptr},
        {"a = x # note", nullptr, "a", "x", nullptr},
        {"a = \"x # y\"", nullptr, "a", "x # y", nullptr},
        {"a = abc \"d e\" f", nullptr, "a", "abc d e f", nullptr},
        {"a = one \\\ntwo", nullptr, "a", "one two", nullptr},
        {"a = one \\\n\"  two\"", nullptr, "a", "one  two", nullptr},
        {"a = one\\\n  two  \\\n # comment only\nb = 2", nullptr, "a", "one two", nullptr},
        {"a = \\\ntwo", nullptr, "a", "two", nullptr},
        {"a = x \\", nullptr, "a", "x", nullptr},  // the file ends inside the value
        {"a = x \\\n\"open", nullptr, "a", {}, "t.conf(2): Invalid quoted (continued) option value"},
        {"\"a b\" = 1", nullptr, "a b", "1", nullptr},
        {"a\"b\" = 1", nullptr, "a\"b\"", {}, "t.conf(1): Invalid quoted option name"},
        {"a\"b = 1", nullptr, "a\"b", {}, "t.conf(1): No closing \" character in line"},
        {"a = 1\r\na = 2\r\n", nullptr, "a", "1", "t.conf(2): Warning: Duplicate option: a = 2 ignored"},
        {"x = \"\\x41\\101\\q\"", nullptr, "x", "AAq", nullptr},
        {"x = \"\\a\\b\\f\\n\\r\\t\\v\\'\\\"\\\\\"", nullptr, "x", "\a\b\f\n\r\t\v'\"\\", nullptr},
        {"x = \"\\1011\\777\\x4g\\xg\\0\"", nullptr, "x", std::string("A1\xFF\x04gxg"), nullptr},
        {"x = c:\\dir\\file", nullptr, "x", "c:\\dir\\file", nullptr},
        {"x = \"c:\\\\dir\\\\\" # the folder", nullptr, "x", "c:\\dir\\", nullptr},
        {"x = \"a\\\"#b\" # c", nullptr, "x", "a\"#b", nullptr},
        {"a =", nullptr, "a", "", nullptr},
        {"novalue", nullptr, "novalue", {}, "t.conf(1): No option-value separator ('=' character) in line"},
        {" = 1", nullptr, "", {}, "t.conf(1): Empty option name"},
        {"a = \"open", nullptr, "a", {}, "t.conf(1): Invalid quoted option value"},
        {"Readers\\PC/SC\\Enabled = 1", "Readers\\PC/SC", "Enabled", "1", nullptr},
        {"Readers\\PC/SC\\Enabled = 1", nullptr, "Readers\\PC/SC\\Enabled", {}, nullptr},
        {"   \n\t\n# c\n\\\nA = 1", nullptr, "a", "1", nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        CfgFile file;
        load(file, c.text, "t.conf");
        EXPECT_EQ(read(file, c.section, c.option), c.value);
        if (c.error) {
            EXPECT_NE(errors(file).find(std::string(c.error) + "\n"), std::string::npos) << errors(file);
        } else {
            EXPECT_EQ(errors(file), "");
        }
    }
}

TEST_F(CfgFileReadTest, BadLinesAreReportedAndSkipped) {
    CfgFile file;
    load(file, "a = 1\nbroken\nb = 2\n", "t.conf");
    EXPECT_EQ(errors(file),
              "t.conf(2): No option-value separator ('=' character) in line\nt.conf(2): Bad syntax - line ignored\n");
    EXPECT_EQ(read(file, nullptr, "b"), "2");
}

struct IniCase {
    const char *text;
    std::uint32_t flags;
    const char *section;
    const char *option;
    std::optional<std::string> value;
    const char *error;
};

TEST_F(CfgFileReadTest, IniLines) {
    const IniCase cases[] = {
        {"[ \"My Sect\" ]\na = 1", 0, "My Sect", "a", "1", nullptr},
        {"[S] ; after\n; c\n# c\nx = 1 ; c", 0, "S", "x", "1", nullptr},
        {"[abc\na = 1", 0, nullptr, "a", "1", "t.ini(1): No matching closing section character ']' in line"},
        {"[S]\n[\"abc]\na = 1", 0, "S", "a", "1", "t.ini(2): No closing \" character"},
        {"[a\"b\"]\n", 0, nullptr, "x", {}, "t.ini(1): Invalid quoted section name"},
        {"[S]\na.b = 1", 0, "S\\a", "b", {}, "t.ini(2): Can't specify sections as option names (a\\b)"},
        {"[S]\na.b = 1", kCfgFileSectionPaths, "S\\a", "b", "1", nullptr},
        {"[S]\na.b.c = 1", kCfgFileSectionPaths, "S\\a\\b", "c", "1", nullptr},
        {"a\\b.c = 1", kCfgFileSectionPaths, "a\\b.c", nullptr, {}, nullptr},
        {"a\\b.c = 1", kCfgFileSectionPaths, "a", "b.c", "1", nullptr},
        {"[S]\na = 1\nA = 2", 0, "s", "a", "1", "t.ini(3): Warning: [Section S] Duplicate option: A = 2 ignored"},
        {"[S]\na = 1", kCfgFileOptionsExact | kCfgFileSectionsExact, "s", "A", {}, nullptr},
        {"[S]\na = 1", kCfgFileOptionsExact | kCfgFileSectionsExact, "S", "a", "1", nullptr},
        {"[My Sect]\nmy opt = 1", kCfgFileOptionNoSpaces | kCfgFileSectionNoSpaces, "MySect", "myopt", "1", nullptr},
        {"[Empty]\n[S]\na = 1", 0, "Empty", nullptr, {}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        CfgIniFile file((c.flags & kCfgFileSectionPaths) != 0);
        file.SetFileFlags(true, c.flags);
        load(file, c.text, "t.ini");
        if (c.option) {
            EXPECT_EQ(read(file, c.section, c.option), c.value);
        } else {
            EXPECT_EQ(file.GetSections().FindByName(c.section, true), nullptr);  // no such section
        }
        if (c.error) {
            EXPECT_NE(errors(file).find(std::string(c.error) + "\n"), std::string::npos) << errors(file);
        } else {
            EXPECT_EQ(errors(file), "");
        }
    }
}

// A load by the owner is answered by the next Open without reading again;
// every further Open reads the file again.
TEST_F(CfgFileReadTest, OpenAfterLoadAndMissingFiles) {
    CfgIniFile file;
    load(file, "a = 1", "t.ini");
    std::ofstream(dir.file("t.ini"), std::ios::binary) << "a = 2";
    EXPECT_TRUE(file.Open());
    EXPECT_EQ(read(file, nullptr, "a"), "1");
    EXPECT_TRUE(file.Open());
    EXPECT_EQ(read(file, nullptr, "a"), "2");

    CfgFile missing;
    const std::string path = dir.file("none.conf").string();
    missing.SetName(path.c_str());
    EXPECT_FALSE(missing.Open());
    EXPECT_EQ(missing.GetErrorText(), path + ": Can't open config file for reading: No such file or directory\n");
    EXPECT_FALSE(missing.Open());  // a failed load is not remembered as a success
    EXPECT_EQ(read(missing, nullptr, "a"), std::nullopt);

    // A FIFO, a device or a folder in the file's place is refused at once.
    orvalis::test::FifoWatchdog fifo(dir.file("fifo.conf"));
    for (const std::string &notFile : {fifo.path().string(), std::string("/dev/zero"), dir.path().string()}) {
        CfgFile other;
        other.SetName(notFile.c_str());
        EXPECT_FALSE(other.Open()) << notFile;
        EXPECT_EQ(other.GetErrorText(), notFile + ": Can't open config file for reading: Invalid argument\n");
    }
    EXPECT_FALSE(fifo.fired());
}

TEST_F(CfgFileReadTest, EnumerationAndTypeGuesses) {
    CfgIniFile file;
    load(file,
         "s = text\ni = int:5\nb = bool:1\nh = hex:00\nn = 0x10\nk = -3K\ng = 1G\np = Int:5\n"
         "[A]\nx = 1\n[A\\B]\ny = 1\n[A\\B\\C]\nz = 1\n[A\\D]\nw = 1\n",
         "t.ini");
    CfgCursor cursor;
    std::string name;
    std::int32_t type = -1;
    std::vector<std::pair<std::string, std::int32_t>> seen;
    while (file.EnumOptions(nullptr, cursor, name, type) == kCfgEnumItem) seen.emplace_back(name, type);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int32_t>>{
                        {"s", 0}, {"i", 1}, {"b", 2}, {"h", 3}, {"n", 1}, {"k", 1}, {"g", 0}, {"p", 0}}));
    EXPECT_EQ(file.EnumOptions(nullptr, cursor, name, type), kCfgEnumEnd);
    CfgCursor fresh;
    EXPECT_EQ(file.EnumOptions("Missing", fresh, name, type), kCfgEnumFailed);

    std::vector<std::string> subsections;
    CfgCursor sections;
    while (file.EnumSections("a", sections, name) == kCfgEnumItem) subsections.push_back(name);
    EXPECT_EQ(subsections, (std::vector<std::string>{"B", "D"}));
    EXPECT_EQ(file.EnumSections("a", sections, name), kCfgEnumEnd);
    CfgCursor none;
    EXPECT_EQ(file.EnumSections("Missing", none, name), kCfgEnumEnd);
}

TEST_F(CfgFileReadTest, DeletionsInMemory) {
    CfgIniFile file;
    load(file, "[A]\nx = 1\ny = 3\n[A\\B]\nz = 1\n[A\\B\\C]\nw = 1\n[Other]\nv = 1\n", "t.ini");
    EXPECT_FALSE(file.DeleteOption("Missing", "x"));
    EXPECT_TRUE(file.DeleteOption("A", "X"));
    EXPECT_FALSE(file.DeleteOption("A", "x"));
    EXPECT_EQ(read(file, "A", "y"), "3");
    EXPECT_FALSE(file.DeleteSection("Missing", false));
    // Not recursive: the options go, the section stays while it has subsections.
    EXPECT_TRUE(file.DeleteSection("A", false));
    EXPECT_EQ(read(file, "A", "y"), std::nullopt);
    ASSERT_NE(file.GetSections().FindByName("A", true), nullptr);
    EXPECT_TRUE(file.DeleteSection("A", true));
    for (const char *gone : {"A", "A\\B", "A\\B\\C"}) EXPECT_EQ(file.GetSections().FindByName(gone, true), nullptr) << gone;
    EXPECT_EQ(read(file, "Other", "v"), "1");
    EXPECT_TRUE(file.DeleteOption("Other", nullptr));
    EXPECT_EQ(read(file, "Other", "v"), std::nullopt);
    EXPECT_FALSE(file.TestFlags(kCfgSourceChanged));  // deletions do not mark changes
}

TEST_F(CfgFileReadTest, HomeFolderExpansion) {
    const char *saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
    ::setenv("HOME", "/home/tester", 1);
    const struct {
        const char *name;
        const char *expanded;
    } cases[] = {
        {"~/a.conf", "/home/tester/a.conf"},
        {"~\\a.conf", "/home/tester/a.conf"},
        {"~", "~"},
        {"~user/a", "~user/a"},
        {"a/~/b", "a/~/b"},
        {"/etc/a.conf", "/etc/a.conf"},
    };
    for (const auto &c : cases) {
        std::string out;
        CfgExpandHome(c.name, out);
        EXPECT_EQ(out, c.expanded) << c.name;
    }
    std::string home;
    EXPECT_TRUE(CfgGetHomeFolder(home));
    EXPECT_EQ(home, "/home/tester");
    ::setenv("HOME", "", 1);  // then the password database
    EXPECT_TRUE(CfgGetHomeFolder(home));
    EXPECT_FALSE(home.empty());
    EXPECT_EQ(home.front(), '/');
    ::setenv("HOME", savedHome.c_str(), 1);
}

}  // namespace
