#include "src/config/registryhelpers.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <utility>

namespace {

constexpr std::array<std::pair<const char *, RegistryRoot>, 7> kRoots{{
    {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
    {"HKEY_CURRENT_CONFIG", RegistryRoot::CurrentConfig},
    {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
    {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
    {"HKEY_USERS", RegistryRoot::Users},
    {"HKEY_PERFORMANCE_DATA", RegistryRoot::PerformanceData},
    {"HKEY_DYN_DATA", RegistryRoot::DynData},
}};

}  // namespace

bool parseRegistryPath(const std::string &path, RegistryRoot &root, std::string &keyPath, std::string &valueName) {
    const std::string text = !path.empty() && path[0] == '\\' ? path.substr(1) : path;
    const std::size_t first = text.find('\\');
    const std::size_t last = text.rfind('\\');
    std::string rootName = text.substr(0, first);
    for (char &c : rootName) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    keyPath = first == std::string::npos || last == first ? std::string() : text.substr(first + 1, last - first - 1);
    valueName = last == std::string::npos ? std::string() : text.substr(last + 1);
    const auto it = std::find_if(kRoots.begin(), kRoots.end(), [&](const auto &r) { return rootName == r.first; });
    if (it == kRoots.end()) return false;
    root = it->second;
    return !keyPath.empty() && !valueName.empty();
}

namespace {

// 0 and the full path, or the reason of getDataFilePathEx (1 and 2 only
// when the parts are checked).
std::int32_t dataFilePath(const char *name, char *buffer, std::size_t size, bool checkParts) {
    if (!name || !buffer) return 3;
    std::string full;
    if (name[0] == '/') {
        full = name;
    } else {
        std::string folder;
        if (!getLocalAppDataDir(folder)) return 3;
        if (folder.empty() || folder.back() != '/') folder += '/';
        full = folder + "Orvalis/" + (name[0] == '\\' ? name + 1 : name);
    }
    const std::filesystem::path normal = std::filesystem::path(full).lexically_normal();
    const std::string text = normal.string();
    if (checkParts && !normal.has_parent_path()) return 1;
    if (checkParts && !normal.has_filename()) return 2;
    if (text.size() + 1 > size) return 3;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
}

}  // namespace

bool getDataFilePath(const char *name, char *buffer, std::size_t size) {
    return dataFilePath(name, buffer, size, false) == 0;
}

std::int32_t getDataFilePathEx(const char *name, char *buffer, std::size_t size) {
    return dataFilePath(name, buffer, size, true);
}
