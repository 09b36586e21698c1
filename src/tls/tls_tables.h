#pragma once

// The TLS library's fixed tables, built before main and only read
// afterwards: the cipher suites, protocol versions and hash maps.

#include <cstddef>
#include <cstdint>

// TLS protocol versions in host byte order (major 3 in the high byte).
inline constexpr std::uint16_t TLS_VERSION_31 = 0x0301;
inline constexpr std::uint16_t TLS_VERSION_32 = 0x0302;
inline constexpr std::uint16_t TLS_VERSION_33 = 0x0303;
inline constexpr std::uint16_t TLS_VERSION_34 = 0x0304;

// Hash identifiers: 1 SHA-1, 3 SHA-256, 4 SHA-384, 5 SHA-512.
struct TlsCipherSuite {
    std::uint16_t id;
    const char *name;
    std::int32_t hash;
    std::uint8_t authentication;  // 1 RSA, 3 ECDSA, 255 any (TLS 1.3)
    std::uint8_t bulkCipher;      // 4 3DES-EDE-CBC, 6/7 AES-128/256-CBC, 8/9 AES-128/256-GCM
    std::uint8_t keyExchange;     // 0 RSA, 1 DHE, 2 ECDHE
};

// The suite of `id` in the TLS 1.3 table when `version` is TLS_VERSION_34,
// else in the TLS 1.0-1.2 table; null when the table has none.
const TlsCipherSuite *findTlsCipherSuite(std::uint16_t version, std::uint16_t id);
// The tables in the order they were built; `count` receives the row count.
const TlsCipherSuite *tls12CipherSuites(std::size_t &count);
const TlsCipherSuite *tls13CipherSuites(std::size_t &count);

// Digest length of a hash identifier, and the hash identifier of the TLS
// HashAlgorithm code of a signature-and-hash pair. An absent key throws
// std::out_of_range "invalid map<K, T> key".
std::int32_t tlsDigestLength(std::int32_t hash);
std::int32_t tlsHashOfSignatureHash(std::uint8_t code);
