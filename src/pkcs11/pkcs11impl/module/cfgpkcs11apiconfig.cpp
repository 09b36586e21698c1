#include "src/pkcs11/pkcs11impl/module/cfgpkcs11apiconfig.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <vector>
#include <new>

#include "file/fileio.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgfile.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgpath.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"
#include "src/pkcs11/pkcs11impl/cfg/cfgtext.h"
#include "src/pkcs11/pkcs11impl/module/moduleidentity.h"

namespace {

struct OptionDeclaration {
    const char *name;
    std::int32_t type;
};

// The global options in declaration order.
constexpr OptionDeclaration kOptions[] = {
    {"LogFileName", kCfgTypeString},
    {"EnableLogging", kCfgTypeBool},
    {"EnableLockLogging", kCfgTypeBool},
    {"VididMsgBox", kCfgTypeBool},
    {"DisableLocking", kCfgTypeBool},
    {"PKCS15Flags", kCfgTypeInt},
    {"Hotplug", kCfgTypeString},
    {"GenerateCertLabels", kCfgTypeInt},
    {"SigGFlags", kCfgTypeInt},
    {"PKCS15MaxTokenCount", kCfgTypeInt},
    {"EnabledReaderSubsystems", kCfgTypeString},
    {"PcscLibrary", kCfgTypeString},
    {"TrebunLibrary", kCfgTypeString},
    {"AllowedReaderList", kCfgTypeString},
    {"HideUnsupportedSlots", kCfgTypeBool},
    {"CloudIniName", kCfgTypeString},
    {"InitTokenConfigFileName", kCfgTypeString},
    {"InitProfile", kCfgTypeString},
    {"ForceRecognizePkcs15Cards", kCfgTypeInt},
    {"EnableSecureMessaging", kCfgTypeString},
    {"DisableDhBasedSm", kCfgTypeBool},
    {"DisableDesBasedSm", kCfgTypeBool},
    {"DisableAesBasedSm", kCfgTypeBool},
};

constexpr const char *kRegistryKey = "KALVEX\\PKCS11";
constexpr const char *kVendor = "Quenzel";

bool startsWithIgnoringCase(const char *text, const char *prefix) {
    return strncasecmp(text, prefix, std::strlen(prefix)) == 0;
}

bool canRead(const std::string &path) {
    std::FILE *file = orvalis::platform::openRegularStream(path.c_str());
    if (!file) return false;
    std::fclose(file);
    return true;
}

// A path whose first component names a root key of the registry.
bool namesRegistryRoot(const char *path) {
    CfgRootKey root;
    std::string below;
    CfgFindRootKey(path, root, below);
    return below != path;
}

bool registrySourceIsAdmin(const char *path) {
    if (startsWithIgnoringCase(path, "HKCU") || startsWithIgnoringCase(path, "HKEY_CURRENT_USER")) return false;
    return namesRegistryRoot(path);
}

bool fileSourceIsAdmin(const char *path) {
    if (*path == '~') return false;
    std::string home;
    if (!CfgGetHomeFolder(home)) return false;
    return !startsWithIgnoringCase(path, home.c_str());
}

}  // namespace

CfgPkcs11ApiConfig &CfgPkcs11ApiConfig::Instance() {
    static CfgPkcs11ApiConfig config;
    return config;
}

CfgPkcs11ApiConfig::~CfgPkcs11ApiConfig() {
    if (ownsModuleFile_) delete moduleFile_;
}

bool CfgPkcs11ApiConfig::Read() { return CfgManager::Read(); }

bool CfgPkcs11ApiConfig::DeclareOptions() {
    if (!SetRegistryKey(kRegistryKey, kVendor)) return false;
    for (const OptionDeclaration &option : kOptions)
        if (!AddOption(option.name, nullptr, option.type, true)) return false;
    for (const char *name : {"InitTokenConfigFileName", "InitProfile"})
        FindOption(name, nullptr)->SetFlags(true, kCfgPrivileged | kCfgKeepFirst);
    FindOption("ForceRecognizePkcs15Cards", nullptr)->SetFlags(true, kCfgPrivileged);

    CfgSection *readers = AddSection("Readers");
    CfgSection *apps = AddSection("Apps");
    if (!readers || !apps) return false;
    readers->SetFlags(true, kCfgSectionAllOptions | kCfgSectionAllSubsections | kCfgSectionMayBeMissing |
                                kCfgSectionFoundNoWrite | kCfgSectionFoundKeepFirst);
    apps->SetFlags(true, kCfgSectionAllOptions | kCfgSectionAllSubsections | kCfgSectionMayBeMissing |
                             kCfgSectionFoundNoWrite);

    CfgIniFile *file = FindModuleConfigFile();
    if (!file) return AddStandardSources();
    if (ownsModuleFile_) delete moduleFile_;
    moduleFile_ = file;
    ownsModuleFile_ = true;

    bool named = false;
    if (!AddNamedSources(*file, named)) return false;
    bool readStandard = !named;
    if (const CfgSection *root = file->GetSections().FindByName("", true))
        if (const CfgParamAndValue *option = root->FindByName("ReadStandardCfg", true)) option->GetBool(readStandard);
    try {
        AddHead(file);
    } catch (const std::bad_alloc &) {
        return false;
    }
    ownsModuleFile_ = false;
    return readStandard ? AddStandardSources() : true;
}

CfgIniFile *CfgPkcs11ApiConfig::FindModuleConfigFile() {
    std::string modulePath = ModulePath();
    if (modulePath.empty()) modulePath = kModuleFileName;
    const std::string base = FileBaseName(modulePath);
    const std::string programFolder = FileFolder(ProgramPath());
    const std::string moduleFolder = FileFolder(modulePath);

    std::vector<std::string> candidates = {programFolder + base + ".conf", programFolder + base + ".ini"};
    if (strcasecmp(programFolder.c_str(), moduleFolder.c_str()) != 0) {
        candidates.push_back(moduleFolder + base + ".conf");
        candidates.push_back(moduleFolder + base + ".ini");
    }
    for (const std::string &candidate : candidates) {
        if (!canRead(candidate)) continue;
        auto *file = new (std::nothrow) CfgIniFile(false);
        if (!file) return nullptr;
        file->SetFlags(true, kCfgSourcePrivileged);
        if (!file->SetName(candidate.c_str()) || !file->Load()) {
            delete file;
            return nullptr;
        }
        return file;
    }
    return nullptr;
}

bool CfgPkcs11ApiConfig::AddNamedSources(CfgIniFile &file, bool &named) {
    named = false;
    const CfgSection *root = file.GetSections().FindByName("", true);
    if (!root) return true;
    if (root->CountKeyed("AddConfig", true) > 0) {
        ListPosition cursor = nullptr;
        while (const CfgParamAndValue *entry = root->NextKeyed("AddConfig", cursor, true)) {
            named = true;
            std::size_t baseLength, keyStart, keyLength;
            const std::string name = entry->GetName();
            CfgParamAndValueList::SplitKeyedName(name.c_str(), baseLength, keyStart, keyLength);
            const std::string key = name.substr(keyStart, keyLength);
            const char *text = "";
            entry->GetString(text);
            if (!AddNamedSource(text, root->FindKeyed("ConfigIsAdmin", key.c_str(), true))) return false;
        }
        return true;
    }
    if (const CfgParamAndValue *entry = root->FindByName("AddConfig", true)) {
        named = true;
        const char *text = "";
        entry->GetString(text);
        return AddNamedSource(text, root->FindByName("ConfigIsAdmin", true));
    }
    return true;
}

bool CfgPkcs11ApiConfig::AddNamedSource(const char *text, const CfgParamAndValue *adminOverride) {
    std::int32_t kind;
    if (startsWithIgnoringCase(text, "reg:")) {
        kind = kCfgSourceRegistry;
        text += 4;
    } else if (startsWithIgnoringCase(text, "ini:")) {
        kind = kCfgSourceIniFile;
        text += 4;
    } else if (startsWithIgnoringCase(text, "file:")) {
        kind = kCfgSourceFile;
        text += 5;
    } else {
        kind = namesRegistryRoot(text) ? kCfgSourceRegistry : kCfgSourceIniFile;
    }
    CfgBase *source = nullptr;
    if (kind == kCfgSourceIniFile) {
        auto *ini = new (std::nothrow) CfgIniFile(true);
        if (!ini) return false;
        ini->SetFileFlags(true, kCfgFileOptionNoSpaces);
        source = ini;
    } else {
        source = CreateSource(kind);
        if (!source) return false;
    }
    bool admin = kind == kCfgSourceRegistry ? registrySourceIsAdmin(text) : fileSourceIsAdmin(text);
    if (adminOverride) {
        std::int32_t number;
        const char *value;
        if (adminOverride->GetType() == kCfgTypeString && adminOverride->GetString(value)) {
            CfgParseBool(value, admin);
        } else if (adminOverride->GetInt(number)) {
            admin = number != 0;
        }
    }
    source->SetFlags(admin, kCfgSourcePrivileged);
    try {
        if (!source->SetName(text)) throw std::bad_alloc();
        AddTail(source);
    } catch (const std::bad_alloc &) {
        delete source;
        return false;
    }
    return true;
}

bool CfgPkcs11ApiConfig::AddStandardSources() {
    const std::string below = std::string("\\Software\\") + GetVendorKey() + "\\" + GetRegistryKeyPath();
    CfgBase *machine = AddSource(kCfgSourceRegistry, ("HKLM" + below).c_str());
    if (!machine) return false;
    machine->SetFlags(true, kCfgSourcePrivileged);
    return AddSource(kCfgSourceRegistry, ("HKCU" + below).c_str()) != nullptr;
}
