#pragma once

// DER values that XML signatures carry as Base64 text.

#include <cstdint>
#include <memory>
#include <vector>

// `der` decoded whole as one T; null when it is empty, does not decode or
// has bytes after the value.
template <class T>
std::unique_ptr<T> decodeWhole(const std::vector<std::uint8_t> &der) {
    auto value = std::make_unique<T>();
    if (der.empty() || value->readFrom(der, 0) != static_cast<int>(der.size())) return nullptr;
    return value;
}
