#pragma once

// The suite and version settings the handshake tests start from.

#include <cstdint>
#include <map>
#include <vector>

#include "src/src/enginetables.h"
#include "src/tls/tls_connection.h"

namespace tls_test {

// Every suite of both lists, the TLS 1.3 list first.
inline std::vector<std::uint32_t> allSuites() {
    std::vector<std::uint32_t> codes;
    std::size_t count = 0;
    const TlsCipherSuite *rows = tls13CipherSuites(count);
    for (std::size_t i = 0; i < count; ++i) codes.push_back(rows[i].id);
    rows = tls12CipherSuites(count);
    for (std::size_t i = 0; i < count; ++i) codes.push_back(rows[i].id);
    return codes;
}

// Options that enable TLS 1.0 to 1.3.
inline std::map<int, int> allVersions() {
    return {{TLSAPI::TLS_OPTION_USE_VERSION_10, 1}, {TLSAPI::TLS_OPTION_USE_VERSION_11, 1},
            {TLSAPI::TLS_OPTION_USE_VERSION_12, 1}, {TLSAPI::TLS_OPTION_USE_VERSION_13, 1}};
}

}  // namespace tls_test
