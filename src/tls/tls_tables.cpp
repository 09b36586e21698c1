/*
 * Answers lookups of TLS cipher suites and hash properties from constant tables. TLS 1.3 suites
 * have a table of their own, picked by the version. An unknown suite gives null, while an unknown
 * hash or hash code throws. The suite pointers refer to static rows, so callers never free them.
 */
#include "src/tls/tls_tables.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <stdexcept>

namespace {

// The row order is what callers of tls12CipherSuites see, so moving a row changes it for them.
// Reading a row: 0xC030 has hash 4 (SHA-384), authentication 1 (RSA), cipher 9 (AES-256-GCM) and
// key exchange 2 (ECDHE).
constexpr TlsCipherSuite kTls12Suites[] = {
    {0xC02C, "TLS_ECDHE_ECDSA_WITH_AES_256_GCM_SHA384", 4, 3, 9, 2},
    {0xC024, "TLS_ECDHE_ECDSA_WITH_AES_256_CBC_SHA384", 4, 3, 7, 2},
    {0xC030, "TLS_ECDHE_RSA_WITH_AES_256_GCM_SHA384", 4, 1, 9, 2},
    {0xC028, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA384", 4, 1, 7, 2},
    {0x006B, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA256", 3, 1, 7, 1},
    {0x003D, "TLS_RSA_WITH_AES_256_CBC_SHA256", 3, 1, 7, 0},
    {0xC02B, "TLS_ECDHE_ECDSA_WITH_AES_128_GCM_SHA256", 3, 3, 8, 2},
    {0xC023, "TLS_ECDHE_ECDSA_WITH_AES_128_CBC_SHA256", 3, 3, 6, 2},
    {0xC02F, "TLS_ECDHE_RSA_WITH_AES_128_GCM_SHA256", 3, 1, 8, 2},
    {0xC027, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA256", 3, 1, 6, 2},
    {0x0067, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA256", 3, 1, 6, 1},
    {0x003C, "TLS_RSA_WITH_AES_128_CBC_SHA256", 3, 1, 6, 0},
    {0xC014, "TLS_ECDHE_RSA_WITH_AES_256_CBC_SHA", 1, 1, 7, 2},
    {0x0039, "TLS_DHE_RSA_WITH_AES_256_CBC_SHA", 1, 1, 7, 1},
    {0x0035, "TLS_RSA_WITH_AES_256_CBC_SHA", 1, 1, 7, 0},
    {0xC013, "TLS_ECDHE_RSA_WITH_AES_128_CBC_SHA", 1, 1, 6, 2},
    {0x0033, "TLS_DHE_RSA_WITH_AES_128_CBC_SHA", 1, 1, 6, 1},
    {0x002F, "TLS_RSA_WITH_AES_128_CBC_SHA", 1, 1, 6, 0},
    {0xFF33, "TLS_DHE_TIRVA3RSA_WITH_AES_128_CBC_SHA", 1, 1, 6, 1},
    {0x0016, "TLS_DHE_RSA_WITH_3DES_EDE_CBC_SHA", 1, 1, 4, 1},
    {0x000A, "TLS_RSA_WITH_3DES_EDE_CBC_SHA", 1, 1, 4, 0},
};

constexpr TlsCipherSuite kTls13Suites[] = {
    {0x1302, "TLS_AES_256_GCM_SHA384", 4, 255, 9, 2},
    {0x1301, "TLS_AES_128_GCM_SHA256", 3, 255, 8, 2},
};

const std::map<std::int32_t, std::int32_t> kDigestLengths{{1, 20}, {3, 32}, {4, 48}, {5, 64}};
// From the TLS numbering to the one used here: code 4 becomes 3, SHA-256, whose digest length
// above is 32. The codes for MD5 (1) and SHA-224 (3) have no entry and throw.
const std::map<std::uint8_t, std::int32_t> kTlsHashes{{2, 1}, {4, 3}, {5, 4}, {6, 5}};

template <class Map>
std::int32_t mustFind(const Map &map, const typename Map::key_type &key) {
    const auto it = map.find(key);
    if (it == map.end()) throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

}  // namespace

const TlsCipherSuite *findTlsCipherSuite(std::uint16_t version, std::uint16_t id) {
    const auto find = [id](const auto &table) -> const TlsCipherSuite * {
        const auto it = std::find_if(std::begin(table), std::end(table), [id](const auto &s) { return s.id == id; });
        return it == std::end(table) ? nullptr : &*it;
    };
    // Versions other than TLS_VERSION_34, even unknown ones, search the older table: 0x1301 with
    // TLS_VERSION_33 gives null.
    return version == TLS_VERSION_34 ? find(kTls13Suites) : find(kTls12Suites);
}

const TlsCipherSuite *tls12CipherSuites(std::size_t &count) {
    count = std::size(kTls12Suites);
    return kTls12Suites;
}

const TlsCipherSuite *tls13CipherSuites(std::size_t &count) {
    count = std::size(kTls13Suites);
    return kTls13Suites;
}

std::int32_t tlsDigestLength(std::int32_t hash) { return mustFind(kDigestLengths, hash); }

std::int32_t tlsHashOfSignatureHash(std::uint8_t code) { return mustFind(kTlsHashes, code); }
