// Received bytes through tlsUnprotect against a fresh flat session: a
// client that has sent its hello, or a server with a P-256 certificate
// (TLS 1.0 to 1.3, every suite). Hostile records must end in a result; a
// recorded alert is handed out as the bytes to send; no application data
// and no completed handshake can come out of them.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tls_flat.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tls_tables.h"

namespace {

struct Setup {
    Setup() {
        char pattern[] = "/tmp/tls_flat_fuzz.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        const std::filesystem::path dir = pattern;
        setenv("ORVALIS_REGISTRY_ROOT", pattern, 1);
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        const std::uint8_t seed[32] = {1, 2, 3};
        if (orvInitEx(&engine, createProfile(ORVPROFILE_MEMORY).release()) > 10 ||
            orvRbgInit(engine, seed, sizeof seed) > 10)
            std::abort();
        std::vector<std::uint32_t> suites;
        for (auto table : {tls13CipherSuites, tls12CipherSuites}) {
            std::size_t count = 0;
            const TlsCipherSuite *rows = table(count);
            for (std::size_t i = 0; i < count; ++i) suites.push_back(rows[i].id);
        }
        const std::uint8_t on = 1;
        for (TLSAPI::TLSConfiguration **configuration : {&client, &server}) {
            if ((configuration == &client ? tlsInitClient(configuration) : tlsInitServer(configuration)) != 0 ||
                tlsSetCipherSuites(*configuration, suites.data(), static_cast<int>(suites.size())) != 0)
                std::abort();
            for (const int option : {TLS_USE_VERSION_10, TLS_USE_VERSION_11, TLS_USE_VERSION_12, TLS_USE_VERSION_13})
                tlsSetOption(*configuration, option, &on, 1);
        }
        const std::vector<std::uint8_t> certificate = tls_test::writeSelfSignedKey(dir, "P-256");
        server->setKeyServices(std::make_shared<tls_test::UserKeyServices>(dir / "key.pem", certificate, ""));
    }

    ORVctx *engine = nullptr;
    TLSAPI::TLSConfiguration *client = nullptr;
    TLSAPI::TLSConfiguration *server = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static Setup setup;
    if (size < 1) return 0;
    // The first byte: bit 0 the side (1 server); the rest the piece size,
    // 0 for the whole input at once.
    const bool server = data[0] & 1;
    const std::size_t piece = data[0] >> 1 ? data[0] >> 1 : size;
    ++data;
    --size;
    TLSSession session = nullptr;
    if (tlsCreateSession(server ? setup.server : setup.client, setup.engine, &session) != 0) std::abort();
    tlsSetServerNameIndication(session, "localhost");
    std::uint8_t *send = nullptr, *application = nullptr;
    int sendLength = 0, applicationLength = 0, status = 0, length = 0;
    if (!server) {
        if (tlsUnprotect(session, nullptr, &length, &send, &sendLength, &application, &applicationLength, &status) !=
                0 ||
            sendLength <= 0)
            std::abort();
        tlsFreeBuffer(send, sendLength);
    }
    for (std::size_t at = 0; at < size; at += piece) {
        const std::size_t n = size - at < piece ? size - at : piece;
        length = static_cast<int>(n);
        send = application = nullptr;
        const int result =
            tlsUnprotect(session, data + at, &length, &send, &sendLength, &application, &applicationLength, &status);
        if (result == 3 && sendLength <= 0) std::abort();
        if (applicationLength != 0 || status != 0) std::abort();
        tlsFreeBuffer(send, sendLength);
        if (result >= 2) break;
    }
    tlsDestroySession(session);
    return 0;
}
