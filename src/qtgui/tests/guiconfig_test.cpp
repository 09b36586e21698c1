/*
 * Checks how GuiConfig loads its settings from the registry, upgrades them and writes them back. A
 * test puts raw values below the program's key, has migrateOldSettings() read them and compares
 * the fields, then calls writeSettings() or a narrower writer and reads the keys again. The
 * fixture points the registry at a temporary folder through an environment variable, so each test
 * begins with an empty tree. A load succeeds when a profile name is stored, which is why the tests
 * set one first. The final test needs no registry and checks process environment variables
 * instead.
 */
#include "src/qtgui/guiconfig.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTextCodec>

#include <cstdlib>
#include <map>
#include <string>

#include "registry/registry.h"
#include "src/qtgui/ovguiutils.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;
using orvalis::platform::registryBinary;
using orvalis::platform::registryDword;
using orvalis::platform::registryMultiString;
using orvalis::platform::registryString;

// Must stay above kSettingsKey, which is built from it: constants in one file are initialised from
// top to bottom.
const std::string kKey = GuiConfig::kProgramKey;
const std::string kSettingsKey = kKey + "\\Settings";

// The bytes a text has in the registry, where these settings are kept in Windows-1250. A letter
// such as "ł" is one byte there but two in UTF-8, so a mix-up of the two shows in a comparison.
std::string windows1250(const QString &text) {
    return QTextCodec::codecForName("Windows-1250")->fromUnicode(text).toStdString();
}

// The static helpers reach the registry without going through GuiConfig, so a mistake in its
// reading cannot be hidden by the same mistake in its writing.
class GuiConfigStore : public ::testing::Test {
protected:
    // Has to be set before the first key is opened, because the helpers and GuiConfig find the
    // registry through it.
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", root_.path().c_str(), 1); }
    // The folder goes away with the fixture, so the variable must not go on naming it for later
    // tests in this process.
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    // Creates the key together with any missing parents and stores one value. The hive defaults to
    // the current user's; tests name the machine hive for the engine's values.
    static void put(const std::string &key, const std::string &name, const RegistryValue &value,
                    RegistryHive hive = RegistryHive::CurrentUser) {
        RegistryKey k;
        ASSERT_EQ(RegistryKey::create(hive, key, k), 0);
        ASSERT_EQ(k.setValue(name, value), 0);
    }
    static void setting(const std::string &name, const RegistryValue &value) { put(kSettingsKey, name, value); }
    // Stores the profile name without which migrateOldSettings() returns false.
    static void signingProfile() { setting("GuiSigProfile", registryString("Podpis")); }

    // The value, or type 0xFFFF when it is absent.
    static RegistryValue stored(const std::string &key, const std::string &name) {
        RegistryKey k;
        RegistryValue value;
        // Set before the query, so it remains when the key cannot be opened or has no such value.
        // A test can then tell an absent value from an empty one.
        value.type = 0xFFFF;
        if (RegistryKey::open(RegistryHive::CurrentUser, key, k) == 0) k.queryValue(name, value);
        return value;
    }
    static RegistryValue storedSetting(const std::string &name) { return stored(kSettingsKey, name); }
    // A string value's text up to its first NUL; "(none)" when the value is not a string.
    static std::string storedText(const std::string &key, const std::string &name) {
        const RegistryValue value = stored(key, name);
        if (value.type != orvalis::platform::kRegString) return "(none)";
        std::string text(value.data.begin(), value.data.end());
        // Without a NUL, find gives npos and substr returns the whole text.
        return text.substr(0, text.find('\0'));
    }
    static std::string storedSettingText(const std::string &name) { return storedText(kSettingsKey, name); }
    // Opens without creating, so asking does not change the answer.
    static bool keyExists(const std::string &key) {
        RegistryKey k;
        return RegistryKey::open(RegistryHive::CurrentUser, key, k) == 0;
    }

    // Every value below a key, by its path, names as stored.
    static void snapshot(const std::string &key, std::map<std::string, RegistryValue> &out) {
        // A key that does not exist adds nothing to the map.
        RegistryKey k;
        if (RegistryKey::open(RegistryHive::CurrentUser, key, k) != 0) return;
        std::string name;
        std::uint32_t type = 0;
        // Indexes run from 0 until the call reports an error, which marks the end of the list.
        for (std::uint32_t i = 0; k.enumValue(i, name, type) == 0; ++i) k.queryValue(name, out[key + "|" + name]);
        for (std::uint32_t i = 0; k.enumSubkey(i, name) == 0; ++i) {
            // The subkey gets an entry of its own, its path ending in a backslash, so that losing
            // a key without values also shows up in a comparison.
            out[key + "\\" + name + "\\"] = RegistryValue{};
            snapshot(key + "\\" + name, out);
        }
    }

    orvalis::test::TempDir root_;
};

TEST_F(GuiConfigStore, TheSuitesOtherProgramsDefaultTheTimestampsToFour) {
    // The program key is static state shared by all tests. It is saved here and put back before
    // the second object is made, as the constructor picks its defaults by it.
    const std::string signer = GuiConfig::programKey();
    GuiConfig::setProgramKey("SOFTWARE\\QUENZEL\\ORVALIS_ZVERA_CONFIGURATION\\3.9");
    const GuiConfig other;
    GuiConfig::setProgramKey(signer);
    const GuiConfig signing;
    EXPECT_EQ(other.Timestamp, 4);
    EXPECT_EQ(other.SealTimestamp, 4);
    EXPECT_EQ(signing.Timestamp, 5);
    EXPECT_EQ(signing.SealTimestamp, 5);
}

// Covers two failing loads: one from an empty registry, and one where settings exist but the
// profile name is missing.
TEST_F(GuiConfigStore, WithoutSettingsOrProfileNameTheLoadFailsAndChangesNothing) {
    GuiConfig config;
    EXPECT_FALSE(config.migrateOldSettings());
    // The fields still hold what the constructor gave them.
    EXPECT_EQ(config.Timestamp, 5);
    EXPECT_EQ(config.GuiHash, 4);
    EXPECT_EQ(config.GuiSym, 6);
    EXPECT_TRUE(config.NoDefaultProfile);
    EXPECT_TRUE(config.checkSigningCertificate);
    EXPECT_EQ(config.keepPinSeconds, 0);
    EXPECT_TRUE(config.moduleLogFilePattern.endsWith("/$L-$A-$d-$t.log"));
    // A failed load must not leave an empty program key behind.
    EXPECT_FALSE(keyExists(kKey));

    // "Settings" without a profile name: read, but no upgrade is written.
    setting("GuiHash", registryDword(6));
    // False here does not mean that nothing was read: GuiHash changes from 4 to 6. What is held
    // back is the upgrade, so neither its stamp nor its values are stored.
    EXPECT_FALSE(config.migrateOldSettings());
    EXPECT_EQ(config.GuiHash, 6);
    EXPECT_EQ(storedSetting("GuiLastConfigUpdate").type, 0xFFFFu);
    EXPECT_EQ(storedSetting("Timestamp").type, 0xFFFFu);
}

TEST_F(GuiConfigStore, OlderSettingsAreUpgradedOnceAndNewerOnesLeftAlone) {
    struct Case {
        const char *lastUpdate;  // null: absent
        bool upgraded;
    };
    for (const Case c : {Case{nullptr, true}, Case{"", true}, Case{"3.9.27.05", true}, Case{"3.9.27.06", false},
                         Case{"3.9.28.01", false}}) {
        SCOPED_TRACE(c.lastUpdate ? c.lastUpdate : "(absent)");
        // Clears what the case before has stored, its stamp above all, which would stop the next
        // upgrade.
        RegistryKey::removeTree(RegistryHive::CurrentUser, kKey);
        signingProfile();
        // Each starting value differs from what the upgrade writes: 9 and 4 become 5, and both
        // zeros become 1. An untouched value therefore cannot pass for an upgraded one.
        setting("Timestamp", registryDword(9));
        setting("SealTimestamp", registryDword(4));
        setting("GuiAddGraphSign", registryDword(0));
        setting("GuiAddGraphSeal", registryDword(0));
        if (c.lastUpdate) setting("GuiLastConfigUpdate", registryString(c.lastUpdate));

        GuiConfig config;
        ASSERT_TRUE(config.migrateOldSettings());
        const std::uint32_t timestamp = c.upgraded ? 5 : 9;
        // The stored values and the fields are both checked, since the upgrade has to change the
        // registry as well as the object.
        EXPECT_EQ(storedSetting("Timestamp"), registryDword(timestamp));
        EXPECT_EQ(storedSetting("SealTimestamp"), registryDword(c.upgraded ? 5 : 4));
        EXPECT_EQ(storedSetting("GuiAddGraphSign"), registryDword(c.upgraded ? 1 : 0));
        EXPECT_EQ(storedSetting("GuiAddGraphSeal"), registryDword(c.upgraded ? 1 : 0));
        EXPECT_EQ(config.Timestamp, static_cast<int>(timestamp));
        EXPECT_EQ(config.GuiAddGraphSign, c.upgraded);
        if (c.upgraded) {
            // The new stamp equals the case that is left alone above, so the next load will not
            // upgrade again.
            EXPECT_EQ(storedSettingText("GuiLastConfigUpdate"), "3.9.27.06");
            EXPECT_EQ(config.GuiLastConfigUpdate, "3.9.27.06");
        }
    }
}

TEST_F(GuiConfigStore, ValuesOutsideTheirRangeOrOfTheOtherKindAreIgnored) {
    signingProfile();
    // A stamp newer than the upgrade's, so that the values below are read as they stand and not
    // replaced.
    setting("GuiLastConfigUpdate", registryString("3.9.28.01"));
    // Refused, so the default 4 remains, while the 5 for the seal's hash on the next line is
    // accepted.
    setting("GuiHash", registryDword(7));
    setting("GuiSealHash", registryDword(5));
    setting("GuiSym", registryDword(3));
    setting("GuiCommitmentType", registryDword(7));
    setting("GuiCadesExtenstion", registryDword(1));
    setting("GuiNetTimeout", registryString("30"));  // a text where a number belongs
    // Stored in minutes and held in seconds: 15 * 60 = 900.
    setting("GuiKeepPinMinutes", registryDword(15));
    setting("GuiPinQueryType", registryDword(2));
    setting("GuiCheckSgnCert", registryDword(0));
    setting("GuiLang", registryString("uk"));
    setting("GuiLastVersionLabel", registryString(windows1250(QString::fromUtf8("wersja źródłowa"))));
    setting("GuiCardServiceCertPath", registryString("/a.pem|/b.pem"));
    setting("GuiVerifyAskPin", registryDword(1));
    // The engine's values come from the machine hive and from another key than the user's
    // settings.
    put(GuiConfig::kEngineKey, "CommonProfiles", registryDword(2), RegistryHive::LocalMachine);
    put(GuiConfig::kEngineKey, "InstallTime", registryString("20260101"), RegistryHive::LocalMachine);

    GuiConfig config;
    ASSERT_TRUE(config.migrateOldSettings());
    EXPECT_EQ(config.GuiHash, 4);
    EXPECT_EQ(config.GuiSealHash, 5);
    EXPECT_EQ(config.GuiSym, 6);
    EXPECT_EQ(config.GuiCommitmentType, 0);
    EXPECT_EQ(config.GuiCadesExtenstion, 1);
    // The text "30" is not converted to a number, so the default 5 remains.
    EXPECT_EQ(config.GuiNetTimeout, 5);
    EXPECT_EQ(config.keepPinSeconds, 900);
    EXPECT_EQ(config.pinQueryType, 2);
    EXPECT_FALSE(config.checkSigningCertificate);
    EXPECT_EQ(config.language, "uk");
    EXPECT_EQ(config.GuiLastVersionLabel, QString::fromUtf8("wersja źródłowa"));
    EXPECT_EQ(config.GuiCardServiceCertPath, "/a.pem|/b.pem");
    EXPECT_TRUE(config.GuiVerifyAskPin);
    EXPECT_EQ(config.CommonProfiles, 2);
    EXPECT_EQ(config.InstallTime, "20260101");

    // Written back: the minutes as read, the defaults in place of the refused values.
    config.pinQueryType = 1;
    ASSERT_TRUE(config.writeSettings());
    EXPECT_EQ(storedSetting("GuiKeepPinMinutes"), registryDword(15));
    // The refused 7 is not kept: the write replaces it with the 4 in use.
    EXPECT_EQ(storedSetting("GuiHash"), registryDword(4));
    EXPECT_EQ(storedSetting("GuiSym"), registryDword(6));
    EXPECT_EQ(storedSetting("GuiPinQueryType"), registryDword(2));  // only its own writer stores it
    EXPECT_EQ(storedSettingText("GuiLastVersionLabel"), windows1250(QString::fromUtf8("wersja źródłowa")));
    ASSERT_TRUE(config.writePinQueryType());
    EXPECT_EQ(storedSetting("GuiPinQueryType"), registryDword(1));
}

TEST_F(GuiConfigStore, OutputFoldersFollowTheirSwitch) {
    signingProfile();
    const QString sealFolder = QString::fromUtf8("/srv/Pieczęcie");
    // Three different contents: plain ASCII, an empty text, and a name that needs Windows-1250.
    // None may be read while the switch is missing.
    setting("ProtFilesOutDirectory", registryString("/srv/Podpisane"));
    setting("UnprotFilesOutDirectory", registryString(""));
    setting("SealFilesOutDirectory", registryString(windows1250(sealFolder)));

    // Without ProcessToDirectories the stored folders are not read, and the
    // next write deletes them.
    {
        GuiConfig config;
        ASSERT_TRUE(config.migrateOldSettings());
        EXPECT_FALSE(config.useProtFilesOutDirectory);
        EXPECT_TRUE(config.ProtFilesOutDirectory.isEmpty());
        // The switch is now stored as 0 and the three folder values are removed, so folders that
        // are not in use do not come back when the switch is later turned on.
        ASSERT_TRUE(config.writeSettings());
        EXPECT_EQ(storedSetting("ProcessToDirectories"), registryDword(0));
        for (const char *name : {"ProtFilesOutDirectory", "UnprotFilesOutDirectory", "SealFilesOutDirectory"})
            EXPECT_EQ(storedSetting(name).type, 0xFFFFu) << name;
    }

    // The write above has deleted the folders, so two are stored again. The third stays absent,
    // which must read as not used.
    setting("ProcessToDirectories", registryDword(1));
    setting("ProtFilesOutDirectory", registryString("/srv/Podpisane"));
    setting("SealFilesOutDirectory", registryString(windows1250(sealFolder)));
    GuiConfig config;
    ASSERT_TRUE(config.migrateOldSettings());
    EXPECT_TRUE(config.useProtFilesOutDirectory);
    EXPECT_FALSE(config.useUnprotFilesOutDirectory);
    EXPECT_TRUE(config.useSealFilesOutDirectory);
    EXPECT_EQ(config.ProtFilesOutDirectory, "/srv/Podpisane");
    EXPECT_EQ(config.SealFilesOutDirectory, QString::fromUtf8("/srv/Pieczęcie"));

    // Turns one folder off while the seal's stays on. The common switch therefore remains 1, and
    // the unused folder is stored as an empty text instead of being deleted.
    config.useProtFilesOutDirectory = false;
    ASSERT_TRUE(config.writeSettings());
    EXPECT_EQ(storedSetting("ProcessToDirectories"), registryDword(1));
    EXPECT_EQ(storedSettingText("ProtFilesOutDirectory"), "");
    EXPECT_EQ(storedSettingText("SealFilesOutDirectory"), windows1250(QString::fromUtf8("/srv/Pieczęcie")));
}

TEST_F(GuiConfigStore, MappingSetsAreReadSkippingIncompleteEntriesAndStoredWhole) {
    signingProfile();
    const std::string mapping = kKey + "\\ExtensionsMapping";
    // SgnFormat and SignatureDetached together make one entry. "*.PDF" and "*.TXT" have both;
    // "*.DOCX" lacks the second and is skipped.
    put(mapping + "\\*.PDF", "SgnFormat", registryDword(3));
    put(mapping + "\\*.PDF", "SignatureDetached", registryDword(1));
    put(mapping + "\\*.DOCX", "SgnFormat", registryDword(1));  // no SignatureDetached
    put(mapping + "\\*.TXT", "SgnFormat", registryDword(1));
    put(mapping + "\\*.TXT", "SignatureDetached", registryDword(2));
    put(kKey + "\\JPeltExtensionsMapping\\*.XML", "SgnFormat", registryDword(4));
    put(kKey + "\\JPeltExtensionsMapping\\*.XML", "SignatureDetached", registryDword(1));

    GuiConfig config;
    ASSERT_TRUE(config.migrateOldSettings());
    // Looks an entry up by its pattern alone, the other fields of the key being left at their
    // defaults. A miss gives a default entry, so an empty pattern in the result means it is not in
    // the set.
    const auto find = [](const SignatureMappingSet &set, const char *pattern) {
        SignatureFileExtProfile key;
        key.pattern = pattern;
        const auto it = set.find(key);
        return it == set.end() ? SignatureFileExtProfile{} : *it;
    };
    // Two of the three stored entries are complete.
    EXPECT_EQ(config.signatureMappings.size(), 2);
    const SignatureFileExtProfile pdf = find(config.signatureMappings, "*.PDF");
    // No stored value says which entries are built in, so the flag has to follow from the pattern:
    // set for "*.PDF", not for "*.TXT".
    EXPECT_TRUE(pdf.builtin);
    EXPECT_EQ(pdf.sgnFormat, 3);
    EXPECT_FALSE(find(config.signatureMappings, "*.TXT").builtin);
    EXPECT_TRUE(find(config.signatureMappings, "*.DOCX").pattern.isEmpty());

    // The built-ins fill the gaps and leave the stored "*.PDF" as it is.
    config.ensureDefaultMappings();
    // Two were read and two are added, making 4. The format 3 stored for "*.PDF" wins over the
    // built-in one.
    EXPECT_EQ(config.signatureMappings.size(), 4);
    EXPECT_EQ(find(config.signatureMappings, "*.PDF").sgnFormat, 3);
    EXPECT_EQ(find(config.signatureMappings, "*.*").signatureType, 2);
    EXPECT_EQ(find(config.jPeltMappings, "*.XML").sgnFormat, 4);
    EXPECT_EQ(find(config.jPeltMappings, "*.PDF").sgnFormat, 5);

    // Replaces the entry that has the same pattern instead of adding a second one, so the
    // signature type goes from 2 to 3.
    config.putSignatureMapping({false, "*.TXT", 0, 3});
    EXPECT_EQ(find(config.signatureMappings, "*.TXT").signatureType, 3);
    ASSERT_TRUE(config.writeSettings());
    // Writing replaces the whole stored set, so the incomplete entry, which was never read,
    // disappears from the registry.
    EXPECT_FALSE(keyExists(mapping + "\\*.DOCX"));
    EXPECT_EQ(stored(mapping + "\\*.TXT", "SignatureDetached"), registryDword(3));
    EXPECT_EQ(stored(mapping + "\\*.PDF", "SgnFormat"), registryDword(3));
    EXPECT_EQ(stored(mapping + "\\*.*", "SgnFormat"), registryDword(0));
    EXPECT_EQ(stored(kKey + "\\JPeltExtensionsMapping\\*.PDF", "SgnFormat"), registryDword(5));

    GuiConfig reread;
    ASSERT_TRUE(reread.migrateOldSettings());
    // The same four entries come back, which shows that the write gave each one both of its
    // values.
    EXPECT_EQ(reread.signatureMappings.size(), 4);
    EXPECT_EQ(reread.jPeltMappings.size(), 3);
}

// Stores values that the settings do not own, runs every way of saving over them, and compares the
// trees before and after.
TEST_F(GuiConfigStore, ProfilesAndWindowStateSurviveEverySave) {
    signingProfile();
    setting("NoDefaultProfile", registryDword(1));
    put(kKey + "\\Profile\\Podpis", "Type", registryDword(5));
    put(kKey + "\\Profile\\Podpis", "Pkcs11Library", registryString("/usr/lib/a.so;/usr/lib/b.so"));
    put(kKey + "\\Profile\\Podpis", "Servers", registryMultiString({"ocsp", "tsa"}));
    // The 0 at the front and the 0xFF at the end show whether binary data is kept whole, and not
    // cut or converted as a text would be.
    const unsigned char key[] = {0, 1, 2, 0xFF};
    put(kKey + "\\Profile\\Podpis\\JPELT", "AddrMixedCase", registryBinary(key, sizeof key));
    // With this the profile holds all five kinds of value: number, text, list of texts, binary and
    // expandable text, partly in keys one level deeper.
    put(kKey + "\\Profile\\Podpis\\Db", "Path", registryString("C:\\Baza\\", orvalis::platform::kRegExpandString));
    put(kKey + "\\OrvWin", "Geometry", registryBinary(key, sizeof key));
    put(kKey + "\\OrvWin\\Main", "x", registryDword(120));
    std::map<std::string, RegistryValue> profileBefore, windowBefore;
    snapshot(kKey + "\\Profile", profileBefore);
    snapshot(kKey + "\\OrvWin", windowBefore);

    GuiConfig config;
    // No stamp is stored, so this load saves as well and is the first of the writes under test.
    ASSERT_TRUE(config.migrateOldSettings());  // upgrades and saves
    config.NoDefaultProfile = false;
    config.ensureDefaultMappings();
    ASSERT_TRUE(config.writeSettings());
    ASSERT_TRUE(config.writePinQueryType());
    ASSERT_TRUE(config.clearDefaultCertificate());
    // The last of the writers that share the program's key with the profiles and the window state.
    config.writeLanguage("en");

    std::map<std::string, RegistryValue> profileAfter, windowAfter;
    snapshot(kKey + "\\Profile", profileAfter);
    snapshot(kKey + "\\OrvWin", windowAfter);
    EXPECT_EQ(profileAfter, profileBefore);
    EXPECT_EQ(windowAfter, windowBefore);
    // Off is kept as 0, so that the next start reads it off again.
    EXPECT_EQ(storedSetting("NoDefaultProfile"), registryDword(0));
    GuiConfig reread;
    ASSERT_TRUE(reread.migrateOldSettings());
    // The constructor's default is true, so false can only have come from the stored 0.
    EXPECT_FALSE(reread.NoDefaultProfile);
}

TEST_F(GuiConfigStore, TheLanguageIsStoredAloneAndReadFromTheRegistry) {
    signingProfile();
    setting("GuiHash", registryDword(5));
    GuiConfig config;
    ASSERT_TRUE(config.migrateOldSettings());
    // Nothing has stored a language yet, and the load has not added one.
    EXPECT_TRUE(GuiConfig::readLanguage().isEmpty());
    // Changed in memory and not saved. If writeLanguage() wrote every setting, 6 would reach the
    // registry in place of 5.
    config.GuiHash = 6;
    config.writeLanguage(QString::fromUtf8("uk"));
    EXPECT_EQ(config.language, "uk");
    // readLanguage() is static, so the value comes from the registry and not from this object's
    // field.
    EXPECT_EQ(GuiConfig::readLanguage(), "uk");
    EXPECT_EQ(storedSetting("GuiHash"), registryDword(5));  // the other settings stay as stored
}

TEST_F(GuiConfigStore, TheFileChooserFolderGoesThroughTheRememberedFolder) {
    // A space and a letter outside ASCII, so the folder's name has to be decoded correctly to
    // match.
    const QString folder = QString::fromStdString(root_.path().string()) + QString::fromUtf8("/dokumenty łucji");
    ASSERT_TRUE(QDir().mkpath(folder));
    signingProfile();
    setting("FileChooserDirectory", registryString(windows1250(folder)));
    GuiConfig config;
    ASSERT_TRUE(config.migrateOldSettings());
    // The load hands the stored folder on to OVGuiUtils, which remembers it for the file dialogs.
    EXPECT_EQ(OVGuiUtils::documentsDir(), folder);
    const QString other = QString::fromStdString(root_.path().string());
    // From here on the config's own field is out of date. The write takes the remembered folder
    // back, updates the field and stores it.
    OVGuiUtils::setDocumentsDir(other);
    ASSERT_TRUE(config.writeSettings());
    EXPECT_EQ(config.FileChooserDirectory, other);
    EXPECT_EQ(storedSettingText("FileChooserDirectory"), other.toStdString());
}

// Works on the process environment alone, so it needs neither the fixture nor a registry.
TEST(GuiConfigModuleLogging, TheEnvironmentIsSetAndThenRemoved) {
    const char *names[] = {"KALVEX_PKCS11_ENABLE_LOGGING", "KALVEX_PKCS11_LOG_FILE_NAME",
                           "KALVEX_PKCS11_PKCS15_FLAGS"};
    GuiConfig config;
    config.enableModuleLogging();
    EXPECT_TRUE(config.moduleLoggingOn);
    EXPECT_STREQ(std::getenv(names[0]), "1");
    // An environment variable holds bytes in the local 8-bit encoding, so the name is decoded
    // before it is compared with the QString pattern.
    EXPECT_EQ(QString::fromLocal8Bit(std::getenv(names[1])), config.moduleLogFilePattern);
    EXPECT_STREQ(std::getenv(names[2]), "0x3000");
    config.disableModuleLogging();
    EXPECT_FALSE(config.moduleLoggingOn);
    // A null pointer means the variable is gone, which differs from being set to an empty text.
    for (const char *name : names) EXPECT_EQ(std::getenv(name), nullptr) << name;
}

}  // namespace
