// Our TLS client and server (the flat functions) against a libssl client
// and server, each pair in this process over a socket pair, with the same
// keys and suites: full handshakes per second (TLS 1.3 with a P-256 key
// share and an ECDSA P-256 or RSA-2048 certificate; TLS 1.2
// ECDHE-RSA-AES128-GCM) and bulk transfer of 16 KiB records (AES-128-GCM
// and AES-256-CBC-SHA384 under TLS 1.2). Our side's private-key operations
// are OpenSSL's (the test key services); everything else is ours.

#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "src/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tls_flat.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tls_connection.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kRecordOctets = 16 * 1024;

struct Key {
    std::filesystem::path dir;
    Bytes der;
};

// One run: the version and the one suite both sides allow.
struct Setting {
    bool tls13;
    std::uint32_t suite;
    const char *opensslSuite;  // TLS 1.3 ciphersuite or TLS 1.2 cipher list
    bool rsa;
};

constexpr Setting k13Ecdsa{true, 0x1301, "TLS_AES_128_GCM_SHA256", false};
constexpr Setting k13Rsa{true, 0x1301, "TLS_AES_128_GCM_SHA256", true};
constexpr Setting k12RsaGcm{false, 0xC02F, "ECDHE-RSA-AES128-GCM-SHA256", true};
constexpr Setting k12RsaCbc384{false, 0xC028, "ECDHE-RSA-AES256-SHA384", true};

struct World {
    World() {
        char pattern[] = "/tmp/orvalis_tls_bench.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        setenv("ORVALIS_REGISTRY_ROOT", pattern, 1);
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        const std::uint8_t seed[32] = {7, 7, 7};
        if (orvInitEx(&engine, createProfile(ORVPROFILE_MEMORY).release()) > 10 ||
            orvRbgInit(engine, seed, sizeof seed) > 10)
            std::abort();
        for (Key *key : {&rsa, &ec}) {
            key->dir = root / (key == &rsa ? "rsa" : "ec");
            std::filesystem::create_directories(key->dir);
            key->der = tls_test::writeSelfSignedKey(key->dir, key == &rsa ? "RSA-2048" : "P-256");
        }
    }
    ~World() {
        orvDeinit(engine);
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    const Key &key(const Setting &setting) const { return setting.rsa ? rsa : ec; }

    std::filesystem::path root;
    ORVctx *engine = nullptr;
    Key rsa, ec;
};

World &world() {
    static World instance;
    return instance;
}

struct SocketPair {
    SocketPair() {
        if (::socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) std::abort();
    }
    ~SocketPair() {
        ::close(fds[0]);
        ::close(fds[1]);
    }
    int fds[2];
};

void sendAll(int fd, const std::uint8_t *bytes, int length) {
    for (int done = 0; done < length;) {
        const ssize_t n = ::send(fd, bytes + done, static_cast<std::size_t>(length - done), 0);
        if (n <= 0) std::abort();
        done += static_cast<int>(n);
    }
}

// ---- ours ----

struct OurPair {
    explicit OurPair(const Setting &setting) {
        const Key &key = world().key(setting);
        const std::uint8_t on = 1;
        for (TLSAPI::TLSConfiguration **configuration : {&client, &server}) {
            if ((configuration == &client ? tlsInitClient(configuration) : tlsInitServer(configuration)) != 0 ||
                tlsSetCipherSuites(*configuration, &setting.suite, 1) != 0 ||
                tlsSetOption(*configuration, setting.tls13 ? TLS_USE_VERSION_13 : TLS_USE_VERSION_12, &on, 1) != 0)
                std::abort();
        }
        client->setKeyServices(std::make_shared<tls_test::OpensslKeyServices>("", key.dir / "cert.pem"));
        server->setKeyServices(std::make_shared<tls_test::UserKeyServices>(key.dir / "key.pem", key.der, ""));
    }
    ~OurPair() {
        tlsDeinit(client);
        tlsDeinit(server);
    }
    TLSAPI::TLSConfiguration *client = nullptr, *server = nullptr;
};

// Everything that has arrived on `fd` through `session`; what the session
// answers goes back on `fd`. Appends application data to `received`.
int step(TLSSession session, int fd, Bytes &buffer, Bytes *received, int &status) {
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) n = 0;
    int length = static_cast<int>(n);
    std::uint8_t *send = nullptr, *application = nullptr;
    int sendLength = 0, applicationLength = 0;
    const int result =
        tlsUnprotect(session, buffer.data(), &length, &send, &sendLength, &application, &applicationLength, &status);
    if (send) sendAll(fd, send, sendLength);
    if (application && received) received->insert(received->end(), application, application + applicationLength);
    tlsFreeBuffer(send, sendLength);
    tlsFreeBuffer(application, applicationLength);
    return result;
}

struct OurSessions {
    OurSessions(OurPair &pair) {
        if (tlsCreateSession(pair.client, world().engine, &client) != 0 ||
            tlsCreateSession(pair.server, world().engine, &server) != 0 ||
            tlsSetServerNameIndication(client, "localhost") != 0)
            std::abort();
    }
    ~OurSessions() {
        tlsDestroySession(client);
        tlsDestroySession(server);
    }
    bool handshake() {
        int clientStatus = 0, serverStatus = 0;
        if (step(client, sockets.fds[0], buffer, nullptr, clientStatus) != 0) return false;
        for (int round = 0; round < 50 && (clientStatus == 0 || serverStatus == 0); ++round) {
            if (step(server, sockets.fds[1], buffer, nullptr, serverStatus) > 1) return false;
            const int r = step(client, sockets.fds[0], buffer, nullptr, clientStatus);
            if (r > 1 && r != TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS) return false;
        }
        return clientStatus != 0 && serverStatus != 0;
    }

    TLSSession client = nullptr, server = nullptr;
    SocketPair sockets;
    Bytes buffer = Bytes(64 * 1024);
};

void oursHandshake(benchmark::State &state, const Setting &setting) {
    OurPair pair(setting);
    for (auto _ : state) {
        OurSessions sessions(pair);
        if (!sessions.handshake()) {
            state.SkipWithError("handshake failed");
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void oursBulk(benchmark::State &state, const Setting &setting) {
    OurPair pair(setting);
    OurSessions sessions(pair);
    if (!sessions.handshake()) {
        state.SkipWithError("handshake failed");
        return;
    }
    const Bytes record(kRecordOctets, 0x5A);
    Bytes received;
    for (auto _ : state) {
        std::uint8_t *records = nullptr;
        int length = 0;
        if (tlsProtect(sessions.client, record.data(), static_cast<int>(record.size()), &records, &length) != 0) {
            state.SkipWithError("protect failed");
            break;
        }
        sendAll(sessions.sockets.fds[0], records, length);
        tlsFreeBuffer(records, length);
        received.clear();
        int status = 0;
        while (received.size() < kRecordOctets)
            if (step(sessions.server, sessions.sockets.fds[1], sessions.buffer, &received, status) > 1) std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordOctets));
}

// ---- libssl ----

struct OpensslPair {
    explicit OpensslPair(const Setting &setting) {
        const Key &key = world().key(setting);
        client = SSL_CTX_new(TLS_client_method());
        server = SSL_CTX_new(TLS_server_method());
        const int version = setting.tls13 ? TLS1_3_VERSION : TLS1_2_VERSION;
        for (SSL_CTX *ctx : {client, server}) {
            SSL_CTX_set_min_proto_version(ctx, version);
            SSL_CTX_set_max_proto_version(ctx, version);
            SSL_CTX_set1_groups_list(ctx, "P-256");
            SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
            SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
            if (setting.tls13)
                SSL_CTX_set_ciphersuites(ctx, setting.opensslSuite);
            else
                SSL_CTX_set_cipher_list(ctx, setting.opensslSuite);
        }
        SSL_CTX_set_num_tickets(server, 0);
        if (SSL_CTX_use_certificate_file(server, (key.dir / "cert.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(server, (key.dir / "key.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_load_verify_locations(client, (key.dir / "cert.pem").c_str(), nullptr) != 1)
            std::abort();
        SSL_CTX_set_verify(client, SSL_VERIFY_PEER, nullptr);
    }
    ~OpensslPair() {
        SSL_CTX_free(client);
        SSL_CTX_free(server);
    }
    SSL_CTX *client, *server;
};

struct OpensslSessions {
    explicit OpensslSessions(OpensslPair &pair) : client(SSL_new(pair.client)), server(SSL_new(pair.server)) {
        SSL_set_fd(client, sockets.fds[0]);
        SSL_set_fd(server, sockets.fds[1]);
        SSL_set1_host(client, "localhost");
        SSL_set_tlsext_host_name(client, "localhost");
        SSL_set_connect_state(client);
        SSL_set_accept_state(server);
    }
    ~OpensslSessions() {
        SSL_free(client);
        SSL_free(server);
    }
    // Both sides in turn; a side that waits for its peer reads nothing yet.
    bool handshake() {
        bool clientDone = false, serverDone = false;
        for (int round = 0; round < 50 && !(clientDone && serverDone); ++round) {
            if (!clientDone && !advance(client, clientDone)) return false;
            if (!serverDone && !advance(server, serverDone)) return false;
        }
        return clientDone && serverDone;
    }
    static bool advance(SSL *ssl, bool &done) {
        const int r = SSL_do_handshake(ssl);
        if (r == 1) return done = true;
        const int e = SSL_get_error(ssl, r);
        return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
    }

    SocketPair sockets;
    SSL *client, *server;
};

void nonBlocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

void opensslHandshake(benchmark::State &state, const Setting &setting) {
    OpensslPair pair(setting);
    for (auto _ : state) {
        OpensslSessions sessions(pair);
        for (const int fd : sessions.sockets.fds) nonBlocking(fd);
        if (!sessions.handshake()) {
            state.SkipWithError("handshake failed");
            ERR_clear_error();
            break;
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void opensslBulk(benchmark::State &state, const Setting &setting) {
    OpensslPair pair(setting);
    OpensslSessions sessions(pair);
    for (const int fd : sessions.sockets.fds) nonBlocking(fd);
    if (!sessions.handshake()) {
        state.SkipWithError("handshake failed");
        return;
    }
    const Bytes record(kRecordOctets, 0x5A);
    Bytes received(kRecordOctets);
    for (auto _ : state) {
        if (SSL_write(sessions.client, record.data(), static_cast<int>(record.size())) !=
            static_cast<int>(record.size()))
            std::abort();
        std::size_t got = 0;
        while (got < kRecordOctets) {
            const int n = SSL_read(sessions.server, received.data() + got, static_cast<int>(kRecordOctets - got));
            if (n > 0) got += static_cast<std::size_t>(n);
            else if (SSL_get_error(sessions.server, n) != SSL_ERROR_WANT_READ) std::abort();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordOctets));
}

}  // namespace

BENCHMARK_CAPTURE(oursHandshake, tls13_ecdsa, k13Ecdsa)->Name("Ours/TLS1.3-P256-ECDSA-P256/handshake");
BENCHMARK_CAPTURE(opensslHandshake, tls13_ecdsa, k13Ecdsa)->Name("OpenSSL/TLS1.3-P256-ECDSA-P256/handshake");
BENCHMARK_CAPTURE(oursHandshake, tls13_rsa, k13Rsa)->Name("Ours/TLS1.3-P256-RSA2048/handshake");
BENCHMARK_CAPTURE(opensslHandshake, tls13_rsa, k13Rsa)->Name("OpenSSL/TLS1.3-P256-RSA2048/handshake");
BENCHMARK_CAPTURE(oursHandshake, tls12_gcm, k12RsaGcm)->Name("Ours/TLS1.2-ECDHE-RSA-AES128-GCM/handshake");
BENCHMARK_CAPTURE(opensslHandshake, tls12_gcm, k12RsaGcm)->Name("OpenSSL/TLS1.2-ECDHE-RSA-AES128-GCM/handshake");
BENCHMARK_CAPTURE(oursBulk, gcm, k12RsaGcm)->Name("Ours/TLS1.2-AES128-GCM/16KiB-records");
BENCHMARK_CAPTURE(opensslBulk, gcm, k12RsaGcm)->Name("OpenSSL/TLS1.2-AES128-GCM/16KiB-records");
BENCHMARK_CAPTURE(oursBulk, cbc384, k12RsaCbc384)->Name("Ours/TLS1.2-AES256-CBC-SHA384/16KiB-records");
BENCHMARK_CAPTURE(opensslBulk, cbc384, k12RsaCbc384)->Name("OpenSSL/TLS1.2-AES256-CBC-SHA384/16KiB-records");
