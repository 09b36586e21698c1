#pragma once

// Reading string values of the registry with a size bound.

#include <cstddef>
#include <string>

#include "registry/registry.h"

namespace orvalis::platform {

// HKEY_CLASSES_ROOT: its keys lie below Software\Classes of these hives, in
// the order reads try them.
inline constexpr RegistryHive kClassesRootHives[] = {RegistryHive::CurrentUser, RegistryHive::LocalMachine};

// The path below a hive of the HKEY_CLASSES_ROOT key `keyPath`.
std::string classesRootKeyPath(std::string_view keyPath);

// A REG_SZ value of at most `maxBytes` bytes (its terminating zero included),
// up to its first zero byte; false for a missing key or value, another type
// or a longer value.
bool readRegistryString(RegistryHive hive, std::string_view keyPath, std::string_view name, std::size_t maxBytes,
                        std::string &out);

// A string of HKEY_CLASSES_ROOT: the key under Software\Classes of the
// current user, then of the local machine.
bool readClassesRootString(std::string_view keyPath, std::string_view name, std::size_t maxBytes, std::string &out);

}  // namespace orvalis::platform
