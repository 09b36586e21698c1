#include "cspwrapper/wrappersettings.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "cspwrapper/csplibrary.h"
#include "cspwrapper/wrapperidentity.h"
#include "file/homefolder.h"
#include "registry/registrystring.h"

namespace cspwrapper {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;
namespace reg = orvalis::platform;

WrapperSettings theWrapperSettings;

std::string WrapperSettings::getRoot() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return root;
}
std::string WrapperSettings::getCspLibrary() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return cspLibrary;
}
std::string WrapperSettings::getLogFileName() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return logFileName;
}
std::string WrapperSettings::getLogPathname() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return logPathname;
}
bool WrapperSettings::isDefaultLogFileName() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return defaultLogFileName;
}
std::int32_t WrapperSettings::getLogLevel() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return logLevel;
}
bool WrapperSettings::getLogUnsafeParameters() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return logUnsafeParameters;
}
bool WrapperSettings::isLoaded() const {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    return loaded;
}
void WrapperSettings::reset() {
    std::lock_guard<std::recursive_mutex> guard(mutex_);
    root.clear();
    cspLibrary.clear();
    logFileName.clear();
    logPathname.clear();
    defaultLogFileName = false;
    logLevel = 0;
    logUnsafeParameters = true;
    loaded = false;
}

namespace {

struct RootPrefix {
    const char *prefix;
    RegistryRoot root;
};

constexpr RootPrefix kRootPrefixes[] = {
    {"HKCR", RegistryRoot::ClassesRoot},
    {"HKEY_CLASSES_ROOT", RegistryRoot::ClassesRoot},
    {"HKCU", RegistryRoot::CurrentUser},
    {"HKEY_CURRENT_USER", RegistryRoot::CurrentUser},
    {"HKLM", RegistryRoot::LocalMachine},
    {"HKEY_LOCAL_MACHINE", RegistryRoot::LocalMachine},
    {"HKU", RegistryRoot::Unsupported},
    {"HKEY_USERS", RegistryRoot::Unsupported},
    {"HKPD", RegistryRoot::Unsupported},
    {"HKEY_PERFORMANCE_DATA", RegistryRoot::Unsupported},
    {"HKCC", RegistryRoot::Unsupported},
    {"HKEY_CURRENT_CONFIG", RegistryRoot::Unsupported},
    {"HKDD", RegistryRoot::Unsupported},
    {"HKEY_DYN_DATA", RegistryRoot::Unsupported},
    {"system", RegistryRoot::LocalMachine},
    {"user", RegistryRoot::CurrentUser},
};

// Values larger than this are not read at all.
constexpr std::size_t kMaxStringValue = 64 * 1024;

// The value from the first hive of `keyPath`'s root that has the key.
bool queryValue(std::string_view keyPath, std::string_view name, RegistryValue &value) {
    std::string path;
    const RegistryRoot root = splitRegistryRoot(keyPath, path);
    auto query = [&](RegistryHive hive, const std::string &p) {
        RegistryKey key;
        if (RegistryKey::open(hive, p, key) != 0) return false;
        return key.queryValue(name, value) == 0;
    };
    switch (root) {
    case RegistryRoot::LocalMachine: return query(RegistryHive::LocalMachine, path);
    case RegistryRoot::CurrentUser: return query(RegistryHive::CurrentUser, path);
    case RegistryRoot::ClassesRoot:
        for (RegistryHive hive : reg::kClassesRootHives) {
            RegistryKey key;
            const std::string classes = reg::classesRootKeyPath(path);
            if (RegistryKey::open(hive, classes, key) == 0) return key.queryValue(name, value) == 0;
        }
        return false;
    case RegistryRoot::Unsupported: return false;
    }
    return false;
}

bool isStringType(std::uint32_t type) { return type == reg::kRegString || type == reg::kRegExpandString; }

// The stored text up to its first NUL.
std::string storedText(const RegistryValue &value) {
    if (value.data.empty()) return {};
    const auto *begin = reinterpret_cast<const char *>(value.data.data());
    const std::size_t length = strnlen(begin, value.data.size());
    return std::string(begin, length);
}

}  // namespace

RegistryRoot splitRegistryRoot(std::string_view keyPath, std::string &rest) {
    for (const RootPrefix &entry : kRootPrefixes) {
        const std::string_view prefix = entry.prefix;
        if (keyPath.substr(0, prefix.size()) != prefix) continue;
        std::string_view remainder = keyPath.substr(prefix.size());
        if (!remainder.empty() && (remainder.front() == '\\' || remainder.front() == '/')) remainder.remove_prefix(1);
        rest.assign(remainder);
        return entry.root;
    }
    rest.assign(keyPath);
    return RegistryRoot::LocalMachine;
}

bool registryValueToInt(const RegistryValue &value, std::uint32_t &out) {
    if (value.type == reg::kRegDword) {
        if (value.data.size() != 4) return false;
        out = value.data[0] | value.data[1] << 8 | value.data[2] << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
        return true;
    }
    if (!isStringType(value.type) || value.data.size() > 64) return false;
    const std::string text = storedText(value);
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    const unsigned long number = std::strtoul(begin, &end, 0);
    if (*end != '\0' || (number == 0 && end == begin)) return false;
    out = static_cast<std::uint32_t>(number);
    return true;
}

bool registryValueToBool(const RegistryValue &value, bool &out) {
    static constexpr const char *kTrue[] = {"1", "y", "Y", "yes", "Yes", "YES", "on", "On", "ON",
                                            "t", "T", "true", "True", "TRUE", "tak", "Tak", "TAK"};
    static constexpr const char *kFalse[] = {"0", "n", "N", "no", "No", "NO", "off", "Off", "OFF",
                                             "f", "F", "false", "False", "FALSE", "nie", "Nie", "NIE"};
    if (value.type == reg::kRegDword) {
        if (value.data.size() != 4) return false;
        out = value.data[0] != 0 || value.data[1] != 0 || value.data[2] != 0 || value.data[3] != 0;
        return true;
    }
    if (isStringType(value.type)) {
        if (value.data.size() > 16) return false;
        const std::string text = storedText(value);
        for (const char *word : kTrue)
            if (text == word) return out = true, true;
        for (const char *word : kFalse)
            if (text == word) return out = false, true;
        return false;
    }
    if (value.type == reg::kRegBinary) {
        if (value.data.size() > 64) return false;
        bool any = false;
        for (std::uint8_t b : value.data) any = any || b != 0;
        out = any;
        return true;
    }
    return false;
}

bool registryValueToString(const RegistryValue &value, std::string &out) {
    if (!isStringType(value.type) || value.data.size() > kMaxStringValue) return false;
    out = storedText(value);
    return true;
}

bool regReadInt(std::string_view keyPath, std::string_view name, std::uint32_t &out) {
    RegistryValue value;
    return queryValue(keyPath, name, value) && registryValueToInt(value, out);
}

bool regReadBool(std::string_view keyPath, std::string_view name, bool &out) {
    RegistryValue value;
    return queryValue(keyPath, name, value) && registryValueToBool(value, out);
}

bool regReadString(std::string_view keyPath, std::string_view name, std::string &out) {
    RegistryValue value;
    return queryValue(keyPath, name, value) && registryValueToString(value, out);
}

bool regKeyExists(std::string_view keyPath) {
    std::string path;
    RegistryKey key;
    switch (splitRegistryRoot(keyPath, path)) {
    case RegistryRoot::LocalMachine: return RegistryKey::open(RegistryHive::LocalMachine, path, key) == 0;
    case RegistryRoot::CurrentUser: return RegistryKey::open(RegistryHive::CurrentUser, path, key) == 0;
    case RegistryRoot::ClassesRoot:
        for (RegistryHive hive : reg::kClassesRootHives)
            if (RegistryKey::open(hive, reg::classesRootKeyPath(path), key) == 0) return true;
        return false;
    case RegistryRoot::Unsupported: return false;
    }
    return false;
}

// ---- paths ----

namespace {

constexpr std::size_t kPathBuffer = 10240;

std::mutex testPathMutex;
std::string testModulePath;
std::atomic<WrapperModuleFinder> moduleFinder{nullptr};

std::size_t lastSeparator(std::string_view path) { return path.find_last_of("\\/"); }

char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    if (prefix.size() > text.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(text[i]) != lower(prefix[i])) return false;
    return true;
}

}  // namespace

void setOwnModulePathForTest(const std::string &path) {
    std::lock_guard<std::mutex> guard(testPathMutex);
    testModulePath = path;
}

std::string processPath() {
    std::string buffer(kPathBuffer, '\0');
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return {};
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

void setWrapperModuleFinder(WrapperModuleFinder finder) { moduleFinder = finder; }
void releaseWrapperModuleFinder(WrapperModuleFinder finder) { moduleFinder.compare_exchange_strong(finder, nullptr); }

WrapperModule wrapperModule() {
    if (WrapperModuleFinder finder = moduleFinder.load()) return finder();
    WrapperModule module;
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&wrapperModule), &info) != 0 && info.dli_fname && *info.dli_fname) {
        module.handle = info.dli_fbase;
        module.path = info.dli_fname;
    }
    return module;
}

std::string ownModulePath() {
    {
        std::lock_guard<std::mutex> guard(testPathMutex);
        if (!testModulePath.empty()) return testModulePath;
    }
    if (WrapperModuleFinder finder = moduleFinder.load()) {
        const WrapperModule module = finder();
        if (module.handle && !module.path.empty() && module.path.size() < kPathBuffer) return module.path;
        return kWrapperModuleName;
    }
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&ownModulePath), &info) == 0 || !info.dli_fname ||
        !*info.dli_fname || std::strlen(info.dli_fname) >= kPathBuffer)
        return kWrapperModuleName;
    char resolved[PATH_MAX];
    if (info.dli_fname[0] != '/' && realpath(info.dli_fname, resolved)) return resolved;
    return info.dli_fname;
}

std::string fileName(std::string_view path) {
    const std::size_t sep = lastSeparator(path);
    return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string fileBaseName(std::string_view path) {
    std::string name = fileName(path);
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return name;
}

std::string directoryOf(std::string_view path) {
    const std::size_t sep = lastSeparator(path);
    return sep == std::string_view::npos ? std::string() : std::string(path.substr(0, sep));
}

std::string processBaseName() { return fileBaseName(processPath()); }
std::string ownModuleBaseName() { return fileBaseName(ownModulePath()); }

bool endsWithNoCase(std::string_view text, std::string_view suffix) {
    if (suffix.empty()) return true;
    if (text.empty() || suffix.size() > text.size()) return false;
    return startsWithNoCase(text.substr(text.size() - suffix.size()), suffix);
}

std::string defaultCspLibraryName() {
    const std::string base = ownModuleBaseName();
    std::string suffix = ".so";
    if (base.empty())
        suffix = ".so";
    else if (endsWithNoCase(base, "-x64"))
        suffix = "-x64.so";
    else if (endsWithNoCase(base, "_x64"))
        suffix = "_x64.so";
    else if (endsWithNoCase(base, "x64"))
        suffix = "x64.so";
    else if (endsWithNoCase(base, "64"))
        suffix = "64.so";
    else if (startsWithNoCase(base, "kalvexcsp"))
        suffix = base.substr(std::strlen("kalvexcsp")) + ".so";
    return "quenzelcsp" + suffix;
}

std::string defaultCspLibraryPath() {
    std::string directory;
    if (regReadString(kKalvexKey, "InstallPath", directory) && !directory.empty()) {
        while (!directory.empty() && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
        // A value made only of separators names no folder.
        if (directory.empty()) return defaultCspLibraryName();
    } else {
        directory = directoryOf(ownModulePath());
    }
    return directory.empty() ? defaultCspLibraryName() : directory + "/" + defaultCspLibraryName();
}

std::string expandLogFileName(std::string_view logTemplate) {
    std::string source(logTemplate);
    if (source.size() >= 2 && source[0] == '~' && (source[1] == '/' || source[1] == '\\')) {
        const std::string home = orvalis::platform::userHomeFolder();
        if (!home.empty()) source = home + source.substr(1);
    }
    if (source.find('$') == std::string::npos) return source;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    std::string out;
    out.reserve(source.size() + 64);
    for (std::size_t i = 0; i < source.size(); ++i) {
        if (source[i] != '$') {
            out += source[i];
            continue;
        }
        if (i + 1 >= source.size()) break;
        const char macro = source[++i];
        text[0] = '\0';
        switch (macro) {
        case 'A': out += processBaseName(); break;
        case 'B': {
            std::string library = loadedCspLibraryPath();
            if (library.empty()) library = theWrapperSettings.getCspLibrary();
            out += fileBaseName(library);
            break;
        }
        case 'D':
            std::snprintf(text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
            break;
        case 'd':
            std::snprintf(text, sizeof text, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
            break;
        case 'T': std::snprintf(text, sizeof text, "%02d-%02d-%02d", local.tm_hour, local.tm_min, local.tm_sec); break;
        case 't': std::snprintf(text, sizeof text, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec); break;
        case 'K': out += kWrapperBuildNumber; break;
        case 'L': out += ownModuleBaseName(); break;
        case 'l': out += kWrapperModuleName; break;
        case 'O': out += kWrapperPlatform; break;
        case 'o': out += kWrapperArchitecture; break;
        case 'P': std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(getpid())); break;
        case 'p': std::snprintf(text, sizeof text, "%d", static_cast<int>(getpid())); break;
        case 'V': out += kWrapperVersion; break;
        case 'v': out += kWrapperFullVersion; break;
        default: break;  // an unknown macro is dropped with its '$'
        }
        out += text;
    }
    return out;
}

// ---- the settings ----

namespace {

bool equalsNoCase(std::string_view a, std::string_view b) { return a.size() == b.size() && startsWithNoCase(a, b); }

}  // namespace

void readWrapperSettings() {
    WrapperSettings &s = theWrapperSettings;
    const std::string moduleKey = std::string(kKalvexKey) + "\\" + ownModuleBaseName();
    const std::string root = regKeyExists(moduleKey) ? moduleKey : kWrapperSettingsKey;
    std::string library;
    if (!regReadString(root, "CspLibrary", library)) {
        library = defaultCspLibraryPath();
        if (library.empty()) library = kBareCspLibraryName;
    }
    std::string logTemplate;
    const bool defaultTemplate = !regReadString(root, "LogFileName", logTemplate);
    if (defaultTemplate) logTemplate = kDefaultLogFileName;
    std::uint32_t level = 0;
    if (!regReadInt(root, "LogLevel", level)) level = 0;
    bool unsafe = false;
    const bool haveUnsafe = regReadBool(root, "LogUnsafeParameters", unsafe);

    std::lock_guard<std::recursive_mutex> guard(s.mutex_);
    s.root = root;
    s.cspLibrary = library;
    if (!equalsNoCase(logTemplate, s.logFileName) || !s.loaded) {
        s.logFileName = logTemplate;
        s.logPathname = expandLogFileName(logTemplate);
    }
    s.defaultLogFileName = defaultTemplate;
    s.logLevel = static_cast<std::int32_t>(level);
    if (haveUnsafe) s.logUnsafeParameters = unsafe;
    s.loaded = true;
}

}  // namespace cspwrapper
