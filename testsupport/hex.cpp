/*
 * Converts octets to hex text and back, two digits per octet with the high half first.
 */
#include "testsupport/hex.h"

#include <stdexcept>

namespace orvalis::test {

std::string toHex(const std::uint8_t *data, std::size_t length) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(2 * length);
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0xF]);
    }
    return out;
}

std::string toHex(const Bytes &data) { return toHex(data.data(), data.size()); }

namespace {
// Value 0 to 15 of one digit; the exception for other characters passes through fromHex to its
// caller.
int nibble(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("not a hex digit");
}
}  // namespace

Bytes fromHex(std::string_view hex) {
    if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
    Bytes out(hex.size() / 2);
    // Each pair of digits makes one octet: "A7" gives 10 << 4 | 7 = 167. Empty text gives an empty
    // vector.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(nibble(hex[2 * i]) << 4 | nibble(hex[2 * i + 1]));
    return out;
}

}  // namespace orvalis::test
