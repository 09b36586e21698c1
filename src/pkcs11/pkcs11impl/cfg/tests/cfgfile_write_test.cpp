#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgquote.h"
#include "testsupport/random_data.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::TempDir;
using orvalis::test::TestRandom;

std::string fileText(const std::filesystem::path &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> filesIn(const std::filesystem::path &folder) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const char kHeader[] =
    "# t.conf: configuration file generated automatically.\r\n"
    "# Any changes made to this file will be overwritten next\r\n"
    "# time this config will be written\r\n"
    "\r\n";

// How values and names are written, and that each reads back as it was.
TEST(CfgFileWriteTest, QuotingOnOutputReadsBack) {
    const struct {
        std::string value;
        std::string written;
    } cases[] = {
        {"plain value", "plain value"},
        {"c:\\dir\\", "\"c:\\\\dir\\\\\""},
        {"#x", "\"#x\""},
        {" lead", "\" lead\""},
        {"trail ", "\"trail \""},
        {"", ""},
        {"\n\xE9", "\"\\n\\xE9\""},
        {"\a\b\t\v\f\r\x01\x7F", "\"\\a\\b\\t\\v\\f\\r\\x01\x7F\""},
        {"say \"hi\" it's", "\"say \\\"hi\\\" it\\'s\""},
        {"x # y", "\"x # y\""},  // a comment prefix inside is quoted too, or the reader would cut it
        {"a = b", "a = b"},
    };
    TempDir dir;
    const auto path = dir.file("t.conf");
    CfgFile file;
    file.SetName(path.c_str());
    for (std::size_t i = 0; i < std::size(cases); ++i)
        ASSERT_TRUE(file.WriteString(nullptr, ("v" + std::to_string(i)).c_str(), cases[i].value.c_str()));
    ASSERT_TRUE(file.WriteString("Readers\\PC/SC", "Enabled", "1"));
    ASSERT_TRUE(file.Flush());
    std::string expected = kHeader;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        expected += "v" + std::to_string(i) + " = " + cases[i].written + "\r\n";
    expected += "\"Readers\\\\PC/SC\\\\Enabled\" = 1\r\n";
    EXPECT_EQ(fileText(path), expected);

    CfgFile back;
    back.SetName(path.c_str());
    ASSERT_TRUE(back.Open());
    EXPECT_EQ(back.GetErrorText(), "");
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        bool found = false;
        EXPECT_EQ(back.ReadString(nullptr, ("v" + std::to_string(i)).c_str(), nullptr, found), cases[i].value);
        EXPECT_TRUE(found);
    }
    bool found = false;
    EXPECT_EQ(back.ReadString("Readers\\PC/SC", "Enabled", nullptr, found), "1");
}

TEST(CfgFileWriteTest, IniFilesGetSectionHeaders) {
    TempDir dir;
    const auto path = dir.file("module.ini");
    CfgIniFile file;
    file.SetName(path.c_str());
    ASSERT_TRUE(file.WriteString("Readers\\PC/SC", "Enabled", "1"));
    ASSERT_TRUE(file.WriteString(nullptr, "Top", "x;y"));
    ASSERT_TRUE(file.WriteString("a]b", "k", "v"));
    ASSERT_TRUE(file.WriteString("Plain", "[k", "v"));
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(fileText(path),
              "# module.ini: configuration file generated automatically.\r\n"
              "# Any changes made to this file will be overwritten next\r\n"
              "# time this config will be written\r\n\r\n"
              "Top = \"x;y\"\r\n"
              "\r\n[\"Readers\\\\PC/SC\"]\r\nEnabled = 1\r\n"
              "\r\n[\"a]b\"]\r\nk = v\r\n"
              "\r\n[Plain]\r\n\"[k\" = v\r\n");
    CfgIniFile back;
    back.SetName(path.c_str());
    ASSERT_TRUE(back.Open());
    EXPECT_EQ(back.GetErrorText(), "");
    bool found = false;
    EXPECT_EQ(back.ReadString("Readers\\PC/SC", "Enabled", nullptr, found), "1");
    EXPECT_EQ(back.ReadString(nullptr, "Top", nullptr, found), "x;y");
    EXPECT_EQ(back.ReadString("a]b", "k", nullptr, found), "v");
    EXPECT_EQ(back.ReadString("Plain", "[k", nullptr, found), "v");
}

TEST(CfgFileWriteTest, AnOptionNameWithTheSeparatorDoesNotReadBack) {
    TempDir dir;
    const auto path = dir.file("t.conf");
    CfgFile file;
    file.SetName(path.c_str());
    ASSERT_TRUE(file.WriteString(nullptr, "a=b", "c"));
    ASSERT_TRUE(file.Flush());
    EXPECT_NE(fileText(path).find("\r\na=b = c\r\n"), std::string::npos);
    CfgFile back;
    back.SetName(path.c_str());
    ASSERT_TRUE(back.Open());
    bool found = false;
    EXPECT_EQ(back.ReadString(nullptr, "a", nullptr, found), "b = c");
    back.ReadString(nullptr, "a=b", nullptr, found);
    EXPECT_FALSE(found);
}

// Flush writes only after a change; writing the same text is no change.
TEST(CfgFileWriteTest, FlushSavesOnlyChanges) {
    TempDir dir;
    const auto path = dir.file("t.conf");
    std::ofstream(path, std::ios::binary) << "a = 1\n";
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    CfgFile file;
    file.SetName(path.c_str());
    ASSERT_TRUE(file.Open());
    ASSERT_TRUE(file.WriteString(nullptr, "A", "1"));
    EXPECT_FALSE(file.TestFlags(kCfgSourceChanged));
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(fileText(path), "a = 1\n");
    ASSERT_TRUE(file.WriteString(nullptr, "A", "2"));
    EXPECT_TRUE(file.TestFlags(kCfgSourceChanged));
    ASSERT_TRUE(file.Flush());
    EXPECT_EQ(fileText(path), std::string(kHeader) + "a = 2\r\n");  // the name keeps its first spelling
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // the rewritten file keeps its permissions
}

TEST(CfgFileWriteTest, FoldersAreMadeAndHomeIsExpanded) {
    TempDir dir;
    const char *saved = std::getenv("HOME");
    const std::string savedHome = saved ? saved : "";
    ::setenv("HOME", dir.path().c_str(), 1);
    CfgIniFile file;
    file.SetName("~/deep/er/t.ini");
    file.WriteString(nullptr, "a", "1");
    const bool flushed = file.Flush();
    ::setenv("HOME", savedHome.c_str(), 1);
    ASSERT_TRUE(flushed) << file.GetErrorText();
    EXPECT_NE(fileText(dir.file("deep/er/t.ini")).find("\r\na = 1\r\n"), std::string::npos);
    EXPECT_EQ(filesIn(dir.file("deep/er")), std::vector<std::string>{"t.ini"});
}

// A failed save leaves the old file, keeps the changes and tries again on
// the next flush.
TEST(CfgFileWriteTest, AFailedRenameKeepsTheOldFileAndTheChanges) {
    TempDir dir;
    const auto target = dir.file("t.conf");
    std::filesystem::create_directory(target);  // nothing can be renamed onto it
    std::filesystem::create_directory(target / "inside");
    CfgFile file;
    file.SetName(target.c_str());
    file.WriteString(nullptr, "a", "1");
    EXPECT_FALSE(file.Flush());
    const std::string temp = target.string() + "-" + std::to_string(::getpid());
    EXPECT_EQ(file.GetErrorText(), target.string() + ": Cannot rename from temporary config file " + temp +
                                       ". File was not deleted and changed configuration was not written\n");
    EXPECT_TRUE(std::filesystem::is_directory(target / "inside"));
    EXPECT_TRUE(std::filesystem::exists(temp));
    EXPECT_TRUE(file.TestFlags(kCfgSourceChanged));

    std::filesystem::remove_all(target);
    ASSERT_TRUE(file.Flush());  // the stale temporary file is replaced
    EXPECT_EQ(fileText(target), std::string(kHeader) + "a = 1\r\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"t.conf"});

    CfgIniFile ini;
    const auto blocked = dir.file("file/t.ini");  // its folder cannot be made: "file" is a file
    std::ofstream(dir.file("file")) << "x";
    ini.SetName(blocked.c_str());
    ini.WriteString(nullptr, "a", "1");
    EXPECT_FALSE(ini.Flush());
    const std::string expected = blocked.string() + ": Can't create directory for configuration file: ";
    EXPECT_EQ(ini.GetErrorText().substr(0, expected.size()), expected);
}

// A temporary file that cannot be written whole never replaces the target.
TEST(CfgFileWriteTest, AShortWriteNeverReplacesTheFile) {
    TempDir dir;
    const auto target = dir.file("t.conf");
    std::ofstream(target, std::ios::binary) << "a = old\n";
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit = {100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        CfgFile file;
        file.SetName(target.c_str());
        file.WriteString(nullptr, "a", std::string(500, 'x').c_str());
        const bool flushed = file.Flush();
        const bool reported = file.GetErrorText().find("Can't write temporary file") != std::string::npos;
        ::_exit(!flushed && reported ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(fileText(target), "a = old\n");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"t.conf"});
}

// Random texts with quotes, escapes, comment characters and high bytes.
std::string randomText(TestRandom &rng, std::size_t maxLength, bool forName) {
    static const std::string special = "\"'\\#; =[]\t\r\n\x01\x7F";
    std::string out;
    const std::size_t n = rng.uniform(forName ? 1 : 0, maxLength);
    while (out.size() < n) {
        char c;
        switch (rng.uniform(0, 3)) {
            case 0: c = special[rng.uniform(0, special.size() - 1)]; break;
            case 1: c = static_cast<char>(rng.uniform(0x80, 0xFF)); break;
            default: c = static_cast<char>(rng.uniform('a', 'z')); break;
        }
        // Names never hold what the reader takes as structure: the option-value
        // separator, section separators, or NUL.
        if (forName && (c == '=' || c == '\\' || c == '.')) continue;
        out += c;
    }
    return out;
}

std::string lowered(std::string s) {
    for (char &c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// Random trees written by Save read back equal, in CfgFile and CfgIniFile form.
TEST(CfgFileWriteTest, RandomTreesReadBackEqual) {
    TestRandom rng;
    SCOPED_TRACE(rng.seedText());
    TempDir dir;
    for (int round = 0; round < 60; ++round) {
        const int kind = round % 3;  // CfgFile, CfgIniFile, CfgIniFile with section paths
        SCOPED_TRACE(round);
        auto make = [&]() -> std::unique_ptr<CfgFile> {
            if (kind == 0) return std::make_unique<CfgFile>();
            return std::make_unique<CfgIniFile>(kind == 2);
        };
        // section -> option -> value; names unique without regard to case.
        std::map<std::string, std::map<std::string, std::string>> tree;
        std::map<std::string, std::string> sectionByKey;
        const std::size_t sections = rng.uniform(0, 4);
        tree[""];
        for (std::size_t s = 0; s < sections; ++s) {
            std::string name = randomText(rng, 8, true);
            if (rng.uniform(0, 2) == 0 && !tree.empty()) name = tree.rbegin()->first + "\\" + name;  // nested
            if (name.front() == '\\') name.erase(0, 1);
            if (name.empty() || sectionByKey.count(lowered(name))) continue;
            sectionByKey[lowered(name)] = name;
            tree[name];
        }
        auto file = make();
        const std::string path = dir.file("r" + std::to_string(round) + (kind ? ".ini" : ".conf")).string();
        file->SetName(path.c_str());
        for (auto &[section, options] : tree) {
            std::map<std::string, bool> used;
            for (std::size_t o = rng.uniform(1, 5); o > 0; --o) {
                const std::string name = randomText(rng, 10, true);
                if (used[lowered(name)]) continue;
                used[lowered(name)] = true;
                options[name] = randomText(rng, 24, false);
                ASSERT_TRUE(file->WriteString(section.empty() ? nullptr : section.c_str(), name.c_str(),
                                              options[name].c_str()));
            }
        }
        ASSERT_TRUE(file->Flush()) << file->GetErrorText();

        auto back = make();
        back->SetName(path.c_str());
        ASSERT_TRUE(back->Open());
        EXPECT_EQ(back->GetErrorText(), "") << fileText(path);
        std::size_t readOptions = 0, wantOptions = 0;
        for (const auto &[section, options] : tree) {
            wantOptions += options.size();
            for (const auto &[name, value] : options) {
                bool found = false;
                EXPECT_EQ(back->ReadString(section.empty() ? nullptr : section.c_str(), name.c_str(), nullptr, found),
                          value)
                    << "[" << section << "] " << name << "\n" << fileText(path);
                EXPECT_TRUE(found);
            }
        }
        for (ListPosition pos = back->GetSections().GetHeadPosition(); pos;)
            readOptions += static_cast<std::size_t>(back->GetSections().GetNext(pos)->GetCount());
        EXPECT_EQ(readOptions, wantOptions);
    }
}

TEST(CfgFileWriteTest, CommentsAndQuotingHelpers) {
    CfgIniFile file;
    std::string out;
    ASSERT_TRUE(file.MakeComment(out, "one\ntwo", -1));
    EXPECT_EQ(out, "# one\r\n# two\r\n");
    std::string plain;
    ASSERT_TRUE(file.ExtractComment(plain, out.c_str(), -1));
    EXPECT_EQ(plain, "one\ntwo\n");
    plain.clear();
    ASSERT_TRUE(file.ExtractComment(plain, "  ;  x  \n#y", -1));
    EXPECT_EQ(plain, "x\ny\n");
    file.SetName("d:\\cfg\\module.ini");
    std::string header;
    ASSERT_TRUE(file.MakeHeader(header));
    EXPECT_EQ(header.substr(0, header.find("\r\n")), "# module.ini: configuration file generated automatically.");

    for (const char *text : {"a", "", "a b"}) EXPECT_FALSE(CfgNeedsQuoting(text, std::strlen(text))) << text;
    for (const char *text : {" a", "a ", "a\"", "a'", "a\\", "\t", "\x7F", "\xC4\x85"})
        EXPECT_TRUE(CfgNeedsQuoting(text, std::strlen(text))) << text;
}

}  // namespace
