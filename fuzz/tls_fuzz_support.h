#pragma once

// Shared by the TLS fuzz targets: the engine's cipher suites and the feeding
// of received octets to a fresh connection.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "src/tls/tls_tables.h"
#include "src/tls/tls_connection.h"

namespace fuzz {

// The ids of every cipher suite the engine has, the TLS 1.3 ones first.
inline std::vector<std::uint32_t> allCipherSuites() {
    std::vector<std::uint32_t> suites;
    for (auto table : {tls13CipherSuites, tls12CipherSuites}) {
        std::size_t count = 0;
        const TlsCipherSuite *rows = table(count);
        for (std::size_t i = 0; i < count; ++i) suites.push_back(rows[i].id);
    }
    return suites;
}

// Feeds the input after its first octet to `connection` as received octets,
// in pieces of the size the first octet gives (1 to 255; 0: all at once). A
// failure must leave an alert record to send; nothing may be delivered and
// the handshake may never complete. Stops at the first fatal result.
template <class Connection>
void feedReceived(Connection &connection, const std::uint8_t *data, std::size_t size) {
    if (size < 1) return;
    const std::size_t piece = data[0] ? data[0] : size;
    ++data;
    --size;
    TLSAPI::ByteVector out, received;
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        out.clear();
        int length = static_cast<int>(n);
        const int result = connection.unprotect(data + at, length, out, received);
        if (result == TLSAPI::TLS_ALERT_RECORDED && out.empty()) std::abort();
        if (!received.empty() || connection.getHandshakeStatus() != 0) std::abort();
        if (result >= TLSAPI::TLS_BAD_STATE) return;
    }
}

}  // namespace fuzz
