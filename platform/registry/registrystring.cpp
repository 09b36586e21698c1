/*
 * Reads size-bounded strings, from one hive or, for HKEY_CLASSES_ROOT, from the hives of
 * kClassesRootHives in turn.
 */
#include "registry/registrystring.h"

#include <algorithm>
#include <cstdint>

namespace orvalis::platform {

bool readRegistryString(RegistryHive hive, std::string_view keyPath, std::string_view name, std::size_t maxBytes,
                        std::string &out) {
    RegistryKey key;
    RegistryValue value;
    if (RegistryKey::open(hive, keyPath, key) != 0 || key.queryValue(name, value) != 0 || value.type != kRegString ||
        value.data.size() > maxBytes)
        return false;
    // Without a zero byte the whole data is taken. `out` is not touched when the read fails.
    out.assign(value.data.begin(), std::find(value.data.begin(), value.data.end(), std::uint8_t{0}));
    return true;
}

std::string classesRootKeyPath(std::string_view keyPath) {
    return keyPath.empty() ? std::string("Software\\Classes") : "Software\\Classes\\" + std::string(keyPath);
}

bool readClassesRootString(std::string_view keyPath, std::string_view name, std::size_t maxBytes, std::string &out) {
    const std::string classes = classesRootKeyPath(keyPath);
    // A value of another type or over the bound in the first hive does not end the search; the
    // next hive is still tried.
    for (const RegistryHive hive : kClassesRootHives)
        if (readRegistryString(hive, classes, name, maxBytes, out)) return true;
    return false;
}

}  // namespace orvalis::platform
