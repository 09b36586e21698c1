#pragma once

// The card manager's registry settings: HKEY_CURRENT_USER (and, where a
// setting says so, HKEY_LOCAL_MACHINE) Software\Quenzel\Kalvex\TokenDesk,
// its PKCS11 subkey, and the name of the card line's CryptoAPI provider.

#include "src/TokenDesk/textconv.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvalis::platform {
enum class RegistryHive;
}

inline constexpr const char *kTokenDeskKey = "Software\\Quenzel\\Kalvex\\TokenDesk";
inline constexpr const char *kTokenDeskPkcs11Key = "Software\\Quenzel\\Kalvex\\TokenDesk\\PKCS11";
// The module loaded when nothing names one.
inline constexpr const char *kDefaultTokenDeskModule = "quenzelp11-x64.so";

// A REG_DWORD of the key (a REG_QWORD taken in its low half); none when
// absent or of another type.
std::optional<std::uint32_t> ReadDeskDword(orvalis::platform::RegistryHive hive, const char *keyPath,
                                           const char *name);
// HKEY_CURRENT_USER's value, else `fallback`.
std::uint32_t ReadUserDword(const char *name, std::uint32_t fallback);
// HKEY_CURRENT_USER's value, else HKEY_LOCAL_MACHINE's, else `fallback`.
std::uint32_t ReadUserOrMachineDword(const char *name, std::uint32_t fallback);
// Writes a REG_DWORD into HKEY_CURRENT_USER's key; false when it fails.
bool WriteUserDword(const char *name, std::uint32_t value);
// A REG_SZ (at most 32 KiB); none when absent or of another type.
std::optional<CString> ReadDeskString(orvalis::platform::RegistryHive hive, const char *keyPath, const char *name);
bool WriteUserString(const char *name, const CString &text);

// The module list ("|"-separated paths) and initialisation parameters:
// the command line's `--module <paths>` and `--params <text>`, else the
// PKCS11 subkey's values Library and InitParams of HKEY_CURRENT_USER, then
// HKEY_LOCAL_MACHINE, else the card line's module and no parameters. The
// PKCS#11 version to assume (Pkcs11Version, major * 256 + minor) comes
// from the same subkey, 0 when not set.
struct ModuleConfiguration {
    CString modulePaths;
    CString initParams;
    int pkcs11Version = 0;
};
// Arguments after the program name; false with `error` set for an option
// without its value or an unknown option.
bool ReadModuleConfiguration(const std::vector<std::string> &arguments, ModuleConfiguration &out,
                             std::string &error);
// The text "--help" prints: the usage line and every switch.
std::string TokendeskHelp();

// The shell's settings read at start.
struct TokendeskSettings {
    bool showDisableOperation = false;
    bool showOnlyReadersWithTokens = false;
    bool enablePinpad = false;
    bool allAttributesOnCertImport = false;
    bool enableAdvancedCommands = false;
    bool showPinContextMenuOnRoot = false;
    bool serviceMode = false;
    // Store search of the certificate nodes: 0 off, 1 only certificates
    // with a key, 2 all.
    int searchCertsInStores = 0;
    CString searchedCertStores;
    CString skippedCertStores;
    CString searchedCertStoresWithKey;

    // Reads every value (absent ones keep their defaults).
    static TokendeskSettings Read();
    // The store list of mode 2: the searched stores (all system stores
    // when empty) without the skipped ones, ";"-separated.
    CString StoreListForSearch() const;
};

// The card line's provider name: HKEY_LOCAL_MACHINE's KalvexCspName, else
// from the registered providers ("KALVEX CSP" for "Kalvex CSP", else the last
// other one whose name starts with "Kalvex CSP", else "KALVEX CSP 1.1" for
// "Kalvex CSP 1.1"; names compared without regard to case), else empty.
CString FindConfiguredCspName();
// The same choice over a list of provider names.
CString ChooseCspName(const std::vector<std::string> &providers);
