// URLs and URIs from outside (CRL and OCSP addresses in certificates, server
// settings), split by the HTTP client and by the engine's URI splitter. A
// URL that is taken has a port from 1 to 65535 and a path from "/".

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "src/config/miscutils.h"
#include "src/quenzellibs/http_client.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    QUENZELLIBS::Http_Client client;
    if (client.parseUrl(text)) {
        FUZZ_CHECK(client.port >= 1 && client.port <= 65535);
        FUZZ_CHECK(!client.path.empty() && client.path[0] == '/');
        FUZZ_CHECK(client.host.size() <= size);
    }

    std::string scheme, host, path, user, password;
    bool hasPort = false, hasUser = false;
    std::int32_t port = 0;
    if (analyseURI(text, scheme, host, hasPort, port, path, hasUser, user, password, nullptr)) {
        FUZZ_CHECK(!hasPort || (port >= 1 && port <= 65535));
        FUZZ_CHECK(hasPort || port == 0);
        FUZZ_CHECK(scheme.size() + host.size() + path.size() + user.size() + password.size() < size);
    }
    return 0;
}
