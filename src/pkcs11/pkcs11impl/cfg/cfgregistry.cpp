#include "src/pkcs11/pkcs11impl/cfg/cfgregistry.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "libutils/src/sysmessage.h"
#include "registry/registrystring.h"

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;
namespace reg = orvalis::platform;

namespace {

// The longest value or subkey name an enumeration delivers (a buffer of 260 characters).
constexpr std::size_t kMaxEnumName = 259;

struct Base {
    RegistryHive hive;
    bool classesRoot;  // below the hive's HKEY_CLASSES_ROOT keys
};

// Where the keys of a root live, in the order reads try them; changes go to the first.
std::vector<Base> basesOf(CfgRootKey root) {
    switch (root) {
        case CfgRootKey::CurrentUser: return {{RegistryHive::CurrentUser, false}};
        case CfgRootKey::LocalMachine: return {{RegistryHive::LocalMachine, false}};
        case CfgRootKey::ClassesRoot: {
            std::vector<Base> bases;
            for (const RegistryHive hive : reg::kClassesRootHives) bases.push_back({hive, true});
            return bases;
        }
        default: return {};
    }
}

std::string pathIn(const Base &base, const std::string &path) {
    return base.classesRoot ? reg::classesRootKeyPath(path) : path;
}

bool isStringType(std::uint32_t type) { return type == reg::kRegString || type == reg::kRegExpandString; }

std::string textOf(const RegistryValue &v) {
    std::string text(v.data.begin(), v.data.end());
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
}

}  // namespace

void CfgFindRootKey(const char *path, CfgRootKey &root, std::string &subkeyPath) {
    static const std::pair<const char *, CfgRootKey> names[] = {
        {"HKCR", CfgRootKey::ClassesRoot},       {"HKEY_CLASSES_ROOT", CfgRootKey::ClassesRoot},
        {"HKCU", CfgRootKey::CurrentUser},       {"HKEY_CURRENT_USER", CfgRootKey::CurrentUser},
        {"user", CfgRootKey::CurrentUser},       {"HKLM", CfgRootKey::LocalMachine},
        {"HKEY_LOCAL_MACHINE", CfgRootKey::LocalMachine}, {"system", CfgRootKey::LocalMachine},
        {"HKU", CfgRootKey::Users},              {"HKEY_USERS", CfgRootKey::Users},
        {"HKPD", CfgRootKey::PerformanceData},   {"HKEY_PERFORMANCE_DATA", CfgRootKey::PerformanceData},
        {"HKCC", CfgRootKey::CurrentConfig},     {"HKEY_CURRENT_CONFIG", CfgRootKey::CurrentConfig},
        {"HKDD", CfgRootKey::DynData},           {"HKEY_DYN_DATA", CfgRootKey::DynData},
    };
    const std::string whole = path ? path : "";
    const std::size_t cut = whole.find('\\');
    if (cut != std::string::npos) {
        const std::string first = whole.substr(0, cut);
        for (const auto &[name, key] : names)
            if (first == name) {
                root = key;
                subkeyPath = whole.substr(cut + 1);
                return;
            }
    }
    root = CfgRootKey::CurrentUser;
    subkeyPath = whole;
}

bool CfgRegistry::SetName(const char *name) {
    if (!CfgBase::SetName(name)) return false;
    CfgFindRootKey(name, rootKey_, subkeyPath_);
    return true;
}

void CfgRegistry::Close() {
    rootKey_ = CfgRootKey::None;
    subkeyPath_.clear();
    CfgBase::Close();
}

bool CfgRegistry::Open() {
    if (OpenKey(nullptr, CfgKeyAccess::Read)) return true;
    std::string message;
    if (const char *text = formatSystemMessage(lastError_, nullptr, 0)) message = text;
    while (!message.empty() && std::strchr("\n\r .", message.back())) message.pop_back();
    AddError("%s: Can't open registry key for reading: %s", GetName(), message.c_str());
    return false;
}

std::string CfgRegistry::KeyPath(const char *section) const {
    if (!section || !*section) return subkeyPath_;
    return subkeyPath_.empty() ? std::string(section) : subkeyPath_ + "\\" + section;
}

void CfgRegistry::SplitKeyPath(const char *section, std::string &parent, std::string &last) const {
    const std::string path = KeyPath(section);
    const std::size_t cut = path.rfind('\\');
    parent = cut == std::string::npos ? std::string() : path.substr(0, cut);
    last = cut == std::string::npos ? path : path.substr(cut + 1);
}

std::optional<RegistryKey> CfgRegistry::OpenKey(const char *section, CfgKeyAccess access) {
    const std::vector<Base> bases = basesOf(rootKey_);
    lastError_ = ENOENT;
    const std::string path = KeyPath(section);
    for (const Base &base : bases) {
        RegistryKey key;
        const int r = access == CfgKeyAccess::Read ? RegistryKey::open(base.hive, pathIn(base, path), key)
                                                   : RegistryKey::create(base.hive, pathIn(base, path), key);
        if (r == 0) return key;
        lastError_ = r;
        if (access != CfgKeyAccess::Read) break;
    }
    return std::nullopt;
}

std::optional<RegistryValue> CfgRegistry::QueryValue(const char *section, const char *option) {
    auto key = OpenKey(section, CfgKeyAccess::Read);
    if (!key) return std::nullopt;
    RegistryValue value;
    if (const int r = key->queryValue(option ? option : "", value)) {
        lastError_ = r;
        return std::nullopt;
    }
    return value;
}

bool CfgRegistry::SetValue(const char *section, const char *option, const RegistryValue &value) {
    auto key = OpenKey(section, CfgKeyAccess::Write);
    if (!key) return false;
    if (const int r = key->setValue(option ? option : "", value)) {
        lastError_ = r;
        return false;
    }
    return true;
}

std::string CfgRegistry::ReadString(const char *section, const char *option, const char *defaultText, bool &found) {
    const auto value = QueryValue(section, option);
    found = value && isStringType(value->type);
    if (found) return textOf(*value);
    return defaultText ? defaultText : "";
}

bool CfgRegistry::ReadBool(const char *section, const char *option, bool defaultValue, bool &found) {
    const auto value = QueryValue(section, option);
    found = false;
    if (!value) return defaultValue;
    if (isStringType(value->type)) return CfgBase::ReadBool(section, option, defaultValue, found);
    found = true;
    for (std::uint8_t b : value->data)
        if (b) return true;
    return false;
}

std::int32_t CfgRegistry::ReadInt(const char *section, const char *option, std::int32_t defaultValue, bool &found) {
    const auto value = QueryValue(section, option);
    found = false;
    if (!value) return defaultValue;
    if (isStringType(value->type)) return CfgBase::ReadInt(section, option, defaultValue, found);
    found = true;
    const auto &d = value->data;
    if (d.size() != 4) return 0;
    if (value->type == reg::kRegDword) return static_cast<std::int32_t>(d[0] | d[1] << 8 | d[2] << 16 | std::uint32_t{d[3]} << 24);
    if (value->type == reg::kRegDwordBigEndian)
        return static_cast<std::int32_t>(std::uint32_t{d[0]} << 24 | d[1] << 16 | d[2] << 8 | d[3]);
    return 0;
}

std::vector<std::uint8_t> CfgRegistry::ReadBinary(const char *section, const char *option, bool &found) {
    const auto value = QueryValue(section, option);
    found = false;
    if (!value) return {};
    if (isStringType(value->type)) return CfgBase::ReadBinary(section, option, found);
    if (value->type != reg::kRegBinary) return {};
    found = true;
    return value->data;
}

bool CfgRegistry::WriteString(const char *section, const char *option, const char *text) {
    return SetValue(section, option, reg::registryString(text ? text : ""));
}

bool CfgRegistry::WriteBool(const char *section, const char *option, bool value) {
    const std::uint8_t byte = value ? 1 : 0;
    return SetValue(section, option, reg::registryBinary(&byte, 1));
}

bool CfgRegistry::WriteInt(const char *section, const char *option, std::uint32_t value) {
    return SetValue(section, option, reg::registryDword(value));
}

bool CfgRegistry::WriteBinary(const char *section, const char *option, const void *data, std::uint32_t length) {
    return SetValue(section, option, reg::registryBinary(data, length));
}

int CfgRegistry::EnumOptions(const char *section, CfgCursor &cursor, std::string &option, std::int32_t &type) {
    auto key = OpenKey(section, CfgKeyAccess::Read);
    if (!key) return kCfgEnumFailed;
    std::string name;
    std::uint32_t valueType = 0;
    const int r = key->enumValue(cursor.index, name, valueType);
    if (r == reg::kRegistryNoMoreItems) return kCfgEnumEnd;
    if (r != 0 || name.size() > kMaxEnumName) {
        lastError_ = r ? r : ENAMETOOLONG;
        return kCfgEnumFailed;
    }
    if (isStringType(valueType))
        type = 0;
    else if (valueType == reg::kRegBinary)
        type = 3;
    else if (valueType == reg::kRegDword)
        type = 1;
    else
        return kCfgEnumFailed;
    option = std::move(name);
    ++cursor.index;
    return kCfgEnumItem;
}

int CfgRegistry::EnumSections(const char *section, CfgCursor &cursor, std::string &subsection) {
    auto key = OpenKey(section, CfgKeyAccess::Read);
    if (!key) return kCfgEnumFailed;
    std::string name;
    const int r = key->enumSubkey(cursor.index, name);
    if (r == reg::kRegistryNoMoreItems) return kCfgEnumEnd;
    if (r != 0 || name.size() > kMaxEnumName) {
        lastError_ = r ? r : ENAMETOOLONG;
        return kCfgEnumFailed;
    }
    subsection = std::move(name);
    ++cursor.index;
    return kCfgEnumItem;
}

bool CfgRegistry::DeleteOption(const char *section, const char *option) {
    auto key = OpenKey(section, CfgKeyAccess::Write);
    if (!key) return false;
    if (option && *option) {
        if (const int r = key->deleteValue(option)) {
            lastError_ = r;
            return false;
        }
        return true;
    }
    for (;;) {
        std::string name;
        std::uint32_t type;
        int r = key->enumValue(0, name, type);
        if (r == reg::kRegistryNoMoreItems) return true;
        if (r == 0) r = key->deleteValue(name);
        if (r != 0) {
            lastError_ = r;
            return false;
        }
    }
}

bool CfgRegistry::DeleteSection(const char *section, bool recursive) {
    CfgCursor cursor;
    std::string sub;
    int r = EnumSections(section, cursor, sub);
    if (r == kCfgEnumFailed) return false;
    if (r == kCfgEnumItem) {
        if (!recursive) return DeleteOption(section, nullptr);
        while (r == kCfgEnumItem) {
            const std::string child = section && *section ? std::string(section) + "\\" + sub : sub;
            if (!DeleteSection(child.c_str(), true)) return false;
            CfgCursor fresh;
            r = EnumSections(section, fresh, sub);
        }
        if (r == kCfgEnumFailed) return false;
    }
    const std::vector<Base> bases = basesOf(rootKey_);
    if (bases.empty()) {
        lastError_ = ENOENT;
        return false;
    }
    if (const int removed = RegistryKey::remove(bases.front().hive, pathIn(bases.front(), KeyPath(section)))) {
        lastError_ = removed;
        return false;
    }
    return true;
}
