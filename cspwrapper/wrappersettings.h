#pragma once

// The wrapper's settings, read from the registry before every forwarded
// call, the registry readers behind them and the path operations that name
// the wrapper's own module, the process and the real provider.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "registry/registry.h"

namespace cspwrapper {

class WrapperSettings {
public:
    std::string getRoot() const;
    std::string getCspLibrary() const;
    std::string getLogFileName() const;
    std::string getLogPathname() const;
    // Whether the log file name is the default one ("LogFileName" missing).
    bool isDefaultLogFileName() const;
    std::int32_t getLogLevel() const;
    bool getLogUnsafeParameters() const;
    bool isLoaded() const;

    // Back to the state at load: empty, level 0, unsafe parameters on.
    void reset();

    // The settings lock: readWrapperSettings and prepareCall hold it while
    // they change the members; the getters take it for their copy.
    std::recursive_mutex &lock() const { return mutex_; }

private:
    friend void readWrapperSettings();
    mutable std::recursive_mutex mutex_;
    std::string root;
    std::string cspLibrary;
    std::string logFileName;
    std::string logPathname;
    bool defaultLogFileName = false;
    std::int32_t logLevel = 0;
    bool logUnsafeParameters = true;
    bool loaded = false;
};

extern WrapperSettings theWrapperSettings;

// Chooses the settings key and reads its values into theWrapperSettings.
void readWrapperSettings();

// A registry location: the hives our registry keeps. HKEY_CLASSES_ROOT is
// the Software\Classes key of the current user, then of the local machine;
// roots the registry does not keep (HKEY_USERS and the like) are none.
enum class RegistryRoot { LocalMachine, CurrentUser, ClassesRoot, Unsupported };
// The root named by the start of `keyPath` (HKLM, HKEY_CURRENT_USER,
// "system", "user"...) and the path without it and one separator after it;
// HKEY_LOCAL_MACHINE and the whole path without a known prefix.
RegistryRoot splitRegistryRoot(std::string_view keyPath, std::string &rest);

// Readers of one value; the output is written only on success.
bool regReadInt(std::string_view keyPath, std::string_view name, std::uint32_t &out);
bool regReadBool(std::string_view keyPath, std::string_view name, bool &out);
bool regReadString(std::string_view keyPath, std::string_view name, std::string &out);
// Whether the key exists and can be opened.
bool regKeyExists(std::string_view keyPath);

// The conversions of the readers from a stored value.
bool registryValueToInt(const orvalis::platform::RegistryValue &value, std::uint32_t &out);
bool registryValueToBool(const orvalis::platform::RegistryValue &value, bool &out);
bool registryValueToString(const orvalis::platform::RegistryValue &value, std::string &out);

// Paths ('\' and '/' both separate).
std::string processPath();
std::string ownModulePath();
std::string processBaseName();
std::string ownModuleBaseName();
std::string defaultCspLibraryName();
std::string defaultCspLibraryPath();
std::string fileName(std::string_view path);
std::string fileBaseName(std::string_view path);
std::string directoryOf(std::string_view path);
bool endsWithNoCase(std::string_view text, std::string_view suffix);
// The log file template with its $-macros replaced; a leading "~/" is the
// user's home folder.
std::string expandLogFileName(std::string_view logTemplate);

// The wrapper module and its signature resource (id 666).
inline constexpr std::size_t kSignatureResourceSize = 144;

// The module being registered: its handle (null when it cannot be found),
// its full path and the signature resource it carries (null without one).
struct WrapperModule {
    void *handle = nullptr;
    std::string path;
    const void *signatureResource = nullptr;
    std::size_t signatureResourceSize = 0;
};

// Set by the module at load (kalvexcsp.cpp); without a finder the module
// holding this code is taken.
using WrapperModuleFinder = WrapperModule (*)();
void setWrapperModuleFinder(WrapperModuleFinder finder);
// Forgets the finder when it is still `finder` (a module going away).
void releaseWrapperModuleFinder(WrapperModuleFinder finder);
WrapperModule wrapperModule();

// For tests: the module path taken in place of the wrapper's own (empty: the
// real one).
void setOwnModulePathForTest(const std::string &path);

}  // namespace cspwrapper
