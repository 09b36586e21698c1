#include "src/src/universalconfmgr.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "registry/registry.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

// The name buffer of a value enumeration holds 259 characters and a zero.
constexpr std::size_t kNameBuffer = 260;

std::string upper(std::string text) {
    for (char &c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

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

void walk(const RegistryKey &key, const std::string &prefix, std::map<std::string, UniversalConfMgr::Node> &tree) {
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

}  // namespace

void UniversalConfMgr::clear() {
    tree_.clear();
}

const UniversalConfMgr::Node *UniversalConfMgr::find(const char *path) const {
    if (!path) return nullptr;
    const auto it = tree_.find(upper(path));
    return it == tree_.end() ? nullptr : &it->second;
}

bool UniversalConfMgr::getData(const char *path, std::int32_t &value, bool mustExist) const {
    const Node *node = find(path);
    if (node && node->kind == UCM_LONG) {
        value = node->longValue;
        return true;
    }
    if (!mustExist) return false;
    if (!node) throw std::runtime_error(std::string("getData(): opcja nie znaleziona: ") + (path ? path : ""));
    throw std::runtime_error(std::string("getData( long ): niezgodny typ: ") + path);
}

bool UniversalConfMgr::getData(const char *path, std::string &value, bool mustExist) const {
    const Node *node = find(path);
    if (node && node->kind == UCM_STRING) {
        value = node->text;
        return true;
    }
    if (!mustExist) return false;
    if (!node) throw std::runtime_error(std::string("getData(): opcja nie znaleziona: ") + (path ? path : ""));
    throw std::runtime_error(std::string("getData( string ): niezgodny typ: ") + path);
}

std::int32_t UniversalConfMgr::loadFromRegistry(const char *regPath, bool machine) {
    if (!regPath) throw std::runtime_error("Parametr regPath nie może być NULL");
    clear();
    source_ = machine ? 1 : 0;
    const char *path = regPath[0] == '\\' ? regPath + 1 : regPath;
    RegistryKey key;
    const int rc = RegistryKey::open(machine ? RegistryHive::LocalMachine : RegistryHive::CurrentUser, path, key);
    if (rc != 0) return rc;
    walk(key, "", tree_);
    return 0;
}
