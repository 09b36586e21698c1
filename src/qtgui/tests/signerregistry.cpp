/*
 * Builds a throwaway registry and data folder on disk and fills it with the settings and engine
 * profiles that a start of the signing program reads. The constructor sets the environment
 * variables first, because the RegistryKey calls made later depend on ORVALIS_REGISTRY_ROOT. The
 * methods then write either to the user's hive or to the machine's, and a test combines them
 * before it starts the program. Profiles go through the engine's own profile functions, while
 * plain settings are set as registry values directly.
 */
#include "src/qtgui/tests/signerregistry.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/registry/registry.h"
#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/orvguictx.h"

using namespace orvalis::platform;

namespace {

// A profile whose key lies in a PKCS#12 file (the file is opened only when
// the key is used).
constexpr int kKeyFileProfile = 1;
constexpr int kCardProfile = 5;
constexpr const char *kProgramKey = "SOFTWARE\\QUENZEL\\ORVALIS_SIGNER\\3.9";

// Passes the length in bytes along with the pointer, so UTF-8 text counts its bytes and not its
// characters.
void setText(OrvProfile *profile, int attribute, const std::string &text)
{
    orvSetProfileAttr(profile, attribute, text.c_str(), static_cast<int>(text.size()));
}

}  // namespace

SignerRegistry::SignerRegistry()
{
    // Both folders must exist before the variables name them; the registry folder is not created
    // here.
    std::filesystem::create_directories(root.file("run"));
    std::filesystem::create_directories(root.file("cache"));
    ::setenv("ORVALIS_REGISTRY_ROOT", root.file("registry").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.file("run").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", root.file("cache").c_str(), 1);
    // The installation's trusted lists, which a new database starts with.
    const std::filesystem::path lists = root.file("install") / "tsl";
    std::filesystem::create_directories(lists);
    std::ofstream(lists / "EU.xml") << "<eu/>";
    std::ofstream(lists / "PL.xml") << "<pl/>";
    // Opened only after ORVALIS_REGISTRY_ROOT is set, so that these machine values land in the
    // private folder.
    RegistryKey engine;
    RegistryKey::create(RegistryHive::LocalMachine, "SOFTWARE\\QUENZEL\\ORVALIS\\3.9", engine);
    engine.setValue("InstDir", registryString(root.file("install").string()));
    engine.setValue("TslEuLocation", registryString("http://127.0.0.1:9/eu-lotl.xml"));
}

SignerRegistry::~SignerRegistry()
{
    ::unsetenv("ORVALIS_REGISTRY_ROOT");
}

void SignerRegistry::settings(const std::string &sigProfile, bool noDefaultProfile)
{
    RegistryKey key;
    RegistryKey::create(RegistryHive::CurrentUser, std::string(kProgramKey) + "\\Settings", key);
    key.setValue("GuiSigProfile", registryString(sigProfile));
    key.setValue("NoDefaultProfile", registryDword(noDefaultProfile ? 1 : 0));
}

void SignerRegistry::userSetting(const std::string &name, std::uint32_t value)
{
    RegistryKey key;
    RegistryKey::create(RegistryHive::CurrentUser, std::string(kProgramKey) + "\\Settings", key);
    key.setValue(name, registryDword(value));
}

// The wider signed return type keeps -1 apart from each stored number: a DWORD of 0xFFFFFFFF comes
// back as 4294967295. A value of another type or length also gives -1.
std::int64_t SignerRegistry::userSettingNumber(const std::string &name) const
{
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::CurrentUser, std::string(kProgramKey) + "\\Settings", key) != 0 ||
        key.queryValue(name, value) != 0 || value.type != kRegDword || value.data.size() != 4)
        return -1;
    std::uint32_t number = 0;
    // The size check above makes this copy of exactly four bytes valid; the bytes are taken in the
    // host's order.
    std::memcpy(&number, value.data.data(), 4);
    return number;
}

void SignerRegistry::commonProfiles(std::uint32_t value)
{
    RegistryKey key;
    RegistryKey::create(RegistryHive::LocalMachine, kProgramKey, key);
    key.setValue("CommonProfiles", registryDword(value));
}

// Only composes the path and creates nothing, so a test can check whether the program itself made
// the folder.
std::filesystem::path SignerRegistry::databaseFolder(const std::string &name) const
{
    return root.file("db") / name;
}

// The name serves three times: as the profile's name, as its database folder and as the stem of
// its key file. "Karta" gives db/Karta and Karta.p12 under the root.
void SignerRegistry::profile(const std::string &name, const std::string &databaseType, int storage)
{
    OrvProfile *profile = orvCreateProfile(kKeyFileProfile);
    setText(profile, ORVPROFILE_ATTR_NAME, name);
    setText(profile, ORVPROFILE_ATTR_DB_TYPE, databaseType);
    setText(profile, ORVPROFILE_ATTR_DB, databaseFolder(name).string());
    const std::filesystem::path keyFile = root.file(name + ".p12");
    // Opening the stream is what creates the file, and it stays empty; a start that never uses the
    // key needs no more.
    std::ofstream(keyFile).flush();
    setText(profile, ORVPROFILE_ATTR_PKCS12_FILE, keyFile.string());
    orvWriteProfile(profile, storage, OrvGuiCtx::kProfileRegistryKey);
    orvDeleteObject(profile);
}

void SignerRegistry::cardProfile(const std::string &name, const std::string &libraries)
{
    OrvProfile *profile = orvCreateProfile(kCardProfile);
    setText(profile, ORVPROFILE_ATTR_NAME, name);
    setText(profile, ORVPROFILE_ATTR_DB_TYPE, "orvalis");
    setText(profile, ORVPROFILE_ATTR_DB, databaseFolder(name).string());
    // Without a ";" find() returns npos and substr() takes the whole text: "a.so;b.so" gives
    // "a.so", and "a.so" alone gives "a.so".
    setText(profile, ORVPROFILE_ATTR_PKCS11_LIB, libraries.substr(0, libraries.find(';')));
    setText(profile, ORVPROFILE_ATTR_PKCS11_LIB_LIST, libraries);
    orvWriteProfile(profile, 0, OrvGuiCtx::kProfileRegistryKey);
    orvDeleteObject(profile);
}

void SignerRegistry::machineProfilesUpdated(const std::string &sigProfile)
{
    RegistryKey key;
    RegistryKey::create(RegistryHive::LocalMachine, kProgramKey, key);
    key.setValue("LastProfileUpdate", registryString("20260619120000"));
    RegistryKey settings;
    RegistryKey::create(RegistryHive::LocalMachine, std::string(kProgramKey) + "\\Settings", settings);
    settings.setValue("GuiSigProfile", registryString(sigProfile));
    settings.setValue("NoDefaultProfile", registryDword(0));
}

// create() without any setValue() leaves a key that exists but holds nothing, which differs from a
// user who has no such key.
void SignerRegistry::emptyProfileKey()
{
    RegistryKey key;
    RegistryKey::create(RegistryHive::CurrentUser, OrvGuiCtx::kProfileRegistryKey, key);
}

// Returns the raw text of the hive file. When the file cannot be opened nothing is copied and the
// result is an empty string, so a missing hive and an empty one look the same.
std::string SignerRegistry::userHive() const
{
    std::ifstream in(registryHiveFile(RegistryHive::CurrentUser));
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
