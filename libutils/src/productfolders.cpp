#include "libutils/src/productfolders.h"

#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>

#include "file/homefolder.h"
#include "registry/registrystring.h"

using orvalis::platform::readRegistryString;
using orvalis::platform::RegistryHive;

namespace {

constexpr std::size_t kInstallDirMax = 256;
constexpr std::size_t kLocalAppDataMax = 512;
constexpr const char *kShellFoldersKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

}  // namespace

bool getInstallDir(std::string &out) {
    out.clear();
    std::string dir;
    struct stat st {};
    if (!readRegistryString(RegistryHive::LocalMachine, kEngineRegistryKey, "InstDir", kInstallDirMax, dir) ||
        dir.empty() || ::stat(dir.c_str(), &st) != 0)
        return false;
    out = dir;
    return true;
}

bool getLocalAppDataDir(std::string &out) {
    const char *xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') {
        out = xdg;
        return true;
    }
    const std::string home = orvalis::platform::userHomeFolder();
    if (!home.empty()) {
        out = home + "/.local/share";
        return true;
    }
    return readRegistryString(RegistryHive::CurrentUser, kShellFoldersKey, "Local AppData", kLocalAppDataMax, out);
}

std::string findSettingsFile(const std::string &name) {
    std::string userFolder, installFolder;
    if (getLocalAppDataDir(userFolder) && !userFolder.empty())
        userFolder += "/orvalis_signer/";
    else
        userFolder.clear();
    if (getInstallDir(installFolder) && !installFolder.empty())
        installFolder += '/';
    else
        installFolder.clear();
    for (const std::string *folder : {&userFolder, &installFolder}) {
        struct stat status {};
        if (!folder->empty() && ::stat((*folder + name).c_str(), &status) == 0) return *folder + name;
    }
    if (!userFolder.empty()) return userFolder + name;
    return installFolder.empty() ? std::string() : installFolder + name;
}
