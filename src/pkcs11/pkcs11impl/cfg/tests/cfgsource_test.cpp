// The typed reads and writes every source inherits, its error text and the
// translation of messages, over an option file kept in memory.

#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgmanager.h"

namespace {

class MemorySource : public testing::Test {
protected:
    void SetUp() override { file.SetName("t.conf"); }
    std::string text(const char *section, const char *option) {
        bool found = false;
        return file.ReadString(section, option, nullptr, found);
    }
    CfgFile file;
};

TEST_F(MemorySource, TypedWritesAreTextThatReadsBack) {
    ASSERT_TRUE(file.WriteInt(nullptr, "i", 512));
    EXPECT_EQ(text(nullptr, "i"), "0x00000200");
    ASSERT_TRUE(file.WriteInt("S", "max", 4294967295u));
    EXPECT_EQ(text("S", "max"), "0xffffffff");
    ASSERT_TRUE(file.WriteBinary(nullptr, "b", "\x0a\xff", 2));
    EXPECT_EQ(text(nullptr, "b"), "0AFF");
    ASSERT_TRUE(file.WriteBinary(nullptr, "e", nullptr, 0));
    EXPECT_EQ(text(nullptr, "e"), "");
    ASSERT_TRUE(file.WriteBool(nullptr, "t", true));
    ASSERT_TRUE(file.WriteBool(nullptr, "f", false));
    EXPECT_EQ(text(nullptr, "t"), "true");
    EXPECT_EQ(text(nullptr, "f"), "false");

    bool found = false;
    EXPECT_EQ(file.ReadInt(nullptr, "i", 0, found), 512);
    EXPECT_TRUE(found);
    EXPECT_EQ(file.ReadInt("S", "max", 0, found), 2147483647);  // the text saturates
    EXPECT_TRUE(found);
    EXPECT_EQ(file.ReadBinary(nullptr, "b", found), (std::vector<std::uint8_t>{0x0a, 0xff}));
    EXPECT_TRUE(found);
    EXPECT_TRUE(file.ReadBinary(nullptr, "e", found).empty());
    EXPECT_TRUE(found);
    EXPECT_TRUE(file.ReadBool(nullptr, "t", false, found));
    EXPECT_FALSE(file.ReadBool(nullptr, "f", true, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(file.ReadInt(nullptr, "missing", 77, found), 77);
    EXPECT_FALSE(found);
    EXPECT_EQ(file.GetErrorText(), "");
}

TEST_F(MemorySource, InvalidTextGivesTheDefaultAndOneLineEach) {
    file.WriteString(nullptr, "b", "maybe");
    file.WriteString("S", "i", "12 ");
    file.WriteString("S", "x", "0x4G");
    file.WriteString("", "r", "zz");
    bool found = true;
    EXPECT_TRUE(file.ReadBool(nullptr, "b", true, found));
    EXPECT_FALSE(found);
    found = true;
    EXPECT_EQ(file.ReadInt("S", "i", -1, found), -1);
    EXPECT_FALSE(found);
    EXPECT_TRUE(file.ReadBinary("S", "x", found).empty());
    EXPECT_FALSE(found);
    file.ReadBinary("", "r", found);  // an empty section name is a section argument too
    EXPECT_EQ(file.GetErrorText(),
              "t.conf: Error reading boolean option 'b': invalid value\n"
              "t.conf: [Section S]: Error reading integer option 'i': invalid value: '12 '\n"
              "t.conf: [Section S]: Error reading binary option 'x': invalid value: '0x4G'\n"
              "t.conf: [Section ]: Error reading binary option 'r': invalid value: 'zz'\n");
    EXPECT_TRUE(file.Open() == false);  // no such file; Open empties the error text first
    EXPECT_EQ(file.GetErrorText().find("Error reading"), std::string::npos);
}

TEST_F(MemorySource, ErrorLinesWithLineNumbersAndSystemTexts) {
    file.AddErrorAt("first", 0, 0);
    file.AddErrorAt("second", 0, 7);
    file.AddErrorAt("third", ENOENT, 0);
    errno = EACCES;
    file.AddErrorAt("fourth", -1, 2);
    EXPECT_EQ(file.GetErrorText(),
              "t.conf: first\nt.conf(7): second\nt.conf: third: No such file or directory\n"
              "t.conf(2): fourth: Permission denied\n");
    file.AddError("x\n");  // a message that ends its line gets no second line feed
    EXPECT_EQ(file.GetErrorText().substr(file.GetErrorText().size() - 9), "denied\nx\n");
}

class Dictionary : public CfgTranslator {
public:
    explicit Dictionary(std::map<std::string, std::string> words) : words_(std::move(words)) {}
    const char *translate(const char *text, const char *domain, void *) override {
        domains += domain ? domain : "-";
        domains += ';';
        auto it = words_.find(text);
        return it == words_.end() ? nullptr : it->second.c_str();
    }
    std::string domains;

private:
    std::map<std::string, std::string> words_;
};

TEST_F(MemorySource, MessageFormatsAreTranslatedBeforeFilling) {
    Dictionary own(std::map<std::string, std::string>{{"%s: Error reading boolean option '%s': invalid value", "%s: zła wartość opcji '%s'"}});
    Dictionary process(std::map<std::string, std::string>{{"%s(%u): Empty option name", "%s(%u): pusta nazwa"}});
    file.WriteString(nullptr, "b", "maybe");
    bool found;
    CfgSetProcessTranslator(&process);
    file.ReadBool(nullptr, "b", false, found);  // the process-wide translator knows no such text
    file.SetTranslator(&own);
    file.ReadBool(nullptr, "b", false, found);
    EXPECT_EQ(file.GetErrorText(),
              "t.conf: Error reading boolean option 'b': invalid value\nt.conf: zła wartość opcji 'b'\n");
    EXPECT_EQ(process.domains, "-;");
    EXPECT_EQ(own.domains, "-;");

    CfgManager manager;
    manager.SetTranslator(&own);
    manager.AddOption("M", nullptr, kCfgTypeString, false);
    EXPECT_FALSE(manager.Read());
    EXPECT_EQ(own.domains, "-;manager;");
    EXPECT_EQ(manager.GetErrorText(), "Error: Cannot read mandatory option 'M'");
    CfgSetProcessTranslator(nullptr);
}

}  // namespace
