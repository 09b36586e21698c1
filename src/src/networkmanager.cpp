#include "src/src/networkmanager.h"

#include <cstdint>

#include "registry/registry.h"

using orvalis::platform::kRegDword;
using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::RegistryValue;

TypedPointerList<NetworkManager> networkManagerList(0);

namespace {

constexpr const char *kEngineKey = "SOFTWARE\\QUENZEL\\ORVALIS\\3.9";

// The DWORD "nettimeout" of the engine's key in `hive`; false when the key
// or the value cannot be read.
bool readTimeout(RegistryHive hive, std::uint32_t &seconds) {
    RegistryKey key;
    if (RegistryKey::open(hive, kEngineKey, key) != 0) return false;
    RegistryValue value;
    if (key.queryValue("nettimeout", value) != 0 || value.type != kRegDword || value.data.size() != 4) return false;
    seconds = static_cast<std::uint32_t>(value.data[0]) | static_cast<std::uint32_t>(value.data[1]) << 8 |
              static_cast<std::uint32_t>(value.data[2]) << 16 | static_cast<std::uint32_t>(value.data[3]) << 24;
    return true;
}

}  // namespace

int NetworkManager::init(ORVctx *context) {
    ctx_ = context;
    std::uint32_t seconds = 0;
    if (!readTimeout(RegistryHive::CurrentUser, seconds) && !readTimeout(RegistryHive::LocalMachine, seconds))
        seconds = 0;
    if (seconds != 0 && seconds <= static_cast<std::uint32_t>(INT32_MAX / 1000))
        timeoutMs = static_cast<std::int32_t>(seconds * 1000);
    // Sockets need no start-up on this platform.
    return 0;
}
