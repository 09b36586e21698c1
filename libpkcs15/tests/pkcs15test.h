#pragma once

// Helpers shared by the libpkcs15 tests: encodings, the OpenSSL parse
// check of hand-written DER and the independent Python reader and writer.

#include <string>

#include <nlohmann/json.hpp>

#include "libasn/tests/asntest.h"
#include "libsmartcard/sc_profile.h"

namespace pkcs15test {

using asntest::Bytes;
using asntest::encoded;
using asntest::fromHex;
using asntest::toHex;
using orvalis::test::size32;

// `openssl asn1parse -inform DER` accepts the octets.
bool opensslParses(const Bytes &der);
// `openssl dgst -sha1` of the octets.
Bytes opensslSha1(const Bytes &data);

// The values the Python module decodes from `der` as `type`; throws
// std::runtime_error when it refuses them.
nlohmann::json pyDecode(const std::string &type, const Bytes &der);

// The DER the Python module encodes for `values` as `type`.
Bytes pyEncode(const std::string &type, const nlohmann::json &values);

// `object` read from all of `der` with `flags`: the read result when it
// used up every octet, else 0.
int readAll(ASNobject &object, const Bytes &der, std::uint8_t flags = 0);

// Security references naming the SO PIN, user PIN, PUK and system key (255: none).
inline SCCardProfile securityRefs(std::uint8_t so, std::uint8_t user, std::uint8_t puk,
                                  std::uint8_t systemKey = SC_PD_UNUSED)
{
    SCCardProfile profile;
    profile.SetRef(SC_PD_SO_PIN, so);
    profile.SetRef(SC_PD_USER_PIN, user);
    profile.SetRef(SC_PD_PIN4, puk);
    profile.SetRef(SC_PD_SYS_KEY, systemKey);
    return profile;
}

}  // namespace pkcs15test
