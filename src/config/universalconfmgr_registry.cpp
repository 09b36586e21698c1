// The option tree's registry store.

#include <algorithm>
#include <stdexcept>

#include "registry/registry.h"
#include "src/config/universalconfmgr.h"
#include "src/config/universalconfmgr_paths.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;
using ucm::upper;

// The name buffer of an enumeration holds 259 characters and a zero.
constexpr std::size_t kNameBuffer = 260;

RegistryHive hiveOf(bool machine) { return machine ? RegistryHive::LocalMachine : RegistryHive::CurrentUser; }

UniversalConfMgr::Node nodeOf(const RegistryValue &value) {
    UniversalConfMgr::Node node;
    switch (value.type) {
    case orvalis::platform::kRegString: {
        node.kind = UniversalConfMgr::UCM_STRING;
        const auto zero = std::find(value.data.begin(), value.data.end(), std::uint8_t{0});
        node.text.assign(value.data.begin(), zero);
        break;
    }
    case orvalis::platform::kRegDword:
        node.kind = UniversalConfMgr::UCM_LONG;
        for (std::size_t i = 0; i < 4 && i < value.data.size(); ++i)
            node.longValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(node.longValue) |
                                                       static_cast<std::uint32_t>(value.data[i]) << (8 * i));
        break;
    case orvalis::platform::kRegBinary:
        node.kind = UniversalConfMgr::UCM_BYTES;
        node.bytes = value.data;
        break;
    default: break;
    }
    return node;
}

void walk(const RegistryKey &key, const std::string &prefix, UniversalConfMgr::Tree &tree) {
    std::string name;
    std::uint32_t type = 0;
    for (std::uint32_t i = 0;; ++i) {
        const int rc = key.enumValue(i, name, type);
        if (rc == orvalis::platform::kRegistryNoMoreItems) break;
        if (rc != 0 || name.size() >= kNameBuffer) throw std::runtime_error("RegEnumValue");
        RegistryValue value;
        if (key.queryValue(name, value) != 0) throw std::runtime_error("RegEnumValue");
        tree.emplace(upper(prefix + "\\" + name), nodeOf(value));
    }
    for (std::uint32_t i = 0;; ++i) {
        if (key.enumSubkey(i, name) != 0 || name.size() >= kNameBuffer) break;
        RegistryKey sub;
        const std::string subPath = key.path().empty() ? name : key.path() + "\\" + name;
        if (RegistryKey::open(key.hive(), subPath, sub) != 0) continue;
        walk(sub, prefix + "\\" + name, tree);
        UniversalConfMgr::Node dir;
        dir.kind = UniversalConfMgr::UCM_DIR;
        tree.emplace(upper(prefix + "\\" + name + "\\"), dir);
    }
}

std::string joinKey(const std::string &base, const std::string &name) {
    return base.empty() ? name : base + "\\" + name;
}

// Deletes the key or value that one removal entry names below `base`.
void applyRemoval(const std::string &base, const std::string &entry, RegistryHive hive) {
    std::string full = base;
    if (!full.empty() && full.back() == '\\') full.pop_back();
    full += '\\';
    full += entry[0] == '\\' ? entry.substr(1) : entry;
    const bool isKey = full.back() == '\\';
    if (isKey) full.pop_back();
    const std::size_t cut = full.rfind('\\');
    if (cut == std::string::npos) throw std::runtime_error("Niepoprawna sciezka");
    const std::string parent = full.substr(0, cut);
    const std::string name = full.substr(cut + 1);
    if (name.empty()) throw std::runtime_error("Niepoprawna sciezka 2");
    RegistryKey key;
    const int rc = RegistryKey::open(hive, parent, key);
    if (rc == orvalis::platform::kRegistryNotFound) return;
    if (rc != 0) throw std::runtime_error("Blad funkcji RegOpenKeyEx");
    if (isKey) {
        const int r = RegistryKey::removeTree(hive, joinKey(parent, name));
        if (r != 0 && r != orvalis::platform::kRegistryNotFound) throw std::runtime_error("Blad funkcji SHDeleteKey");
    } else {
        const int r = key.deleteValue(name);
        if (r != 0 && r != orvalis::platform::kRegistryNotFound) throw std::runtime_error("Blad funkcji RegDeleteValue");
    }
}

// Creates the keys of the node's path below `base` and writes its value.
void writeNode(const std::string &base, const std::string &path, const UniversalConfMgr::Node &node, RegistryHive hive) {
    std::string rest = path[0] == '\\' ? path.substr(1) : path;
    std::string keyPath = base;
    const std::size_t cut = rest.rfind('\\');
    if (cut != std::string::npos) {
        keyPath = joinKey(base, rest.substr(0, cut));
        rest.erase(0, cut + 1);
    }
    RegistryKey key;
    if (RegistryKey::create(hive, keyPath, key) != 0) throw std::runtime_error("Blad funkcji RegCreateKeyEx");
    if (rest.empty()) return;  // a directory
    RegistryValue value;
    const char *failure = nullptr;
    switch (node.kind) {
    case UniversalConfMgr::UCM_LONG:
        value = orvalis::platform::registryDword(static_cast<std::uint32_t>(node.longValue));
        failure = "Blad funkcji RegSetValueEx(REG_DWORD) ";
        break;
    case UniversalConfMgr::UCM_STRING:
        value.type = orvalis::platform::kRegString;
        value.data.assign(node.text.begin(), node.text.end());  // no terminating zero
        failure = "Blad funkcji RegSetValueEx(REG_SZ) ";
        break;
    case UniversalConfMgr::UCM_BYTES:
        value.type = orvalis::platform::kRegBinary;
        value.data = node.bytes;
        failure = "Blad funkcji RegSetValueEx(REG_BINARY) ";
        break;
    default: throw std::runtime_error("Niepoprawny typ wezla");
    }
    if (key.setValue(rest, value) != 0) throw std::runtime_error(failure + rest);
}

}  // namespace

std::int32_t UniversalConfMgr::loadFromRegistry(const char *regPath, bool machine) {
    if (!regPath) throw std::runtime_error("Parametr regPath nie może być NULL");
    clear();
    source_ = machine ? 1 : 0;
    const char *path = regPath[0] == '\\' ? regPath + 1 : regPath;
    RegistryKey key;
    const int rc = RegistryKey::open(hiveOf(machine), path, key);
    if (rc != 0) return rc;
    walk(key, "", tree_);
    return 0;
}

void UniversalConfMgr::saveToRegistry(const char *regPath, bool machine) const {
    if (!regPath) throw std::runtime_error("Parametr regPath nie może być NULL");
    const std::string base = regPath[0] == '\\' ? regPath + 1 : regPath;
    const RegistryHive hive = hiveOf(machine);
    for (const std::string &entry : pendingRemovals_) applyRemoval(base, entry, hive);
    RegistryKey key;
    if (RegistryKey::create(hive, base, key) != 0) throw std::runtime_error("Blad funkcji RegCreateKeyEx");
    for (const auto &[path, node] : tree_) writeNode(base, path, node, hive);
}
