#pragma once

// DER pieces shared by the tests of the key, certificate and secret key
// entries.

#include <cstdint>
#include <string>

#include "libasn/tests/asntest.h"
#include "pkcs15test.h"

namespace keyentry {

using asntest::Bytes;
using asntest::concat;
using asntest::fromHex;
using asntest::tlv;
using asntest::toHex;

inline Bytes octets(std::size_t n, std::uint8_t value) { return Bytes(n, value); }

// Path { path OCTET STRING }
inline Bytes path(const std::string &idsHex) { return tlv(0x30, tlv(0x04, fromHex(idsHex))); }

// CommonObjectAttributes { label, flags }
inline Bytes commonObject(const std::string &label) {
    return tlv(0x30, concat({tlv(0x0C, Bytes(label.begin(), label.end())), fromHex("03020640")}));
}

// CommonKeyAttributes { iD, usage }
inline Bytes commonKey(const std::string &idHex, const std::string &usageHex = "03020274") {
    return tlv(0x30, concat({tlv(0x04, fromHex(idHex)), fromHex(usageHex)}));
}

// KeyIdentifier { idType 4, SHA-1 sized OCTET STRING }
inline Bytes keyIdentifier(std::uint8_t fill) {
    return tlv(0x30, concat({fromHex("020104"), tlv(0x04, octets(20, fill))}));
}

// Name with one commonName.
inline Bytes name(const std::string &cn) {
    return tlv(0x30, tlv(0x31, tlv(0x30, concat({fromHex("0603550403"), tlv(0x0C, Bytes(cn.begin(), cn.end()))}))));
}

inline const Bytes kPrime256v1 = fromHex("06082A8648CE3D030107");

// A PKCS#15 object record: [0] subclass attributes (when given) and [1]
// type attributes, both explicit.
inline Bytes record(std::uint8_t tag, const Bytes &common, const Bytes &classAttributes, const Bytes *subClass,
                    const Bytes &typeAttributes) {
    Bytes body = concat({common, classAttributes});
    if (subClass) body = concat({body, tlv(0xA0, *subClass)});
    return tlv(tag, concat({body, tlv(0xA1, typeAttributes)}));
}

// Reads all of `der` into `object`: 1, 0 when it does not match or leaves
// octets over, or the negative read result.
inline int readAll(ASNobject &object, const Bytes &der) {
    const int r = pkcs15test::readAll(object, der);
    return r > 0 ? 1 : r;
}

using pkcs15test::opensslParses;

}  // namespace keyentry
