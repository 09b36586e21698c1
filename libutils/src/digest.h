#pragma once

#include <cstddef>
#include <cstdint>

// Digests selected by a hash identifier: 1 SHA-1, 2 SHA-224, 3 SHA-256,
// 4 SHA-384, 5 SHA-512, 6 RIPEMD-128, 7 RIPEMD-160, 8 MD5 (the
// cryptographic library's hashes), 9 MD2, 10 MD4 (our own).

struct HashContext;

// A new context, null for an unknown id or when the hash cannot be made.
HashContext *hashCreate(int id);
// Feeds bytes; nothing for a null context.
void hashUpdate(HashContext *ctx, const void *data, std::size_t len);
// Stores the digest at `out` (room for hashDigestLength bytes) and returns
// its length; 0 for a null context or a failing hash. With `freeCtx` the
// context is released as by hashFree.
int hashFinal(HashContext *ctx, std::uint8_t *out, bool freeCtx);
// Wipes and releases the context (null is ignored).
void hashFree(HashContext *ctx);
// A new context with a copy of the state; null on failure.
HashContext *hashClone(const HashContext *ctx);
// The context's id (0 for null) and its digest length (0 for null).
int hashAlgoOf(const HashContext *ctx);
int hashDigestLength(const HashContext *ctx);
// The digest length of an id; 0 for an unknown id.
int hashAlgoDigestLength(int id);
// The digest in one call; its length, 0 for an unknown id.
int hashBuffer(int id, const void *data, std::size_t len, std::uint8_t *out);
// SHA-1 of the data; only the first `outLen` bytes are stored when it is below 20.
void sha1Digest(const void *data, std::size_t len, std::uint8_t *out, std::size_t outLen);

// The PKCS #1 DigestInfo of a digest: prefix length + digestLen, written to
// `out` when it is not null and `outLen` is at least that. 0 for an unknown
// id or a digest length that does not fit the id.
int encodeDigestInfo(int id, const std::uint8_t *digest, int digestLen, std::uint8_t *out, int outLen);
