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

// Octets of a hex text (either case, even length); throws std::invalid_argument otherwise.
Bytes fromHex(std::string_view hex);

}  // namespace orvalis::test
