/*
 * Reads and writes the program's registry settings and picks from them the PKCS#11 module and the
 * CryptoAPI provider to use. The typed readers return no value for a missing or mistyped entry,
 * and the layers above turn that into a fallback: user key, then machine key where both count,
 * then a default. Command line options come before the registry for the module and its parameters.
 * The free functions read the registry anew on each call, while TokendeskSettings::Read takes a
 * snapshot of the shell's options.
 */
#include "src/TokenDesk/desksettings.h"

#include "cryptoapi/cryptoapi.h"
#include "display/programhelp.h"
#include "registry/registry.h"
#include "registry/registrystring.h"
#include "src/TokenDesk/certstores.h"

#include <cstring>
#include <exception>

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

namespace {

constexpr std::size_t kMaxSettingText = 32 * 1024;

bool StartsWithNoCase(const std::string &text, const char *prefix)
{
    // Compares only the first n bytes as text, which is enough for the ASCII prefix used here: a
    // cut inside a multibyte character cannot make such a prefix match.
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && QString::fromUtf8(text.data(), static_cast<int>(n))
                                       .compare(QString::fromUtf8(prefix), Qt::CaseInsensitive) == 0;
}

bool EqualsNoCase(const std::string &text, const char *other)
{
    return QString::fromUtf8(text.c_str()).compare(QString::fromUtf8(other), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<std::uint32_t> ReadDeskDword(RegistryHive hive, const char *keyPath, const char *name)
{
    RegistryKey key;
    if (RegistryKey::open(hive, keyPath, key) != 0)
        return std::nullopt;
    RegistryValue value;
    if (key.queryValue(name, value) != 0)
        return std::nullopt;
    if ((value.type == orvalis::platform::kRegDword && value.data.size() == 4) ||
        (value.type == orvalis::platform::kRegQword && value.data.size() == 8)) {
        // Little-endian, low four bytes for both types: 01 02 00 00 gives 513. The top byte is
        // cast before the shift because a value of 0x80 or more shifted by 24 would not fit a
        // signed int.
        return static_cast<std::uint32_t>(value.data[0] | value.data[1] << 8 | value.data[2] << 16 |
                                          static_cast<std::uint32_t>(value.data[3]) << 24);
    }
    return std::nullopt;
}

std::uint32_t ReadUserDword(const char *name, std::uint32_t fallback)
{
    return ReadDeskDword(RegistryHive::CurrentUser, kTokenDeskKey, name).value_or(fallback);
}

std::uint32_t ReadUserOrMachineDword(const char *name, std::uint32_t fallback)
{
    // A stored 0 of the user counts as an answer and hides the machine's value; a missing or
    // mistyped one goes on to the machine key.
    if (auto user = ReadDeskDword(RegistryHive::CurrentUser, kTokenDeskKey, name))
        return *user;
    return ReadDeskDword(RegistryHive::LocalMachine, kTokenDeskKey, name).value_or(fallback);
}

bool WriteUserDword(const char *name, std::uint32_t value)
{
    RegistryKey key;
    return RegistryKey::create(RegistryHive::CurrentUser, kTokenDeskKey, key) == 0 &&
           key.setValue(name, orvalis::platform::registryDword(value)) == 0;
}

std::optional<CString> ReadDeskString(RegistryHive hive, const char *keyPath, const char *name)
{
    std::string text;
    if (!orvalis::platform::readRegistryString(hive, keyPath, name, kMaxSettingText, text))
        return std::nullopt;
    return CStringFromUtf8(text.c_str(), static_cast<int>(text.size()));
}

bool WriteUserString(const char *name, const CString &text)
{
    std::string utf8;
    // The conversion may throw; it runs before the key is created, so such a failure leaves the
    // registry unchanged.
    try {
        utf8 = CStringToUtf8(text);
    } catch (const std::exception &) {
        return false;
    }
    RegistryKey key;
    return RegistryKey::create(RegistryHive::CurrentUser, kTokenDeskKey, key) == 0 &&
           key.setValue(name, orvalis::platform::registryString(utf8)) == 0;
}

std::string TokendeskHelp()
{
    return orvalis::platform::helpText("tokendesk-x64 [--module <ścieżki>] [--params <tekst>]",
                                       {{"bez argumentów", "biblioteka PKCS#11 z ustawień programu"},
                                        {"--module <ścieżki>", "biblioteki PKCS#11 (kilka oddzielonych \"|\", próbowane po kolei)"},
                                        {"--params <tekst>", "parametry inicjowania biblioteki"}});
}

bool ReadModuleConfiguration(const std::vector<std::string> &arguments, ModuleConfiguration &out, std::string &error)
{
    ModuleConfiguration config;
    std::optional<std::string> module, params;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string &arg = arguments[i];
        if (arg == "--module" || arg == "--params") {
            // The argument after an option is its value whatever it looks like, so "--module
            // --params" takes "--params" as the path. A repeated option keeps the last value.
            if (i + 1 == arguments.size()) {
                error = "Brak wartości opcji " + arg;
                return false;
            }
            (arg == "--module" ? module : params) = arguments[++i];
        } else {
            error = "Nieznana opcja " + arg;
            return false;
        }
    }
    const RegistryHive hives[] = {RegistryHive::CurrentUser, RegistryHive::LocalMachine};
    if (module) {
        config.modulePaths = CStringFromUtf8(module->c_str(), static_cast<int>(module->size()));
    } else {
        for (RegistryHive hive : hives) {
            // An empty Library counts as not set and the search goes on to the machine key,
            // whereas an empty InitParams below is a valid answer that ends the search.
            if (auto value = ReadDeskString(hive, kTokenDeskPkcs11Key, "Library"); value && !value->isEmpty()) {
                config.modulePaths = *value;
                break;
            }
        }
        if (config.modulePaths.isEmpty())
            config.modulePaths = CStringFromUtf8(kDefaultTokenDeskModule, -1);
    }
    if (params) {
        config.initParams = CStringFromUtf8(params->c_str(), static_cast<int>(params->size()));
    } else {
        config.initParams = EmptyCString();
        for (RegistryHive hive : hives) {
            if (auto value = ReadDeskString(hive, kTokenDeskPkcs11Key, "InitParams")) {
                config.initParams = *value;
                break;
            }
        }
    }
    for (RegistryHive hive : hives) {
        if (auto version = ReadDeskDword(hive, kTokenDeskPkcs11Key, "Pkcs11Version")) {
            // Keeps the low 16 bits, major * 256 + minor: 2.40 is stored as 552.
            config.pkcs11Version = static_cast<int>(*version & 0xFFFF);
            break;
        }
    }
    // Set only on success, so a refused command line leaves the caller's configuration as it was.
    out = config;
    return true;
}

namespace {

CString ReadUserString(const char *name)
{
    return ReadDeskString(orvalis::platform::RegistryHive::CurrentUser, kTokenDeskKey, name)
        .value_or(EmptyCString());
}

}  // namespace

TokendeskSettings TokendeskSettings::Read()
{
    TokendeskSettings s;
    s.showDisableOperation = ReadUserDword("showDisableOperation", 0) != 0;
    s.showOnlyReadersWithTokens = ReadUserDword("showOnlyReadersWithTokens", 0) != 0;
    s.enablePinpad = ReadUserOrMachineDword("enablePinpad", 0) != 0;
    s.allAttributesOnCertImport = ReadUserOrMachineDword("allAttributesOnCertImport", 0) != 0;
    s.enableAdvancedCommands = ReadUserDword("enableAdvancedCommands", 0) != 0;
    s.showPinContextMenuOnRoot = ReadUserDword("showPinContextMenuOnRoot", 0) != 0;
    s.serviceMode = ReadUserDword("serviceMode", 0) != 0;
    const std::uint32_t search = ReadUserDword("SearchCertsInStores", 0);
    // An unknown mode switches the search off instead of being clamped to 2.
    s.searchCertsInStores = search <= 2 ? static_cast<int>(search) : 0;
    s.searchedCertStores = ReadUserString("SearchedCertStores");
    s.skippedCertStores = ReadUserString("SkippedCertStores");
    s.searchedCertStoresWithKey = ReadUserString("SearchedCertStoresWithKey");
    return s;
}

CString TokendeskSettings::StoreListForSearch() const
{
    // For the searched list, blank text stands for all system stores, so an empty skip list must
    // bypass SplitStoreNames or it would remove every store.
    const std::vector<CString> skipped =
        skippedCertStores.trimmed().isEmpty() ? std::vector<CString>() : SplitStoreNames(skippedCertStores);
    CString list = EmptyCString();
    for (const CString &name : SplitStoreNames(searchedCertStores)) {
        bool skip = false;
        for (const CString &other : skipped)
            skip = skip || name.compare(other, Qt::CaseInsensitive) == 0;
        if (skip)
            continue;
        // Searched "MY;Root;CA" with skipped "root" gives "MY;CA"; the separator goes only between
        // kept names, so there is none at either end.
        if (!list.isEmpty())
            list += u';';
        list += name;
    }
    return list;
}

CString ChooseCspName(const std::vector<std::string> &providers)
{
    // An exact match wins wherever it stands in the list, so this pass has to finish before the
    // prefix pass.
    for (const std::string &name : providers) {
        if (EqualsNoCase(name, "Kalvex CSP"))
            return QStringLiteral("KALVEX CSP");
    }
    std::string last;
    for (const std::string &name : providers) {
        if (StartsWithNoCase(name, "Kalvex CSP"))
            last = name;
    }
    if (!last.empty())
        return CStringFromUtf8(last.c_str(), static_cast<int>(last.size()));
    for (const std::string &name : providers) {
        if (EqualsNoCase(name, "Kalvex CSP 1.1"))
            return QStringLiteral("KALVEX CSP 1.1");
    }
    return EmptyCString();
}

CString FindConfiguredCspName()
{
    if (auto configured = ReadDeskString(RegistryHive::LocalMachine, kTokenDeskKey, "KalvexCspName");
        configured && !configured->isEmpty())
        return *configured;
    std::vector<std::string> providers;
    // The first call asks for the length, the second fetches the name. The index limit ends the
    // loop even if the provider list never reports its end, and a length of 0 or above 1024 stops
    // it too.
    for (orvalis::platform::DWORD index = 0; index < 4096; ++index) {
        orvalis::platform::DWORD type = 0, length = 0;
        if (!orvalis::platform::CryptEnumProvidersA(index, nullptr, 0, &type, nullptr, &length) || length == 0 ||
            length > 1024)
            break;
        std::string name(length, '\0');
        if (!orvalis::platform::CryptEnumProvidersA(index, nullptr, 0, &type, name.data(), &length))
            break;
        // Cuts the text at its terminating zero, which the reported length may include.
        name.resize(std::strlen(name.c_str()));
        providers.push_back(name);
    }
    return ChooseCspName(providers);
}
