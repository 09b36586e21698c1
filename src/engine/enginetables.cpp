/*
 * Looks result codes up in three constant maps through one shared helper, so a key without an
 * entry gives an empty optional instead of a default code. The first two maps chain: errorCode 14
 * becomes connector result 15, which the second map turns into key-manager result 91.
 */
#include "src/engine/enginetables.h"

#include <map>

namespace {

// errorCode 0 to 18 gives the code plus one.
const std::map<std::int32_t, std::uint8_t> kSealServiceErrors = [] {
    std::map<std::int32_t, std::uint8_t> map;
    for (std::int32_t code = 0; code <= 18; ++code) map.emplace(code, static_cast<std::uint8_t>(code + 1));
    return map;
}();

// Covers results 0 to 20. Several share a value, such as 2, 12 and 17 with 84, so the mapping
// cannot be reversed.
const std::map<std::uint8_t, std::int32_t> kSealConnectorResults{
    {0, 0},   {1, 102}, {2, 84},  {3, 86},  {4, 85},  {5, 86},  {6, 13},  {7, 82},  {8, 87},  {9, 88},  {10, 88},
    {11, 88}, {12, 84}, {13, 88}, {14, 72}, {15, 91}, {16, 0},  {17, 84}, {18, 90}, {19, 90}, {20, 82},
};

const std::map<std::string, std::int32_t> kRemoteSignatureStatuses{
    {"IMPROPER_SIGN_SESSION_STATUS", 81}, {"SIGN_SERVICE_ERROR", 82}, {"NO_KEY_TO_SIGN", 37},
    {"SESSION_NOT_FOUND", 92},            {"KEY_BLOCKED", 83},        {"INTERNAL_ERROR", 93},
};

template <class Map>
std::optional<typename Map::mapped_type> findIn(const Map &map, const typename Map::key_type &key) {
    const auto it = map.find(key);
    if (it == map.end()) return std::nullopt;
    return it->second;
}

}  // namespace

std::optional<std::uint8_t> sealServiceErrorResult(std::int32_t errorCode) {
    return findIn(kSealServiceErrors, errorCode);
}

std::optional<std::int32_t> sealConnectorKeyManagerResult(std::uint8_t connectorResult) {
    return findIn(kSealConnectorResults, connectorResult);
}

std::optional<std::int32_t> remoteSignatureStatusResult(const std::string &code) {
    return findIn(kRemoteSignatureStatuses, code);
}
