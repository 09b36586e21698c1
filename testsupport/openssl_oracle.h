#pragma once

// OpenSSL (EVP) as an independent oracle for the tests. Every function throws
// std::runtime_error with OpenSSL's error text when an OpenSSL call fails.
// The "default" and, when present, "legacy" providers are loaded on first use.

#include <cstddef>
#include <optional>

#include "testsupport/hex.h"

namespace orvalis::test {

// True when OpenSSL can fetch the digest or cipher ("RIPEMD160", "RC2-CBC", "DES-CBC"...).
bool opensslHas(const char *digestOrCipher);

// Digest by EVP name ("SHA256", "SHA3-256", "MD5", "RIPEMD160", "SHAKE128"...).
// For an XOF (SHAKE) xofLength octets are produced; it must be non-zero then.
Bytes digest(const char *name, const Bytes &msg, std::size_t xofLength = 0);

// One-shot cipher by EVP name ("AES-128-CBC", "AES-256-ECB", "DES-EDE3-CBC", "RC2-CBC"...).
// The IV must have the cipher's IV length (empty for ECB). `padding` selects
// PKCS#7 padding; a wrong padding on decryption throws. A key length other
// than the cipher's default is set on the context (variable-length ciphers
// such as RC2). rc2KeyBits != 0 sets RC2's effective key bits.
Bytes cipher(const char *name, const Bytes &key, const Bytes &iv, const Bytes &in, bool encrypt,
             bool padding, int rc2KeyBits = 0);

// AES-GCM with the AES size chosen by the key length. OpenSSL takes IVs of
// 1 to 128 octets only; other IV lengths throw.
struct GcmResult {
    Bytes ct;
    Bytes tag;
};
GcmResult gcmEncrypt(const Bytes &key, const Bytes &iv, const Bytes &aad, const Bytes &pt,
                     std::size_t tagLength = 16);
// std::nullopt when the tag does not verify.
std::optional<Bytes> gcmDecrypt(const Bytes &key, const Bytes &iv, const Bytes &aad, const Bytes &ct,
                                const Bytes &tag);

Bytes hmac(const char *digestName, const Bytes &key, const Bytes &msg);
Bytes cmac(const char *cipherName /* "AES-128-CBC", "DES-EDE3-CBC"... */, const Bytes &key, const Bytes &msg);
Bytes pbkdf2(const char *digestName, const Bytes &password, const Bytes &salt, unsigned iterations,
             std::size_t length);
Bytes hkdf(const char *digestName, const Bytes &ikm, const Bytes &salt, const Bytes &info, std::size_t length);

// RFC 3394 AES key wrap (default IV), AES size chosen by the KEK length.
// OpenSSL wraps 8 octets too (one block, which RFC 3394 does not define).
Bytes aesKeyWrap(const Bytes &kek, const Bytes &key);
// std::nullopt when OpenSSL rejects the wrapped data (integrity or length, also empty).
std::optional<Bytes> aesKeyUnwrap(const Bytes &kek, const Bytes &wrapped);

}  // namespace orvalis::test
