// Registry copies made at start-up and reads of other programs' configuration.

#include <QDateTime>
#include <QFileInfo>

#include <cstring>
#include <exception>
#include <string>

#include "registry/registry.h"
#include "registry/registrystring.h"
#include "src/base/api/orvapi.h"
#include "src/config/universalconfmgr.h"
#include "src/engine/orvprofile.h"
#include "src/qtgui/engineholders.h"
#include "src/qtgui/guiconfig.h"
#include "src/qtgui/orvguictx.h"
#include "src/cloudconfig/cloudtokenconfig.h"
#include "src/qtgui/ovguiutils.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

namespace {

// Copies the program's settings and profiles from the machine branch of the registry to the user
// branch, and reads a few configuration values. machineProfilesUpdated tells whether the copy is
// due: the machine has a LastProfileUpdate value and the user has none. copyMachineProfiles, and
// copyMachineSettings when asked, end by writing the user's value, after which that test turns
// false. Profiles pass through the engine's C-style calls, whose objects and buffers are handed to
// holders as soon as they are received.
const std::string kProgram = GuiConfig::kProgramKey;
// Built from kProgram, so these must stay below it: objects at namespace scope in one source file
// are initialised in the order they are defined.
const std::string kSettingsKey = kProgram + "\\Settings";
const std::string kProfileKey = kProgram + "\\Profile";
const char kZVeraSettingsKey[] = "SOFTWARE\\QUENZEL\\ORVALIS_ZVERA_CONFIGURATION\\3.9\\Settings";
// Longest registry text these reads accept.
constexpr std::size_t kMaxText = 4096;
// Longest profile name compared.
constexpr unsigned kMaxProfileName = 256;

// A key that cannot be opened and a value that cannot be read both count as absent.
bool hasValue(RegistryHive hive, const char *name)
{
    RegistryKey key;
    RegistryValue value;
    return RegistryKey::open(hive, kProgram, key) == 0 && key.queryValue(name, value) == 0;
}

// A profile's name (attribute 0), empty when it cannot be read.
std::string profileName(OrvProfile *profile)
{
    char buffer[kMaxProfileName + 1] = {};
    unsigned length = kMaxProfileName;
    // The engine is told one character less than the buffer holds, and the length it gives back is
    // checked before it is used to read the buffer.
    if (orvGetProfileAttr(profile, ORVPROFILE_ATTR_NAME, buffer, &length) != 0 || length > kMaxProfileName)
        return std::string();
    // Going through c_str() cuts the name at the first zero character, so a terminator counted in
    // `length` does not spoil the comparison of names.
    return std::string(buffer, length).c_str();
}

// The user's remote-seal account of a profile.
struct SealAccount {
    std::string address;
    std::string id;
    std::string user;
    bool addressPresent = false;
    bool idPresent = false;
};

SealAccount userSealAccount(const std::string &name)
{
    const std::string key = kProfileKey + "\\" + name + "\\JPELT";
    SealAccount account;
    using orvalis::platform::readRegistryString;
    // The two presence flags decide in copyProfile whether the account is restored; a missing USER
    // does not prevent that.
    account.addressPresent = readRegistryString(RegistryHive::CurrentUser, key, "ADDR", kMaxText, account.address);
    account.idPresent = readRegistryString(RegistryHive::CurrentUser, key, "ID", kMaxText, account.id);
    readRegistryString(RegistryHive::CurrentUser, key, "USER", kMaxText, account.user);
    return account;
}

// Writes one machine profile to the user branch, keeping the user's seal account.
bool copyProfile(OrvProfile *profile, const std::string &name)
{
    // Read before the first write, because that write goes to the same user branch and the account
    // could no longer be relied on afterwards.
    const SealAccount account = userSealAccount(name);
    if (orvWriteProfile(profile, 0, kProfileKey.c_str()) != 0)
        return false;
    // Both ADDR and ID are needed. With only one of them the profile stays as the machine has it.
    if (!account.addressPresent || !account.idPresent)
        return true;
    if (orvSetJPeltConfiguration(profile, account.address.c_str(), account.id.c_str(), account.user.c_str()) != 0)
        return false;
    // The account was set only in the profile object, so a second write is needed to bring it into
    // the registry.
    return orvWriteProfile(profile, 0, kProfileKey.c_str()) == 0;
}

QString engineText(const char *text) { return text ? QString::fromUtf8(text) : QString(); }

}  // namespace

namespace OVGuiUtils {

int readCommonProfilesFlag(const char *programKey)
{
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(RegistryHive::LocalMachine, programKey ? std::string(programKey) : kProgram, key) != 0 || key.queryValue("CommonProfiles", value) != 0)
        return 0;
    if (value.type != orvalis::platform::kRegDword || value.data.size() != 4)
        return 0;
    // The four bytes are little-endian: 01 00 00 00 gives 1 and 00 01 00 00 gives 256. The top
    // byte is made unsigned first, since shifting a signed int by 24 could reach the sign bit.
    return static_cast<int>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                            static_cast<unsigned>(value.data[3]) << 24);
}

void machineProfilesUpdated(bool &updated)
{
    RegistryKey machine;
    // `updated` keeps the caller's value when the machine key cannot be opened, so it has to be
    // initialised before the call.
    if (RegistryKey::open(RegistryHive::LocalMachine, kProgram, machine) != 0)
        return;
    RegistryValue value;
    updated = machine.queryValue("LastProfileUpdate", value) == 0 &&
              !hasValue(RegistryHive::CurrentUser, "LastProfileUpdate");
}

bool writeProfileUpdateStamp()
{
    RegistryKey key;
    if (RegistryKey::create(RegistryHive::CurrentUser, kProgram, key) != 0)
        return false;
    // Local time as 14 digits, year first and seconds last. machineProfilesUpdated tests only that
    // the value is there, not what it says.
    const QString stamp = QDateTime::currentDateTime().toString("yyyyMMddHHmmss");
    return key.setValue("LastProfileUpdate", orvalis::platform::registryString(stamp.toStdString())) == 0;
}

int copyMachineSettings(bool stamp)
{
    try {
        UniversalConfMgr tree;
        // Load and save use the same key path; the second argument alone tells the machine branch
        // (true) from the user branch (false).
        tree.loadFromRegistry(kSettingsKey.c_str(), true);
        tree.saveToRegistry(kSettingsKey.c_str(), false);
        // Stamped only after the save, so settings that failed to copy are not marked as done.
        if (stamp && !writeProfileUpdateStamp())
            return 1;
        return 0;
    } catch (const std::exception &) {
        return 1;
    }
}

int copyMachineProfiles(const QString &name)
{
    const std::string wanted = name.toStdString();
    int count = 0;
    ProfileIterator *iterator = nullptr;
    if (orvGetProfileIterator(1, kProfileKey.c_str(), &count, &iterator) != 0)
        return 2;
    releaseEngineObject<ProfileIterator> iteratorHolder(iterator);
    for (;;) {
        OrvProfile *profile = nullptr;
        // The end of the list is a successful call that leaves `profile` null; a nonzero result is
        // an error and ends the copy, with the profiles written so far left in place.
        if (orvGetNextProfile(iterator, &profile) != 0)
            return 2;
        if (!profile)
            break;
        releaseEngineObject<OrvProfile> profileHolder(profile);
        // An empty name means all profiles, each written as it is. The user's seal account is
        // carried over only when one profile is asked for by name.
        if (name.isEmpty()) {
            if (orvWriteProfile(profile, 0, kProfileKey.c_str()) != 0)
                return 2;
            continue;
        }
        const std::string current = profileName(profile);
        if (current == wanted && !copyProfile(profile, current))
            return 2;
    }
    // Reached also when no profile had the wanted name, so that case is stamped and gives 0 too.
    return writeProfileUpdateStamp() ? 0 : 2;
}

bool zVeraConfigurationPath(QString &out)
{
    // Cleared first, so `out` is empty whenever the result is false: value missing, path not a
    // file, or no signing address configured.
    out.clear();
    std::string path;
    if (!orvalis::platform::readRegistryString(RegistryHive::CurrentUser, kZVeraSettingsKey,
                                               "GuiZVeraConfigurationPath", kMaxText, path))
        return false;
    if (!QFileInfo(QString::fromStdString(path)).isFile())
        return false;
    const CloudTokenConfig config = CloudTokenConfig::createDefault(path, "", "", "", true);
    out = QString::fromStdString(config.url(CloudTokenConfig::Signing));
    return !out.isEmpty();
}

bool proxyForUrl(const QString &url, QString &host, int &port, QString &user, QString &password)
{
    char *address = nullptr;
    char *login = nullptr;
    char *secret = nullptr;
    int number = 0;
    // Uses the profile of the GUI context.
    const int result = orvGetProxyForUrlAPI(guiCtx().profile, url.toUtf8().constData(), &address, &number, &login,
                                            &secret);
    int secretLength = 0;
    // The buffers go to their holders before the result is tested, so the early return on failure
    // releases them too.
    releaseEngineBuffer<char> addressHolder(address);
    releaseEngineBuffer<char> loginHolder(login);
    // The holder receives the address of secretLength, which is filled in just below; the variable
    // is declared before the holder and so outlives it.
    releaseEngineBuffer<char> secretHolder(secret, &secretLength);
    if (secret)
        secretLength = static_cast<int>(std::strlen(secret));
    if (result != 0) {
        // On failure the three texts are emptied, while `port` is assigned only on success.
        host.clear();
        user.clear();
        password.clear();
        return false;
    }
    host = engineText(address);
    port = number;
    user = engineText(login);
    password = engineText(secret);
    return true;
}

}  // namespace OVGuiUtils
