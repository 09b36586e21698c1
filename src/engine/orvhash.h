#pragma once

// The public digest functions.

#include <cstdint>

// Digest numbers of orvHashMem and orvHashFile: the API hash values (orvhashtable.h).
inline constexpr std::int32_t ORV_HASH_SHA256 = 4;

// The digest of `length` bytes of `data` into `out`, whose size `outLength`
// gives and receives the digest length: 0, EORV_API_INV_PAR for a missing
// argument, a length of 0 or an unknown digest, EORV_BUFF_TO_SHORT when
// `out` is smaller than the digest.
int orvHashMem(const void *data, int length, int digest, std::uint8_t *out, std::uint32_t *outLength);
// The same over the contents of the file at `path`; EORV_OP_INFILE when it
// cannot be opened, EORV_RD_INFILE when reading fails.
int orvHashFile(const char *path, int digest, std::uint8_t *out, std::uint32_t *outLength);
