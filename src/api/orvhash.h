#pragma once

// The public hashing function.

#include <cstddef>
#include <cstdint>

// Digest numbers of orvHashMem: the API hash values (orvhashtable.h).
inline constexpr std::int32_t ORV_HASH_SHA256 = 4;

// The digest of `length` bytes of `data` into `out`, whose size `outLength`
// gives and receives the digest length: 0, EORV_API_INV_PAR for a missing
// argument, an unknown digest or a short buffer (`outLength` then holds the
// length needed).
std::int32_t orvHashMem(const void *data, std::size_t length, std::int32_t digest, std::uint8_t *out,
                        std::uint32_t *outLength);
