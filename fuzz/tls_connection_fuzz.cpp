// Received bytes against a fresh client that has sent its hello (TLS 1.0 to
// 1.3 offered): hostile records and messages must end in a result and, on
// failure, an alert record to send; the handshake can never complete.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "src/tls/tls_client.h"
#include "src/tls/tls_keyservices.h"
#include "tls_fuzz_support.h"

using namespace TLSAPI;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static TLSSoftwareKeyServices keys;
    if (size < 1) return 0;
    TLSClientConnection client(&keys, fuzz::allCipherSuites(),
                               {{TLS_OPTION_USE_VERSION_10, 1}, {TLS_OPTION_USE_VERSION_11, 1},
                                {TLS_OPTION_USE_VERSION_12, 1}, {TLS_OPTION_USE_VERSION_13, 1}});
    client.init();
    client.setServerName("orvalis.test");
    ByteVector out, received;
    int length = 0;
    if (client.unprotect(nullptr, length, out, received) != TLS_OK) std::abort();
    fuzz::feedReceived(client, data, size);
    return 0;
}
