#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace {

namespace reg = orvalis::platform;
using orvalis::test::TempDir;

class CfgRegistryTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    static void put(reg::RegistryHive hive, const char *path, const char *name, const reg::RegistryValue &value) {
        reg::RegistryKey key;
        ASSERT_EQ(reg::RegistryKey::create(hive, path, key), 0);
        ASSERT_EQ(key.setValue(name, value), 0);
    }
    static std::optional<reg::RegistryValue> get(reg::RegistryHive hive, const char *path, const char *name) {
        reg::RegistryKey key;
        reg::RegistryValue value;
        if (reg::RegistryKey::open(hive, path, key) || key.queryValue(name, value)) return std::nullopt;
        return value;
    }

    TempDir runtime, root;
};

TEST_F(CfgRegistryTest, RootKeysOfNames) {
    const struct {
        const char *name;
        CfgRootKey root;
        const char *subkey;
    } cases[] = {
        {"HKLM\\Software\\Vendor\\App", CfgRootKey::LocalMachine, "Software\\Vendor\\App"},
        {"HKEY_LOCAL_MACHINE\\Software", CfgRootKey::LocalMachine, "Software"},
        {"system\\Software\\App", CfgRootKey::LocalMachine, "Software\\App"},
        {"HKCU\\Software", CfgRootKey::CurrentUser, "Software"},
        {"user\\Software", CfgRootKey::CurrentUser, "Software"},
        {"HKEY_CURRENT_USER\\", CfgRootKey::CurrentUser, ""},
        {"HKCR\\.txt", CfgRootKey::ClassesRoot, ".txt"},
        {"HKEY_CLASSES_ROOT\\x", CfgRootKey::ClassesRoot, "x"},
        {"HKU\\x", CfgRootKey::Users, "x"},
        {"HKEY_USERS\\x", CfgRootKey::Users, "x"},
        {"HKPD\\x", CfgRootKey::PerformanceData, "x"},
        {"HKCC\\x", CfgRootKey::CurrentConfig, "x"},
        {"HKEY_DYN_DATA\\x", CfgRootKey::DynData, "x"},
        {"Software\\App", CfgRootKey::CurrentUser, "Software\\App"},
        {"hklm\\Software\\App", CfgRootKey::CurrentUser, "hklm\\Software\\App"},
        {"HKLM", CfgRootKey::CurrentUser, "HKLM"},
        {"", CfgRootKey::CurrentUser, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CfgRegistry source;
        ASSERT_TRUE(source.SetName(c.name));
        EXPECT_EQ(source.GetRootKey(), c.root);
        EXPECT_EQ(source.GetSubkeyPath(), c.subkey);
        EXPECT_STREQ(source.GetName(), c.name);
    }
    CfgRegistry source;
    source.SetName("HKLM\\A\\B");
    std::string parent, last;
    source.SplitKeyPath("S\\T", parent, last);
    EXPECT_EQ(parent, "A\\B\\S");
    EXPECT_EQ(last, "T");
    source.SetName("HKLM\\A");
    source.SplitKeyPath(nullptr, parent, last);
    EXPECT_EQ(parent, "");
    EXPECT_EQ(last, "A");
    source.Close();
    EXPECT_EQ(source.GetRootKey(), CfgRootKey::None);
    EXPECT_STREQ(source.GetName(), "");
}

// Each kind of stored value through each typed read.
TEST_F(CfgRegistryTest, TypedReadsOfStoredValues) {
    using V = reg::RegistryValue;
    const char *key = "Software\\Vendor\\App";
    const struct {
        const char *name;
        V value;
        std::optional<std::string> asString;
        std::optional<bool> asBool;
        std::optional<std::int32_t> asInt;
        std::optional<std::vector<std::uint8_t>> asBinary;
    } cases[] = {
        {"text", reg::registryString("yes"), "yes", true, {}, {}},
        {"number", reg::registryString("int:2K"), "int:2K", {}, 2048, {}},
        {"hex", reg::registryString("b64:QUJD"), "b64:QUJD", {}, {}, std::vector<std::uint8_t>{0x41, 0x42, 0x43}},
        {"expand", reg::registryString("0", reg::kRegExpandString), "0", false, 0, std::vector<std::uint8_t>{0}},
        {"emptyText", V{reg::kRegString, {}}, "", {}, {}, std::vector<std::uint8_t>{}},
        {"noNul", V{reg::kRegString, {'1', '0'}}, "10", {}, 10, std::vector<std::uint8_t>{0x10}},  // no NUL to drop
        {"dword", reg::registryDword(0x100), {}, true, 256, {}},
        {"zero", reg::registryDword(0), {}, false, 0, {}},
        {"bigEndian", V{reg::kRegDwordBigEndian, {0, 0, 1, 0}}, {}, true, 256, {}},
        {"qword", reg::registryQword(5), {}, true, 0, {}},  // integer 0, found
        {"shortDword", V{reg::kRegDword, {1, 2}}, {}, true, 0, {}},
        {"binary", reg::registryBinary("\0\2", 2), {}, true, 0, std::vector<std::uint8_t>{0, 2}},
        {"emptyBinary", reg::registryBinary(nullptr, 0), {}, false, 0, std::vector<std::uint8_t>{}},
        {"multi", reg::registryMultiString({"a"}), {}, true, 0, {}},
    };
    for (const auto &c : cases) put(reg::RegistryHive::CurrentUser, key, c.name, c.value);
    CfgRegistry source;
    source.SetName("HKCU\\Software\\Vendor\\App");
    ASSERT_TRUE(source.Open());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        bool found = false;
        const std::string text = source.ReadString(nullptr, c.name, "dflt", found);
        EXPECT_EQ(found ? std::optional<std::string>(text) : std::nullopt, c.asString);
        const bool b = source.ReadBool(nullptr, c.name, false, found);
        EXPECT_EQ(found ? std::optional<bool>(b) : std::nullopt, c.asBool);
        const std::int32_t i = source.ReadInt(nullptr, c.name, -7, found);
        EXPECT_EQ(found ? std::optional<std::int32_t>(i) : std::nullopt, c.asInt);
        const auto bytes = source.ReadBinary(nullptr, c.name, found);
        EXPECT_EQ(found ? std::optional<std::vector<std::uint8_t>>(bytes) : std::nullopt, c.asBinary);
    }
    bool found = true;
    EXPECT_EQ(source.ReadString(nullptr, "absent", "dflt", found), "dflt");
    EXPECT_FALSE(found);
    EXPECT_EQ(source.ReadInt("NoSuchSection", "x", 9, found), 9);
    EXPECT_FALSE(found);
    // Only text that does not convert leaves messages, one per read.
    EXPECT_EQ(source.GetErrorText(),
              "HKCU\\Software\\Vendor\\App: Error reading integer option 'text': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading binary option 'text': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading boolean option 'number': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading binary option 'number': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading boolean option 'hex': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading integer option 'hex': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading boolean option 'emptyText': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading integer option 'emptyText': invalid value\n"
              "HKCU\\Software\\Vendor\\App: Error reading boolean option 'noNul': invalid value\n");
}

TEST_F(CfgRegistryTest, WritesStoreTypedValuesAndCreateKeys) {
    CfgRegistry source;
    source.SetName("HKLM\\Software\\Quenzel\\KALVEX\\PKCS11");
    EXPECT_TRUE(source.WriteString("Readers\\PC/SC", "Name", "reader"));
    EXPECT_TRUE(source.WriteBool(nullptr, "Flag", true));
    EXPECT_TRUE(source.WriteInt(nullptr, "Count", 0xFFFFFFFFu));
    EXPECT_TRUE(source.WriteBinary(nullptr, "Blob", "\x0a\xff", 2));
    const char *key = "Software\\Quenzel\\KALVEX\\PKCS11";
    EXPECT_EQ(get(reg::RegistryHive::LocalMachine, "Software\\Quenzel\\KALVEX\\PKCS11\\Readers\\PC/SC", "Name"),
              reg::registryString("reader"));
    EXPECT_EQ(get(reg::RegistryHive::LocalMachine, key, "Flag"), reg::registryBinary("\x01", 1));
    EXPECT_EQ(get(reg::RegistryHive::LocalMachine, key, "Count"), reg::registryDword(0xFFFFFFFFu));
    EXPECT_EQ(get(reg::RegistryHive::LocalMachine, key, "Blob"), reg::registryBinary("\x0a\xff", 2));
    bool found = false;
    EXPECT_EQ(source.ReadInt(nullptr, "Count", 0, found), -1);  // a stored DWORD is not text: no saturation
    EXPECT_TRUE(source.ReadBool(nullptr, "Flag", false, found));
    source.ReadString(nullptr, "Flag", nullptr, found);
    EXPECT_FALSE(found);  // a boolean is binary, not a string
    EXPECT_TRUE(source.Flush());
}

TEST_F(CfgRegistryTest, OpenOfAMissingKeyLeavesOneLine) {
    CfgRegistry source;
    source.SetName("HKCU\\Software\\Missing");
    EXPECT_FALSE(source.Open());
    EXPECT_EQ(source.GetErrorText(), "HKCU\\Software\\Missing: Can't open registry key for reading: No such file or directory\n");
    EXPECT_NE(source.GetLastError(), 0);
    bool found = true;
    source.ReadString(nullptr, "x", nullptr, found);
    EXPECT_FALSE(found);
    EXPECT_FALSE(source.Open());  // the error text is not emptied first
    EXPECT_EQ(std::count(source.GetErrorText().begin(), source.GetErrorText().end(), '\n'), 2);

    // Roots without a hive open nothing and take no writes.
    for (const char *name : {"HKU\\S", "HKPD\\S", "HKCC\\S", "HKEY_DYN_DATA\\S"}) {
        SCOPED_TRACE(name);
        CfgRegistry none;
        none.SetName(name);
        EXPECT_FALSE(none.Open());
        EXPECT_FALSE(none.WriteString(nullptr, "x", "1"));
        CfgCursor cursor;
        std::string option;
        std::int32_t type;
        EXPECT_EQ(none.EnumOptions(nullptr, cursor, option, type), kCfgEnumFailed);
    }
}

TEST_F(CfgRegistryTest, ClassesRootIsTheUsersClassesThenTheMachines) {
    put(reg::RegistryHive::LocalMachine, "Software\\Classes\\.p7s", "", reg::registryString("machine"));
    CfgRegistry source;
    source.SetName("HKCR\\.p7s");
    bool found = false;
    EXPECT_EQ(source.ReadString(nullptr, "", nullptr, found), "machine");
    ASSERT_TRUE(source.WriteString(nullptr, "", "user"));
    EXPECT_EQ(get(reg::RegistryHive::CurrentUser, "Software\\Classes\\.p7s", ""), reg::registryString("user"));
    EXPECT_EQ(source.ReadString(nullptr, "", nullptr, found), "user");
}

TEST_F(CfgRegistryTest, EnumerationsAndTypeGuesses) {
    const char *key = "Software\\E";
    put(reg::RegistryHive::CurrentUser, key, "s", reg::registryString("x"));
    put(reg::RegistryHive::CurrentUser, key, "e", reg::registryString("x", reg::kRegExpandString));
    put(reg::RegistryHive::CurrentUser, key, "b", reg::registryBinary("", 0));
    put(reg::RegistryHive::CurrentUser, key, "d", reg::registryDword(1));
    put(reg::RegistryHive::CurrentUser, key, "q", reg::registryQword(1));
    put(reg::RegistryHive::CurrentUser, key, "after", reg::registryDword(1));
    put(reg::RegistryHive::CurrentUser, "Software\\E\\Sub1", "v", reg::registryDword(1));
    put(reg::RegistryHive::CurrentUser, "Software\\E\\Sub2", std::string(260, 'n').c_str(), reg::registryDword(1));
    CfgRegistry source;
    source.SetName("Software\\E");
    CfgCursor cursor;
    std::string name;
    std::int32_t type = -1;
    std::vector<std::pair<std::string, std::int32_t>> seen;
    int r;
    while ((r = source.EnumOptions(nullptr, cursor, name, type)) == kCfgEnumItem) seen.emplace_back(name, type);
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::int32_t>>{{"s", 0}, {"e", 0}, {"b", 3}, {"d", 1}}));
    EXPECT_EQ(r, kCfgEnumFailed);  // the QWORD stops the enumeration, the cursor stays on it
    EXPECT_EQ(source.EnumOptions(nullptr, cursor, name, type), kCfgEnumFailed);

    CfgCursor sub;
    std::vector<std::string> subkeys;
    while (source.EnumSections(nullptr, sub, name) == kCfgEnumItem) subkeys.push_back(name);
    EXPECT_EQ(subkeys, (std::vector<std::string>{"Sub1", "Sub2"}));
    CfgCursor ofSub1, ofSub2, missing;
    EXPECT_EQ(source.EnumOptions("Sub1", ofSub1, name, type), kCfgEnumItem);
    EXPECT_EQ(source.EnumOptions("Sub1", ofSub1, name, type), kCfgEnumEnd);
    EXPECT_EQ(source.EnumOptions("Sub2", ofSub2, name, type), kCfgEnumFailed);  // a name over 259 characters
    EXPECT_EQ(source.EnumSections("Missing", missing, name), kCfgEnumFailed);
}

TEST_F(CfgRegistryTest, DeletingOptionsAndSections) {
    for (const char *path : {"Software\\D", "Software\\D\\A", "Software\\D\\A\\B", "Software\\D\\C"})
        for (const char *name : {"x", "y"}) put(reg::RegistryHive::CurrentUser, path, name, reg::registryDword(1));
    CfgRegistry source;
    source.SetName("HKCU\\Software\\D");
    EXPECT_TRUE(source.DeleteOption("C", "x"));
    EXPECT_FALSE(source.DeleteOption("C", "x"));
    EXPECT_EQ(get(reg::RegistryHive::CurrentUser, "Software\\D\\C", "y"), reg::registryDword(1));
    EXPECT_TRUE(source.DeleteOption("C", nullptr));
    EXPECT_EQ(get(reg::RegistryHive::CurrentUser, "Software\\D\\C", "y"), std::nullopt);
    EXPECT_TRUE(source.DeleteOption("New", ""));  // the key is made, and has no values
    reg::RegistryKey key;
    EXPECT_EQ(reg::RegistryKey::open(reg::RegistryHive::CurrentUser, "Software\\D\\New", key), 0);

    // Without recursion a key with subkeys only loses its values.
    EXPECT_TRUE(source.DeleteSection("A", false));
    EXPECT_EQ(get(reg::RegistryHive::CurrentUser, "Software\\D\\A", "x"), std::nullopt);
    EXPECT_EQ(get(reg::RegistryHive::CurrentUser, "Software\\D\\A\\B", "x"), reg::registryDword(1));
    EXPECT_TRUE(source.DeleteSection("A\\B", false));  // a leaf goes
    EXPECT_EQ(reg::RegistryKey::open(reg::RegistryHive::CurrentUser, "Software\\D\\A\\B", key), reg::kRegistryNotFound);
    EXPECT_FALSE(source.DeleteSection("Missing", true));
    EXPECT_TRUE(source.DeleteSection(nullptr, true));  // the source's own key, with everything below it
    EXPECT_EQ(reg::RegistryKey::open(reg::RegistryHive::CurrentUser, "Software\\D", key), reg::kRegistryNotFound);
    EXPECT_EQ(reg::RegistryKey::open(reg::RegistryHive::CurrentUser, "Software", key), 0);
}

// What one process writes another reads, under the same registry root.
TEST_F(CfgRegistryTest, ASecondProcessReadsTheWrittenOptions) {
    CfgRegistry writer;
    writer.SetName("HKLM\\Software\\Quenzel\\KALVEX\\PKCS11");
    ASSERT_TRUE(writer.WriteString(nullptr, "LogFileName", "~/p11 \"log\".txt"));
    ASSERT_TRUE(writer.WriteInt(nullptr, "PKCS15Flags", 0x1200));
    ASSERT_TRUE(writer.WriteBool("Readers\\PC/SC", "Disabled", true));
    ASSERT_TRUE(writer.WriteBinary(nullptr, "Key", "\x00\xE9", 2));
    const auto result = orvalis::test::runCommand({REGISTRY_READER, "system\\Software\\Quenzel\\KALVEX\\PKCS11",
                                                   "s:-:LogFileName", "i:-:PKCS15Flags", "b:Readers\\PC/SC:Disabled",
                                                   "x:-:Key", "s:-:Missing", "i:-:LogFileName"});
    ASSERT_TRUE(result.ok()) << result.err;
    EXPECT_EQ(result.out, "~/p11 \"log\".txt\n4608\ntrue\n00E9\nmissing\nmissing\n");

    const auto none = orvalis::test::runCommand({REGISTRY_READER, "HKCU\\Software\\Quenzel\\KALVEX\\PKCS11", "s:-:LogFileName"});
    ASSERT_TRUE(none.ok()) << none.err;
    EXPECT_EQ(none.out, "open failed\nmissing\n");
}

}  // namespace
