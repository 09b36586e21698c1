#pragma once

#include <cstdint>

#include "testsupport/hex.h"

namespace orvalis::test {

// OpenSSL's SHA-1 compression of one 64-octet block from the chaining words
// `state` (no padding, no length): the five resulting words, each most
// significant octet first (20 octets).
Bytes sha1Compress(const std::uint32_t state[5], const Bytes &block);

}  // namespace orvalis::test
