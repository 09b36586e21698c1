#pragma once

// The card side of the secure-messaging tests: its cryptography runs through
// OpenSSL, independently of the code under test.

#include <cstddef>
#include <cstdint>

#include "testsupport/hex.h"
#include "testsupport/openssl_oracle.h"

namespace smoracle {

using orvalis::test::Bytes;

inline Bytes cat(Bytes a, const Bytes &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline Bytes slice(const Bytes &b, std::size_t from, std::size_t n) {
    return Bytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(from + n));
}

// ISO/IEC 9797-1 padding method 2.
inline Bytes pad80(Bytes b, std::size_t block) {
    b.push_back(0x80);
    while (b.size() % block != 0) b.push_back(0x00);
    return b;
}

// Padding method 1 (nothing on a block multiple).
inline Bytes pad00(Bytes b, std::size_t block) {
    while (b.size() % block != 0) b.push_back(0x00);
    return b;
}

inline Bytes encrypt(const char *cipher, const Bytes &key, const Bytes &iv, const Bytes &data) {
    return orvalis::test::cipher(cipher, key, iv, data, true, false);
}

inline Bytes decrypt(const char *cipher, const Bytes &key, const Bytes &iv, const Bytes &data) {
    return orvalis::test::cipher(cipher, key, iv, data, false, false);
}

inline Bytes lastBlock(const Bytes &b, std::size_t block) {
    return slice(b, b.size() - block, block);
}

// The CBC chaining value over already padded data.
inline Bytes cbcMac(const char *cbcCipher, const Bytes &key, const Bytes &iv, const Bytes &padded, std::size_t block) {
    return lastBlock(encrypt(cbcCipher, key, iv, padded), block);
}

// Retail MAC (ISO/IEC 9797-1 algorithm 3) over DES with a 16-byte key; the
// data already padded.
inline Bytes retailMac(const Bytes &key, const Bytes &icv, const Bytes &padded) {
    const Bytes k1 = slice(key, 0, 8), k2 = slice(key, 8, 8);
    const Bytes h = cbcMac("DES-CBC", k1, icv.empty() ? Bytes(8, 0) : icv, padded, 8);
    return encrypt("DES-ECB", k1, {}, decrypt("DES-ECB", k2, {}, h));
}

}  // namespace smoracle
