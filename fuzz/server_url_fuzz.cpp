// Server URLs from profiles (registry, option files, the profile API): the
// first byte picks the server type, the rest is the URL. A URL that is taken
// gives a known protocol, a port from 1 to 65535 and the parts of its
// protocol; every refusal is an OrvApiException with code 20.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "src/base/orvexception.h"
#include "src/config/srvdsc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) return 0;
    ServerEntry entry;
    entry.type = 1 + data[0] % 5;
    entry.url.assign(reinterpret_cast<const char *>(data + 1), size - 1);
    try {
        const SrvDsc server(entry);
        FUZZ_CHECK(server.protocol >= PROTO_DC && server.protocol <= PROTO_HTTPS);
        FUZZ_CHECK(server.port >= 1 && server.port <= 65535);
        switch (server.protocol) {
        case PROTO_HTTP:
        case PROTO_HTTP_DAT:
        case PROTO_HTTPS: FUZZ_CHECK(server.host == entry.url); break;
        case PROTO_FTP: FUZZ_CHECK(server.path.empty() || server.path[0] == '/'); break;
        case PROTO_LDAP:
            FUZZ_CHECK(server.scope >= 0 && server.scope <= 2);
            FUZZ_CHECK(server.filter.size() < size);
            break;
        default: break;
        }
    } catch (const OrvApiException &e) {
        FUZZ_CHECK(e.code == 20);
    }
    return 0;
}
