#pragma once

// Reading PKCS#15 types from hex and their re-encoding as hex.

#include <string>
#include <vector>

#include "libasn/asnbase.h"
#include "testsupport/hex.h"

namespace pkcs15test {

// The read result of the whole element given in hex.
inline int readHex(ASNobject &object, const std::string &hex) {
    const orvalis::test::Bytes der = orvalis::test::fromHex(hex);
    return object.readFrom(der.data(), static_cast<int>(der.size()), 0);
}

// The DER that the object writes, in lower-case hex ("" when writing fails).
inline std::string encodeHex(ASNobject &object) {
    std::vector<std::uint8_t> der;
    if (object.encode(der) <= 0) return "";
    return orvalis::test::toHex(der);
}

// One element in hex: the tag, a definite length and the contents (below 64 KiB).
inline std::string tlv(const std::string &tagHex, const std::string &contentsHex) {
    const std::size_t n = contentsHex.size() / 2;
    std::vector<std::uint8_t> length;
    if (n < 0x80) {
        length = {static_cast<std::uint8_t>(n)};
    } else if (n < 0x100) {
        length = {0x81, static_cast<std::uint8_t>(n)};
    } else {
        length = {0x82, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    }
    return tagHex + orvalis::test::toHex(length) + contentsHex;
}

}  // namespace pkcs15test
