#pragma once

// Reading PKCS#15 types from hex and their re-encoding as hex.

#include <string>

#include "libasn/asnbase.h"
#include "libasn/tests/asntest.h"

namespace pkcs15test {

// The read result of the whole element given in hex.
inline int readHex(ASNobject &object, const std::string &hex) {
    return object.readFrom(asntest::fromHex(hex), 0);
}

// The DER that the object writes, in lower-case hex (checked against encodedLength).
inline std::string encodeHex(ASNobject &object) { return asntest::encodedHex(object); }

// One element in hex from the hex of its tag octet and of its contents.
inline std::string tlv(const std::string &tagHex, const std::string &contentsHex) {
    return asntest::toHex(asntest::tlv(asntest::fromHex(tagHex).at(0), asntest::fromHex(contentsHex)));
}

}  // namespace pkcs15test
