#pragma once

// The public hashing function and the engine's texts of result codes.

#include <cstdint>
#include <string>

struct ORVctx;

// Digest numbers of orvHashMem.
inline constexpr std::int32_t ORV_HASH_SHA256 = 4;

// The digest of `length` bytes of `data` into `out`, whose size `outLength`
// gives and receives the digest length: 0, EORV_API_INV_PAR for a missing
// argument, an unknown digest or a short buffer (`outLength` then holds the
// length needed).
std::int32_t orvHashMem(const void *data, std::size_t length, std::int32_t digest, std::uint8_t *out,
                        std::uint32_t *outLength);

// The engine's text for a result code.
std::string orvErrorText(ORVctx *context, std::int32_t code);
