// The start-up copies of the machine's settings and profiles to the user,
// on a registry in a temporary folder.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QString>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/registrystring.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/ovguiutils.h"
#include "testsupport/tempdir.h"

using orvalis::platform::readRegistryString;
using orvalis::platform::registryDword;
using orvalis::platform::registryString;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::test::TempDir;

namespace {

// The same path is used under both hives, so one constant names the source and the target of a
// copy.
const std::string kProgram = GuiConfig::kProgramKey;
const std::string kProfiles = kProgram + "\\Profile";

class GuiRegistry : public testing::Test {
protected:
    // Points the registry at a temporary folder. GoogleTest builds a new fixture for each test, so
    // both hives start empty and no value passes from one test to the next.
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    }
    // Runs before the fixture's members are destroyed, so the variable is gone before the folder
    // object it refers to.
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    // Creates the key if need be and sets one value. Tests call it again for keys that exist, so
    // create must answer 0 for those too and keep their other values. The ASSERT macros need a
    // void function, and a failure here leaves this helper, not the calling test.
    static void setValue(RegistryHive hive, const std::string &path, const char *name,
                         const orvalis::platform::RegistryValue &value)
    {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(hive, path, key), 0);
        ASSERT_EQ(key.setValue(name, value), 0);
    }
    static std::string text(RegistryHive hive, const std::string &path, const char *name)
    {
        std::string out;
        return readRegistryString(hive, path, name, 4096, out) ? out : "<none>";
    }
    // Builds a profile through the engine's own calls and stores it, so the copy works on the real
    // stored layout. A null sealAddress leaves the seal account out. The tests rely on this write
    // not reaching the user's hive: "Karta" must be absent there until it is copied.
    static void writeMachineProfile(const char *name, const char *sealAddress)
    {
        OrvProfile *profile = orvCreateProfile(7);
        ASSERT_NE(profile, nullptr);
        ASSERT_EQ(orvSetProfileAttr(profile, ORVPROFILE_ATTR_NAME, name, static_cast<int>(std::strlen(name))), 0);
        if (sealAddress) {
            ASSERT_EQ(orvSetJPeltConfiguration(profile, sealAddress, "machine-id", "machine-user"), 0);
        }
        ASSERT_EQ(orvWriteProfile(profile, 1, kProfiles.c_str()), 0);
        orvDeleteObject(profile);
    }
    // Looks just for the profile's key under the user's hive, not at the values in it.
    static bool userHasProfile(const char *name)
    {
        RegistryKey key;
        return RegistryKey::open(RegistryHive::CurrentUser, kProfiles + "\\" + name, key) == 0;
    }

    TempDir runtime;
    TempDir registry;
};

TEST_F(GuiRegistry, CommonProfilesFlag)
{
    EXPECT_EQ(OVGuiUtils::readCommonProfilesFlag(), 0);
    // The type counts as well as the number: the text "2" is not converted and the answer stays 0,
    // while the DWORD 2 set next under the same name is taken.
    setValue(RegistryHive::LocalMachine, kProgram, "CommonProfiles", registryString("2"));
    EXPECT_EQ(OVGuiUtils::readCommonProfilesFlag(), 0);
    setValue(RegistryHive::LocalMachine, kProgram, "CommonProfiles", registryDword(2));
    EXPECT_EQ(OVGuiUtils::readCommonProfilesFlag(), 2);
    // The user's copy plays no part.
    setValue(RegistryHive::CurrentUser, kProgram, "CommonProfiles", registryDword(7));
    EXPECT_EQ(OVGuiUtils::readCommonProfilesFlag(), 2);
}

TEST_F(GuiRegistry, MachineProfilesUpdatedOnlyWhenTheUserLacksTheStamp)
{
    // Starts as true because without a machine key the flag must be left alone; an answer of false
    // would be a change.
    bool updated = true;
    OVGuiUtils::machineProfilesUpdated(updated);
    EXPECT_TRUE(updated) << "no machine key: the flag stays as it was";
    updated = false;
    // An unrelated value makes the key exist without a stamp, which separates a missing key from a
    // missing stamp. The user's side gets the same treatment below.
    setValue(RegistryHive::LocalMachine, kProgram, "Other", registryDword(1));
    OVGuiUtils::machineProfilesUpdated(updated);
    EXPECT_FALSE(updated) << "machine key without a stamp";

    setValue(RegistryHive::LocalMachine, kProgram, "LastProfileUpdate", registryString("20260101000000"));
    OVGuiUtils::machineProfilesUpdated(updated);
    EXPECT_TRUE(updated) << "no user key";
    updated = false;
    setValue(RegistryHive::CurrentUser, kProgram, "Other", registryDword(1));
    OVGuiUtils::machineProfilesUpdated(updated);
    EXPECT_TRUE(updated) << "user key without a stamp";

    // Once the user has a stamp the answer turns to false, although the machine's stamp is still
    // there.
    ASSERT_TRUE(OVGuiUtils::writeProfileUpdateStamp());
    OVGuiUtils::machineProfilesUpdated(updated);
    EXPECT_FALSE(updated) << "the user has a stamp";
    const std::string stamp = text(RegistryHive::CurrentUser, kProgram, "LastProfileUpdate");
    ASSERT_EQ(stamp.size(), 14u);
    const QDateTime written = QDateTime::fromString(QString::fromStdString(stamp), "yyyyMMddHHmmss");
    ASSERT_TRUE(written.isValid()) << stamp;
    // Both times are local. The five seconds allow for the time that passes between writing the
    // stamp and this check.
    EXPECT_LE(std::llabs(written.secsTo(QDateTime::currentDateTime())), 5);
}

TEST_F(GuiRegistry, CopiesTheMachineSettingsTree)
{
    const std::string settings = kProgram + "\\Settings";
    setValue(RegistryHive::LocalMachine, settings, "GuiLang", registryString("uk"));
    setValue(RegistryHive::LocalMachine, settings + "\\Deeper", "GuiHash", registryDword(4));
    // The user starts with a different value, so "uk" after the copy shows that the machine's
    // value overwrites it.
    setValue(RegistryHive::CurrentUser, settings, "GuiLang", registryString("pl"));

    // The argument decides about the stamp: false copies without writing one, true copies and
    // stamps.
    EXPECT_EQ(OVGuiUtils::copyMachineSettings(false), 0);
    EXPECT_EQ(text(RegistryHive::CurrentUser, settings, "GuiLang"), "uk");
    RegistryKey deeper;
    orvalis::platform::RegistryValue hash;
    // The subkey must come along with its parent, and its value must keep the DWORD type.
    ASSERT_EQ(RegistryKey::open(RegistryHive::CurrentUser, settings + "\\Deeper", deeper), 0);
    ASSERT_EQ(deeper.queryValue("GuiHash", hash), 0);
    EXPECT_EQ(hash, registryDword(4));
    EXPECT_EQ(text(RegistryHive::CurrentUser, kProgram, "LastProfileUpdate"), "<none>");

    EXPECT_EQ(OVGuiUtils::copyMachineSettings(true), 0);
    EXPECT_EQ(text(RegistryHive::CurrentUser, kProgram, "LastProfileUpdate").size(), 14u);
}

TEST_F(GuiRegistry, CopiesAllProfilesOrTheNamedOneKeepingTheUsersSealAccount)
{
    writeMachineProfile("Karta", nullptr);
    writeMachineProfile("Pieczec", "https://machine.example");
    // This name begins with "Pieczec", so a copy that matched by prefix would take it as well.
    writeMachineProfile("Pieczec2", nullptr);
    const std::string userSeal = kProfiles + "\\Pieczec\\JPELT";
    setValue(RegistryHive::CurrentUser, userSeal, "ADDR", registryString("https://user.example"));
    setValue(RegistryHive::CurrentUser, userSeal, "ID", registryString("user-id"));
    setValue(RegistryHive::CurrentUser, userSeal, "USER", registryString("jan"));

    EXPECT_EQ(OVGuiUtils::copyMachineProfiles("Pieczec"), 0);
    EXPECT_TRUE(userHasProfile("Pieczec"));
    EXPECT_FALSE(userHasProfile("Karta"));
    EXPECT_FALSE(userHasProfile("Pieczec2")) << "names compare exactly";
    // When one profile is copied by name, the user's three account values survive although the
    // machine's profile brings its own.
    EXPECT_EQ(text(RegistryHive::CurrentUser, userSeal, "ADDR"), "https://user.example");
    EXPECT_EQ(text(RegistryHive::CurrentUser, userSeal, "ID"), "user-id");
    EXPECT_EQ(text(RegistryHive::CurrentUser, userSeal, "USER"), "jan");
    EXPECT_EQ(text(RegistryHive::CurrentUser, kProgram, "LastProfileUpdate").size(), 14u);

    // An empty name stands for all profiles, and then the user's account is not kept.
    EXPECT_EQ(OVGuiUtils::copyMachineProfiles(""), 0);
    EXPECT_TRUE(userHasProfile("Karta"));
    EXPECT_TRUE(userHasProfile("Pieczec2"));
    EXPECT_EQ(text(RegistryHive::CurrentUser, userSeal, "ADDR"), "https://machine.example")
        << "a copy of every profile takes the machine's accounts";
}

TEST_F(GuiRegistry, CopyOfANameThatIsNotThereOnlyStamps)
{
    writeMachineProfile("Karta", nullptr);
    // An unknown name is no error. The answer is 0, as after a real copy, so the return value does
    // not tell a caller whether a profile was found.
    EXPECT_EQ(OVGuiUtils::copyMachineProfiles("Brak"), 0);
    EXPECT_FALSE(userHasProfile("Karta"));
}

TEST_F(GuiRegistry, RemoteSignatureUrlFromTheRemoteTokenFile)
{
    TempDir files;
    const std::string config = (files.path() / "zvera.toml").string();
    // The function finds the TOML file through this registry value, then takes URL from the file's
    // [zVera] table.
    setValue(RegistryHive::CurrentUser, "SOFTWARE\\QUENZEL\\ORVALIS_ZVERA_CONFIGURATION\\3.9\\Settings",
             "GuiZVeraConfigurationPath", registryString(config));
    // The old text shows that a failed call empties the output and does not leave the former
    // address in place.
    QString out = "old";
    EXPECT_FALSE(OVGuiUtils::zVeraConfigurationPath(out)) << "no file";
    EXPECT_EQ(out, "");
    { std::ofstream(config) << "[zVera]\nURL = \"https://signing.test/ws\"\n[[zVeraToken]]\n"; }
    EXPECT_TRUE(OVGuiUtils::zVeraConfigurationPath(out));
    EXPECT_EQ(out, "https://signing.test/ws");
    { std::ofstream(config) << "[zVera\n"; }
    // Opening the file again for writing truncated it, so the valid text is gone and just the
    // unclosed table header is left.
    EXPECT_FALSE(OVGuiUtils::zVeraConfigurationPath(out)) << "not TOML";
    EXPECT_EQ(out, "");
}

TEST_F(GuiRegistry, ProxyForUrlWithoutProfileEmptiesTheTexts)
{
    // The texts start filled so that their clearing can be seen: with a false answer no host, user
    // or password of an earlier call may remain.
    QString host = "h", user = "u", password = "p";
    int port = 0;
    EXPECT_FALSE(OVGuiUtils::proxyForUrl("https://example.test/", host, port, user, password));
    EXPECT_EQ(host, "");
    EXPECT_EQ(user, "");
    EXPECT_EQ(password, "");
}

}  // namespace
