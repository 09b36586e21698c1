#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvalis::test {

using Bytes = std::vector<std::uint8_t>;

// Lower-case hex text of the octets.
std::string toHex(const std::uint8_t *data, std::size_t length);
std::string toHex(const Bytes &data);

// The length of `data` as the 32-bit count the library's interfaces take.
inline unsigned int size32(const Bytes &data) { return static_cast<unsigned int>(data.size()); }

// Octets of a hex text (either case, even length); throws std::invalid_argument otherwise.
Bytes fromHex(std::string_view hex);

}  // namespace orvalis::test
