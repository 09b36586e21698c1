// Received bytes against a fresh client that has sent its hello (TLS 1.0 to
// 1.3 offered): hostile records and messages must end in a result and, on
// failure, an alert record to send; the handshake can never complete.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/src/enginetables.h"
#include "src/tls/tls_client.h"
#include "src/tls/tls_keyservices.h"

using namespace TLSAPI;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static TLSSoftwareKeyServices keys;
    if (size < 1) return 0;
    // The first byte: pieces of 1 to 255 bytes, 0 for the whole input at once.
    const std::size_t piece = data[0] ? data[0] : size;
    ++data;
    --size;
    std::vector<std::uint32_t> suites;
    std::size_t count = 0;
    for (auto table : {tls13CipherSuites, tls12CipherSuites}) {
        const TlsCipherSuite *rows = table(count);
        for (std::size_t i = 0; i < count; ++i) suites.push_back(rows[i].id);
    }
    TLSClientConnection client(&keys, suites,
                               {{TLS_OPTION_USE_VERSION_10, 1}, {TLS_OPTION_USE_VERSION_11, 1},
                                {TLS_OPTION_USE_VERSION_12, 1}, {TLS_OPTION_USE_VERSION_13, 1}});
    client.init();
    client.setServerName("orvalis.test");
    ByteVector out, received;
    int length = 0;
    if (client.unprotect(nullptr, length, out, received) != TLS_OK) std::abort();
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        out.clear();
        length = static_cast<int>(n);
        const int result = client.unprotect(data + at, length, out, received);
        if (result == TLS_ALERT_RECORDED && out.empty()) std::abort();
        if (!received.empty() || client.getHandshakeStatus() != 0) std::abort();
        if (result >= TLS_BAD_STATE) return 0;
    }
    return 0;
}
