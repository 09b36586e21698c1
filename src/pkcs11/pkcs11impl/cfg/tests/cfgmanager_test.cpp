#include "src/pkcs11/pkcs11impl/cfg/cfgmanager.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "registry/registry.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"
#include "testsupport/tempdir.h"

namespace {

namespace reg = orvalis::platform;
using orvalis::test::TempDir;

class CfgManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    // An INI file of that text, added as a source of the manager.
    CfgBase *addIni(CfgManager &manager, const char *name, const std::string &text, bool privileged = false) {
        const std::string path = files.file(name).string();
        std::ofstream(path, std::ios::binary) << text;
        CfgBase *source = manager.AddSource(kCfgSourceIniFile, path.c_str());
        EXPECT_NE(source, nullptr);
        if (source) source->SetFlags(privileged, kCfgSourcePrivileged);
        return source;
    }
    static std::optional<reg::RegistryValue> get(reg::RegistryHive hive, const char *path, const char *name) {
        reg::RegistryKey key;
        reg::RegistryValue value;
        if (reg::RegistryKey::open(hive, path, key) || key.queryValue(name, value)) return std::nullopt;
        return value;
    }

    TempDir runtime, root, files;
};

// Which source's value an option ends with, by its flags and the sources'.
TEST_F(CfgManagerTest, PrecedenceAndFlags) {
    const struct {
        const char *what;
        std::uint32_t optionFlags;
        bool firstPrivileged, secondPrivileged;
        const char *firstText, *secondText;  // null: the source lacks the option
        std::optional<std::string> value;
        int origin;  // 0 first source, 1 second, -1 none
    } cases[] = {
        {"later wins", 0, false, false, "a", "b", "b", 1},
        {"only first", 0, false, false, "a", nullptr, "a", 0},
        {"keep first", kCfgKeepFirst, false, false, "a", "b", "a", 0},
        {"keep first, first lacks it", kCfgKeepFirst, false, false, nullptr, "b", "b", 1},
        {"admin only, no privileged source", kCfgPrivileged, false, false, "a", "b", {}, -1},
        {"admin only, first privileged", kCfgPrivileged, true, false, "a", "b", "a", 0},
        {"admin only, both privileged", kCfgPrivileged, true, true, "a", "b", "b", 1},
        {"admin only and keep first", kCfgPrivileged | kCfgKeepFirst, true, true, "a", "b", "a", 0},
        {"neither", kCfgOptional, false, false, nullptr, nullptr, {}, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CfgManager manager;
        CfgParamAndValue *x = manager.AddOption("X", nullptr, kCfgTypeString, true);
        x->SetFlags(true, c.optionFlags);
        CfgBase *sources[2] = {
            addIni(manager, "1.ini", c.firstText ? std::string("x = ") + c.firstText : "", c.firstPrivileged),
            addIni(manager, "2.ini", c.secondText ? std::string("X = ") + c.secondText : "", c.secondPrivileged)};
        EXPECT_TRUE(manager.Read()) << manager.GetErrorText();
        std::string value;
        EXPECT_EQ(manager.GetString("x", value) ? std::optional<std::string>(value) : std::nullopt, c.value);
        EXPECT_EQ(x->GetOrigin(), c.origin < 0 ? nullptr : sources[c.origin]);
        EXPECT_FALSE(x->TestFlags(kCfgModified));
    }
}

TEST_F(CfgManagerTest, TypedOptionsAndValuesThatDoNotConvert) {
    CfgManager manager;
    manager.AddOption("Count", nullptr, kCfgTypeInt, true);
    manager.AddOption("Flag", nullptr, kCfgTypeBool, true);
    manager.AddOption("Blob", "Keys", kCfgTypeBinary, true);
    manager.AddOption("Mandatory", nullptr, kCfgTypeInt, false);
    CfgBase *first = addIni(manager, "1.ini", "Count = 16K\nFlag = tak\nMandatory = 3\n[Keys]\nBlob = b64:QUJD\n");
    CfgBase *second = addIni(manager, "2.ini", "Count = 0x10\nFlag = maybe\nMandatory = many\n");
    EXPECT_TRUE(manager.Read()) << manager.GetErrorText();
    std::int32_t count = 0, mandatory = 0;
    bool flag = false;
    EXPECT_TRUE(manager.GetInt("count", count));
    EXPECT_EQ(count, 16);
    EXPECT_TRUE(manager.GetBool("Flag", flag));
    EXPECT_TRUE(flag);  // the second source's text does not convert: the first value stays
    EXPECT_TRUE(manager.GetInt("Mandatory", mandatory));
    EXPECT_EQ(mandatory, 3);
    EXPECT_EQ(manager.FindOption("Flag", nullptr)->GetOrigin(), first);
    const std::uint8_t *data;
    std::uint32_t length;
    ASSERT_TRUE(manager.FindOption("Blob", "Keys")->GetBinary(data, length));
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(data), length), "ABC");
    EXPECT_NE(second->GetErrorText().find("Error reading boolean option 'Flag'"), std::string::npos);
    std::string text;
    EXPECT_FALSE(manager.GetString("Undeclared", text));
    EXPECT_EQ(manager.FindOption("Blob", ""), nullptr);
}

TEST_F(CfgManagerTest, MandatoryOptionsMissingOrNotConverting) {
    {
        CfgManager manager;
        manager.AddOption("Present", nullptr, kCfgTypeString, false);
        manager.AddOption("First", nullptr, kCfgTypeString, false);
        manager.AddOption("Second", nullptr, kCfgTypeString, false);
        addIni(manager, "1.ini", "Present = 1");
        EXPECT_FALSE(manager.Read());
        EXPECT_EQ(manager.GetErrorText(), "Error: Cannot read mandatory option 'First'");
        std::string value;
        EXPECT_TRUE(manager.GetString("Present", value));  // what was read stays
    }
    {
        CfgManager manager;
        manager.AddOption("Level", "Sec", kCfgTypeInt, false);
        CfgBase *source = addIni(manager, "1.ini", "[Sec]\nLevel = high");
        EXPECT_FALSE(manager.Read());
        EXPECT_EQ(manager.GetErrorText(), "Error: [Section Sec] Cannot read mandatory option 'Level'");
        EXPECT_NE(source->GetErrorText().find("[Section Sec]: Error reading integer option 'Level': invalid value: 'high'"),
                  std::string::npos);
    }
}

// Declared sections that read everything below them, from the registry.
TEST_F(CfgManagerTest, EnumeratedSubsectionsInheritTheFlags) {
    for (const char *path : {"Software\\App\\Sec\\One", "Software\\App\\Sec\\Two"}) {
        reg::RegistryKey key;
        ASSERT_EQ(reg::RegistryKey::create(reg::RegistryHive::CurrentUser, path, key), 0);
        ASSERT_EQ(key.setValue("Name", reg::registryString(path)), 0);
        ASSERT_EQ(key.setValue("Level", reg::registryDword(7)), 0);
    }
    CfgManager manager;
    const std::uint32_t flags = kCfgSectionAllOptions | kCfgSectionAllSubsections | kCfgSectionMayBeMissing |
                                kCfgSectionFoundNoWrite;
    manager.AddSection("Sec")->SetFlags(true, flags);
    manager.AddSection("Absent")->SetFlags(true, kCfgSectionAllOptions | kCfgSectionMayBeMissing);
    manager.AddSource(kCfgSourceRegistry, "HKCU\\Software\\App");
    addIni(manager, "1.ini", "[Sec\\One]\nName = from ini\nExtra = 1\n");
    ASSERT_TRUE(manager.Read()) << manager.GetErrorText();

    std::vector<std::string> children;
    ListPosition cursor = nullptr;
    while (const CfgSection *s = manager.NextSection("Sec", cursor, false)) {
        children.emplace_back(s->GetName());
        EXPECT_EQ(s->GetFlags(), flags);
        for (ListPosition pos = s->GetHeadPosition(); pos;) {
            const CfgParamAndValue *option = s->GetNext(pos);
            EXPECT_TRUE(option->TestFlags(kCfgOptional) && option->TestFlags(kCfgNoWrite));
            EXPECT_FALSE(option->TestFlags(kCfgKeepFirst));
        }
    }
    EXPECT_EQ(children, (std::vector<std::string>{"Sec\\One", "Sec\\Two"}));  // no second Sec\One
    std::string name;
    std::int32_t level = 0;
    EXPECT_TRUE(manager.GetString("Name", name, "Sec\\One"));
    EXPECT_EQ(name, "from ini");
    EXPECT_TRUE(manager.GetInt("Extra", level, "Sec\\One"));  // typed by its text
    EXPECT_TRUE(manager.GetInt("Level", level, "Sec\\Two"));
    EXPECT_EQ(level, 7);
    EXPECT_EQ(manager.FindOption("Level", "Sec\\Two")->GetType(), kCfgTypeInt);  // the type guessed from a DWORD

    // Without flag 0x04 a section the source lacks fails the read.
    CfgManager strict;
    strict.AddSection("Absent")->SetFlags(true, kCfgSectionAllOptions);
    strict.AddSource(kCfgSourceRegistry, "HKCU\\Software\\App");
    EXPECT_FALSE(strict.Read());
}

TEST_F(CfgManagerTest, SettersMakeMandatoryOptionsOfTheirType) {
    CfgManager manager;
    CfgParamAndValue *option = manager.AddOption("Flag", nullptr, kCfgTypeBool, true);
    option->SetBool(true);
    option->SetFlags(false, kCfgModified);
    ASSERT_TRUE(manager.SetInt("flag", 5));
    EXPECT_EQ(option->GetType(), kCfgTypeInt);
    EXPECT_TRUE(option->TestFlags(kCfgModified));
    EXPECT_FALSE(option->TestFlags(kCfgOptional));
    std::int32_t value = 0;
    EXPECT_TRUE(manager.GetInt("Flag", value));
    EXPECT_EQ(value, 5);

    // A string option equal to the new value stays unmodified.
    CfgParamAndValue *text = manager.AddOption("Text", nullptr, kCfgTypeString, true);
    text->SetString("0x10");
    text->SetFlags(false, kCfgModified);
    ASSERT_TRUE(manager.SetInt("Text", 16));
    EXPECT_FALSE(text->TestFlags(kCfgModified));
    ASSERT_TRUE(manager.SetString("New", "v", "Sec"));
    EXPECT_NE(manager.FindOption("New", "Sec"), nullptr);
    EXPECT_NE(manager.GetSections().FindByName("Sec", false), nullptr);
}

// The machine key refuses writes when its hive cannot be stored; a folder in
// place of the hive file, which cannot be read, stands for a user without
// rights there (tests may run as root).
void makeMachineHiveUnwritable(const TempDir &root) { std::filesystem::create_directory(root.file("machine.registry")); }

TEST_F(CfgManagerTest, WritingGoesToTheLastSourceThatAcceptsWhenReversed) {
    const char *key = "Software\\Quenzel\\KALVEX\\PKCS11";
    const struct {
        bool reverse;
        bool machineWritable;
        bool toMachine, toUser;
    } cases[] = {
        {true, true, false, true},
        {false, true, true, false},
        {false, false, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.reverse) + std::to_string(c.machineWritable));
        std::filesystem::remove(root.file("machine.registry"));
        std::filesystem::remove(root.file("user.registry"));
        if (!c.machineWritable) makeMachineHiveUnwritable(root);
        CfgManager manager;
        manager.AddOption("LogFileName", nullptr, kCfgTypeString, true);
        manager.AddSource(kCfgSourceRegistry, "HKLM\\Software\\Quenzel\\KALVEX\\PKCS11")->SetFlags(true, kCfgSourcePrivileged);
        manager.AddSource(kCfgSourceRegistry, "HKCU\\Software\\Quenzel\\KALVEX\\PKCS11");
        manager.Read();
        ASSERT_TRUE(manager.SetString("LogFileName", "~/p11.log"));
        EXPECT_TRUE(manager.Write(c.reverse, false)) << manager.GetErrorText();
        EXPECT_EQ(get(reg::RegistryHive::LocalMachine, key, "LogFileName").has_value(), c.toMachine);
        EXPECT_EQ(get(reg::RegistryHive::CurrentUser, key, "LogFileName").has_value(), c.toUser);
    }
}

TEST_F(CfgManagerTest, WriteRulesOriginAndFlushes) {
    CfgManager manager;
    manager.AddOption("A", nullptr, kCfgTypeString, true);
    manager.AddOption("Required", "Sec", kCfgTypeInt, false);
    manager.AddOption("Secret", nullptr, kCfgTypeString, true)->SetFlags(true, kCfgPrivileged);
    manager.AddOption("Fixed", nullptr, kCfgTypeString, true)->SetFlags(true, kCfgNoWrite);
    manager.AddOption("Unchanged", nullptr, kCfgTypeString, true);
    CfgBase *first = addIni(manager, "1.ini", "A = old\nUnchanged = u\n");
    CfgBase *second = addIni(manager, "2.ini", "");
    manager.Read();
    manager.SetString("A", "new");
    manager.SetString("Secret", "s");
    manager.SetString("Fixed", "f");
    manager.FindOption("Secret", nullptr)->SetFlags(true, kCfgPrivileged);
    manager.FindOption("Fixed", nullptr)->SetFlags(true, kCfgNoWrite);

    // Reverse with the origin preferred: A goes back to the first file.
    EXPECT_FALSE(manager.Write(true, true));
    EXPECT_EQ(manager.GetErrorText(), "Error: [Section Sec]: Required option Required is not set on configuration write");
    std::stringstream one, two;
    one << std::ifstream(files.file("1.ini")).rdbuf();
    two << std::ifstream(files.file("2.ini")).rdbuf();
    EXPECT_NE(one.str().find("\r\nA = new\r\nUnchanged = u\r\n"), std::string::npos) << one.str();
    EXPECT_EQ(two.str(), "");
    EXPECT_EQ(one.str().find("Secret"), std::string::npos);
    EXPECT_EQ(one.str().find("Fixed"), std::string::npos);

    // The modified flag stays: a second write stores the same options again.
    manager.SetInt("Required", 1, "Sec");
    std::filesystem::remove(files.file("1.ini"));
    EXPECT_TRUE(manager.Write(true, false)) << manager.GetErrorText();
    EXPECT_FALSE(std::filesystem::exists(files.file("1.ini")));
    std::stringstream again;
    again << std::ifstream(files.file("2.ini")).rdbuf();
    EXPECT_NE(again.str().find("\r\nA = new\r\n\r\n[Sec]\r\nRequired = 0x00000001\r\n"), std::string::npos) << again.str();
    EXPECT_EQ(first->GetErrorText(), "");
    (void)second;

    // A flush that fails fails the write with the source's message.
    std::filesystem::remove(files.file("2.ini"));
    std::filesystem::create_directory(files.file("2.ini"));
    EXPECT_FALSE(manager.Write(true, false));
    EXPECT_NE(manager.GetErrorText().find("Cannot rename from temporary config file"), std::string::npos)
        << manager.GetErrorText();
}

TEST_F(CfgManagerTest, SourceKindsAndRegistryKey) {
    CfgManager manager;
    EXPECT_NE(dynamic_cast<CfgRegistry *>(manager.AddSource(kCfgSourceRegistry, "HKLM\\X")), nullptr);
    CfgBase *file = manager.AddSource(kCfgSourceFile, nullptr);
    EXPECT_TRUE(dynamic_cast<CfgFile *>(file) && !dynamic_cast<CfgIniFile *>(file));
    for (std::int32_t kind : {kCfgSourceIniFile, 7}) {
        auto *ini = dynamic_cast<CfgIniFile *>(manager.AddSource(kind, "x.ini"));
        ASSERT_NE(ini, nullptr);
        EXPECT_FALSE(ini->TestFileFlags(kCfgFileSectionPaths));
    }
    for (std::int32_t kind : {0, 3, 5, 8}) EXPECT_EQ(manager.AddSource(kind, "x"), nullptr) << kind;
    EXPECT_EQ(manager.GetCount(), 4);
    EXPECT_TRUE(manager.SetRegistryKey("KALVEX\\PKCS11", nullptr));
    EXPECT_EQ(manager.GetRegistryKeyPath(), "KALVEX\\PKCS11");
    EXPECT_EQ(manager.GetVendorKey(), "");
    EXPECT_TRUE(manager.DeclareOptions());
}

// The module's shape: machine key then user key, with options read only
// from the machine key and kept from their first value.
TEST_F(CfgManagerTest, MachineOnlyOptionsIgnoreTheUserKey) {
    for (auto hive : {reg::RegistryHive::LocalMachine, reg::RegistryHive::CurrentUser}) {
        reg::RegistryKey key;
        ASSERT_EQ(reg::RegistryKey::create(hive, "Software\\Quenzel\\KALVEX\\PKCS11", key), 0);
        const bool machine = hive == reg::RegistryHive::LocalMachine;
        ASSERT_EQ(key.setValue("InitProfile", reg::registryString(machine ? "custom" : "user")), 0);
        ASSERT_EQ(key.setValue("PKCS15MaxTokenCount", reg::registryDword(machine ? 3 : 5)), 0);
    }
    CfgManager manager;
    manager.AddOption("InitProfile", nullptr, kCfgTypeString, true)->SetFlags(true, kCfgPrivileged | kCfgKeepFirst);
    manager.AddOption("PKCS15MaxTokenCount", nullptr, kCfgTypeInt, true);
    manager.AddSource(kCfgSourceRegistry, "HKLM\\Software\\Quenzel\\KALVEX\\PKCS11")->SetFlags(true, kCfgSourcePrivileged);
    manager.AddSource(kCfgSourceRegistry, "HKCU\\Software\\Quenzel\\KALVEX\\PKCS11");
    ASSERT_TRUE(manager.Read());
    std::string profile;
    std::int32_t count = 0;
    EXPECT_TRUE(manager.GetString("InitProfile", profile));
    EXPECT_EQ(profile, "custom");
    EXPECT_TRUE(manager.GetInt("PKCS15MaxTokenCount", count));
    EXPECT_EQ(count, 5);
}

}  // namespace
