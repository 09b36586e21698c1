// Our TLS client and server (the flat functions) against a libssl client
// and server, each pair in this process over a socket pair, with the same
// keys and suites: full handshakes per second (TLS 1.3 with a P-256 key
// share and an ECDSA P-256 or RSA-2048 certificate; TLS 1.2
// ECDHE-RSA-AES128-GCM) and bulk transfer of 16 KiB records (AES-128-GCM
// and AES-256-GCM under TLS 1.3, AES-128-GCM and AES-256-CBC-SHA384 under
// TLS 1.2). In the rows named "peer-keys" our
// server's private-key operations are OpenSSL's (the test key services), in
// the rows named "our-keys" the engine's key manager signs over a PKCS#12
// key file of the same key; everything else is ours. Our client checks the
// server's certificate with X509_verify_cert, as libssl's client does.

#include <benchmark/benchmark.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/ssl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/signing_bench.h"
#include "src/base/api/orvapi.h"
#include "src/validation/certmgr.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tls_engineservices.h"
#include "src/engine/tls_flat.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tls_connection.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
// 16384 octets is the most plaintext one TLS record may carry, so each bulk write fills exactly
// one record.
constexpr std::size_t kRecordOctets = 16 * 1024;

// The folder with the PEM and PKCS#12 files of one server key, and the certificate's DER, which
// UserKeyServices takes beside the key's path.
struct Key {
    std::filesystem::path dir;
    Bytes der;
};

// In `dir`: a new key ("RSA-2048" or "P-256") as key.pem, its certificate
// for CN=localhost as cert.pem under a P-256 CA of its own (ca.pem), and
// both as the PKCS#12 file key.p12 under signbench::kPin. Returns the
// certificate's DER.
Bytes writeServerKey(const std::filesystem::path &dir, bool rsa) {
    // The CA key is P-256 for an RSA server key too; `rsa` changes only the server's own key.
    EVP_PKEY *caKey = EVP_EC_gen("P-256");
    EVP_PKEY *key = rsa ? EVP_RSA_gen(2048) : EVP_EC_gen("P-256");
    if (!caKey || !key) std::abort();
    X509 *ca = benchpki::makeCertificate(caKey, caKey, nullptr, "Bench TLS CA", 1);
    X509 *cert = benchpki::makeCertificate(key, caKey, ca, "localhost", 2);
    // Closes the file before it looks at the outcome, and aborts unless the OpenSSL writer
    // returned 1, so a row never starts with a missing PEM file.
    const auto pem = [](const std::filesystem::path &path, auto &&write) {
        FILE *out = std::fopen(path.c_str(), "w");
        const bool written = out && write(out) == 1;
        if (out) std::fclose(out);
        if (!written) std::abort();
    };
    pem(dir / "key.pem", [&](FILE *out) { return PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr); });
    pem(dir / "cert.pem", [&](FILE *out) { return PEM_write_X509(out, cert); });
    pem(dir / "ca.pem", [&](FILE *out) { return PEM_write_X509(out, ca); });
    // No chain goes in, so the file holds the key and its certificate but not the CA. The zeros
    // leave algorithms and iteration counts to OpenSSL's defaults.
    PKCS12 *p12 = PKCS12_create(signbench::kPin, "server", key, cert, nullptr, 0, 0, 0, 0, 0);
    unsigned char *der = nullptr;
    // If PKCS12_create failed, the length stays 0 and `der` null; the write below then puts out
    // nothing and the check at the end aborts.
    const int length = p12 ? i2d_PKCS12(p12, &der) : 0;
    std::ofstream(dir / "key.p12", std::ios::binary).write(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    PKCS12_free(p12);
    // i2d_X509 allocates a buffer only when it is given a null pointer. Without this reset it
    // would write through the pointer just freed.
    der = nullptr;
    const int certLength = i2d_X509(cert, &der);
    // A failed encoding gives an empty vector, which the last check catches.
    Bytes certificate(der, der + (certLength > 0 ? certLength : 0));
    OPENSSL_free(der);
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(key);
    EVP_PKEY_free(caKey);
    if (length <= 0 || certificate.empty()) std::abort();
    return certificate;
}

// An engine context authenticated over `dir`/key.p12 whose key manager
// signs for the server; its own path is the certificate alone, as the
// test key services give it.
struct KeyFileSigner {
    // The folder's name goes into the database name, giving "tls-rsa" and "tls-ec", so the two
    // signers do not use one name for their in-memory databases.
    explicit KeyFileSigner(const std::filesystem::path &dir)
        : signer(dir / "key.p12", ("tls-" + dir.filename().string()).c_str()) {
        // The first three octets are 9 and the other 29 are zero, the same in every run. Results
        // up to 10 from orvRbgInit count as success, while orvSetOption has to return exactly 0.
        const std::uint8_t seed[32] = {9, 9, 9};
        if (orvRbgInit(signer.ctx, seed, sizeof seed) > 10 || orvSetOption(signer.ctx, ORVOPT_NO_PATH_BUILDING, 1) != 0)
            std::abort();
    }
    // Each call wraps the same engine context in a new services object. The context still belongs
    // to `signer`, so this struct has to live as long as the services are in use; World keeps it
    // until the process exits.
    std::shared_ptr<TLSAPI::TLSKeyServices> services() {
        return std::make_shared<TLSAPI::TLSEngineServices>(signer.ctx, std::make_shared<TLSAPI::TLSSoftwareKeyServices>(),
                                                           true);
    }
    signbench::Signer signer;
};

// One run: the version and the one suite both sides allow.
struct Setting {
    // Picks one version option for our configurations and both the minimum and the maximum version
    // for libssl, so neither side can settle on another version.
    bool tls13;
    // The suite's registered TLS number. It has to name the same suite as `opensslSuite`, or the
    // two rows would measure different ciphers: 0xC02F goes with ECDHE-RSA-AES128-GCM-SHA256.
    std::uint32_t suite;
    const char *opensslSuite;  // TLS 1.3 ciphersuite or TLS 1.2 cipher list
    // Chooses the server key. The TLS 1.2 suites here are ECDHE-RSA and need the RSA certificate;
    // a TLS 1.3 suite does not fix the certificate's type.
    bool rsa;
    bool ourKeys = false;  // the engine's key manager signs for our server
};

constexpr Setting k13Ecdsa{true, 0x1301, "TLS_AES_128_GCM_SHA256", false};
constexpr Setting k13Rsa{true, 0x1301, "TLS_AES_128_GCM_SHA256", true};
constexpr Setting k13Aes256{true, 0x1302, "TLS_AES_256_GCM_SHA384", false};
constexpr Setting k12RsaGcm{false, 0xC02F, "ECDHE-RSA-AES128-GCM-SHA256", true};
constexpr Setting k12RsaCbc384{false, 0xC028, "ECDHE-RSA-AES256-SHA384", true};
// These three differ from their namesakes only in `ourKeys`. OpensslPair does not read that flag,
// so the OpenSSL rows run with them do the same work as under the peer-keys settings.
constexpr Setting k13EcdsaOurs{true, 0x1301, "TLS_AES_128_GCM_SHA256", false, true};
constexpr Setting k13RsaOurs{true, 0x1301, "TLS_AES_128_GCM_SHA256", true, true};
constexpr Setting k12RsaGcmOurs{false, 0xC02F, "ECDHE-RSA-AES128-GCM-SHA256", true, true};

// What all rows share: the folder, the engine context for our sessions and the two server keys.
// Key generation and file writing happen once here and in no timed loop.
struct World {
    World() {
        // A writable array, because mkdtemp replaces the X's in place.
        char pattern[] = "/tmp/orvalis_tls_bench.XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        root = pattern;
        // Set before the first engine call and replacing inherited values, so that the engine
        // works in this folder.
        setenv("ORVALIS_REGISTRY_ROOT", pattern, 1);
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        const std::uint8_t seed[32] = {7, 7, 7};
        // The engine takes over the released profile. As in KeyFileSigner, results up to 10 are
        // accepted.
        if (orvInitEx(&engine, createProfile(ORVPROFILE_MEMORY).release()) > 10 ||
            orvRbgInit(engine, seed, sizeof seed) > 10)
            std::abort();
        // The address of the member decides the kind: `rsa` gets an RSA-2048 key in root/rsa, `ec`
        // a P-256 key in root/ec.
        for (Key *key : {&rsa, &ec}) {
            key->dir = root / (key == &rsa ? "rsa" : "ec");
            std::filesystem::create_directories(key->dir);
            key->der = writeServerKey(key->dir, key == &rsa);
        }
    }
    ~World() {
        orvDeinit(engine);
        // The overload with an error code reports a failed removal without throwing, which a
        // destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    const Key &key(const Setting &setting) const { return setting.rsa ? rsa : ec; }
    // Made on first use: only the rows with our keys read the key files.
    KeyFileSigner &signer(const Setting &setting) {
        // A reference to the member itself, so the signer made below stays there and later rows
        // with the same key reuse it.
        std::unique_ptr<KeyFileSigner> &made = setting.rsa ? rsaSigner : ecSigner;
        if (!made) made = std::make_unique<KeyFileSigner>(key(setting).dir);
        return *made;
    }

    std::filesystem::path root;
    ORVctx *engine = nullptr;
    Key rsa, ec;
    std::unique_ptr<KeyFileSigner> rsaSigner, ecSigner;
};

// Built on the first call, which comes from the constructor of OurPair or OpensslPair. Listing the
// benchmarks therefore makes no keys, and the set-up falls before the timed loop.
World &world() {
    static World instance;
    return instance;
}

// A connected pair of local stream sockets, closed together. By convention here fds[0] is the
// client's end and fds[1] the server's.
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

// Repeats because send may take only part of the data. Both ends run in one thread, so whatever is
// sent before the peer's turn has to fit in the socket's buffer; otherwise a blocking send would
// wait for a reader that cannot run.
void sendAll(int fd, const std::uint8_t *bytes, int length) {
    for (int done = 0; done < length;) {
        const ssize_t n = ::send(fd, bytes + done, static_cast<std::size_t>(length - done), 0);
        if (n <= 0) std::abort();
        done += static_cast<int>(n);
    }
}

// ---- ours ----

struct OurPair {
    // Sets up both configurations before any session exists: the init call fills the pointer, and
    // the suite, the version and the key services then go into the object it points to.
    explicit OurPair(const Setting &setting) {
        const Key &key = world().key(setting);
        const std::uint8_t on = 1;
        for (TLSAPI::TLSConfiguration **configuration : {&client, &server}) {
            if ((configuration == &client ? tlsInitClient(configuration) : tlsInitServer(configuration)) != 0 ||
                tlsSetCipherSuites(*configuration, &setting.suite, 1) != 0 ||
                tlsSetOption(*configuration, setting.tls13 ? TLS_USE_VERSION_13 : TLS_USE_VERSION_12, &on, 1) != 0)
                std::abort();
        }
        // The client gets the CA file against which it checks the server's certificate.
        client->setKeyServices(std::make_shared<tls_test::OpensslKeyServices>("", key.dir / "ca.pem"));
        // Only this choice separates the two kinds of rows: the key manager signs over key.p12, or
        // the test services sign with key.pem.
        server->setKeyServices(setting.ourKeys
                                   ? world().signer(setting).services()
                                   : std::make_shared<tls_test::UserKeyServices>(key.dir / "key.pem", key.der, ""));
    }
    ~OurPair() {
        tlsDeinit(client);
        tlsDeinit(server);
    }
    TLSAPI::TLSConfiguration *client = nullptr, *server = nullptr;
};

// Everything that has arrived on `fd` through `session`; what the session
// answers goes back on `fd`. Adds the octets of application data handed out
// (in the buffer the library returns, as SSL_read fills the caller's) to `received`.
int step(TLSSession session, int fd, Bytes &buffer, std::size_t *received, int &status) {
    // With nothing waiting, recv returns -1 at once and the length becomes 0. The session is still
    // called, which is how a client that has received nothing gets to send its first message.
    ssize_t n = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
    if (n < 0) n = 0;
    int length = static_cast<int>(n);
    std::uint8_t *send = nullptr, *application = nullptr;
    int sendLength = 0, applicationLength = 0;
    const int result =
        tlsUnprotect(session, buffer.data(), &length, &send, &sendLength, &application, &applicationLength, &status);
    // The answer goes out before its buffer is released, and also when the result is an error,
    // since the result is left for the caller to judge.
    if (send) sendAll(fd, send, sendLength);
    if (application && received) *received += static_cast<std::size_t>(applicationLength);
    // The library allocated both buffers, so they go back through its own function.
    tlsFreeBuffer(send, sendLength);
    tlsFreeBuffer(application, applicationLength);
    return result;
}

struct OurSessions {
    // Both sessions use World's engine context. The server name is the one the certificate was
    // made for.
    OurSessions(OurPair &pair) {
        if (tlsCreateSession(pair.client, world().engine, &client) != 0 ||
            tlsCreateSession(pair.server, world().engine, &server) != 0 ||
            tlsSetServerNameIndication(client, "localhost") != 0)
            std::abort();
    }
    // The sessions go first; the sockets, being a member, close after this body.
    ~OurSessions() {
        tlsDestroySession(client);
        tlsDestroySession(server);
    }
    // Drives both sides by turns in one thread. The opening client step has no input and only
    // sends; each round then lets the server read before the client.
    bool handshake() {
        int clientStatus = 0, serverStatus = 0;
        if (step(client, sockets.fds[0], buffer, nullptr, clientStatus) != 0) return false;
        // A status of 0 means that side is not finished. The limit of 50 rounds turns a stalled
        // exchange into a failure instead of an endless loop.
        for (int round = 0; round < 50 && (clientStatus == 0 || serverStatus == 0); ++round) {
            if (step(server, sockets.fds[1], buffer, nullptr, serverStatus) > 1) return false;
            const int r = step(client, sockets.fds[0], buffer, nullptr, clientStatus);
            // Results 0 and 1 let the exchange go on, as for the server. The client may also
            // report new resumption parameters, a code above 1 that is no failure here.
            if (r > 1 && r != TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS) return false;
        }
        return clientStatus != 0 && serverStatus != 0;
    }

    TLSSession client = nullptr, server = nullptr;
    SocketPair sockets;
    // Room for a full 16 KiB record with its header and expansion. The parentheses give a size;
    // braces would be read as a list of octets.
    Bytes buffer = Bytes(64 * 1024);
};

// The configurations are made once, outside the timing. Each iteration pays for a new socket pair,
// two new sessions, the handshake and their release, the same span that opensslHandshake times.
void oursHandshake(benchmark::State &state, const Setting &setting) {
    OurPair pair(setting);
    for (auto _ : state) {
        OurSessions sessions(pair);
        if (!sessions.handshake()) {
            state.SkipWithError("handshake failed");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
    }
    // One item is one handshake, so the reported item rate is handshakes per second.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

// Times one record at a time over a single connection: the client protects it, the socket carries
// it and the server opens it. The handshake comes before the loop and is not counted.
void oursBulk(benchmark::State &state, const Setting &setting) {
    OurPair pair(setting);
    OurSessions sessions(pair);
    if (!sessions.handshake()) {
        state.SkipWithError("handshake failed");
        return;
    }
    const Bytes record(kRecordOctets, 0x5A);
    std::size_t received = 0;
    for (auto _ : state) {
        std::uint8_t *records = nullptr;
        int length = 0;
        if (tlsProtect(sessions.client, record.data(), static_cast<int>(record.size()), &records, &length) != 0) {
            state.SkipWithError("protect failed");
            break;
        }
        sendAll(sessions.sockets.fds[0], records, length);
        // The socket holds its own copy by now, so the buffer can go before the server reads.
        tlsFreeBuffer(records, length);
        // Counted afresh for each record, or the loop below would end at once from the second
        // iteration on.
        received = 0;
        int status = 0;
        // One recv may bring only part of a record. `received` then stays at 0 and the next step
        // reads on, until all 16384 octets of plaintext are out.
        while (received < kRecordOctets)
            if (step(sessions.server, sessions.sockets.fds[1], sessions.buffer, &received, status) > 1) std::abort();
    }
    // Counts the plaintext once, though each octet was both encrypted and decrypted.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordOctets));
}

// ---- libssl ----

struct OpensslPair {
    explicit OpensslPair(const Setting &setting) {
        const Key &key = world().key(setting);
        client = SSL_CTX_new(TLS_client_method());
        server = SSL_CTX_new(TLS_server_method());
        // Used as minimum and maximum alike, which leaves one version to negotiate.
        const int version = setting.tls13 ? TLS1_3_VERSION : TLS1_2_VERSION;
        for (SSL_CTX *ctx : {client, server}) {
            SSL_CTX_set_min_proto_version(ctx, version);
            SSL_CTX_set_max_proto_version(ctx, version);
            // With one group on both sides, the client's first key share already suits the server,
            // and no extra round trip for another group arises.
            SSL_CTX_set1_groups_list(ctx, "P-256");
            // Without cache and tickets no session can be resumed, so each iteration runs a full
            // handshake.
            SSL_CTX_set_session_cache_mode(ctx, SSL_SESS_CACHE_OFF);
            SSL_CTX_set_options(ctx, SSL_OP_NO_TICKET);
            // OpenSSL keeps TLS 1.3 suites apart from the older cipher list, so each name has to
            // go to its own function.
            if (setting.tls13)
                SSL_CTX_set_ciphersuites(ctx, setting.opensslSuite);
            else
                SSL_CTX_set_cipher_list(ctx, setting.opensslSuite);
        }
        // SSL_OP_NO_TICKET alone still lets a TLS 1.3 server send tickets backed by its own state;
        // a count of 0 stops those too.
        SSL_CTX_set_num_tickets(server, 0);
        if (SSL_CTX_use_certificate_file(server, (key.dir / "cert.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_use_PrivateKey_file(server, (key.dir / "key.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_load_verify_locations(client, (key.dir / "ca.pem").c_str(), nullptr) != 1)
            std::abort();
        // Makes a failed certificate check end the handshake, so the client's verification is part
        // of the measured work.
        SSL_CTX_set_verify(client, SSL_VERIFY_PEER, nullptr);
    }
    ~OpensslPair() {
        SSL_CTX_free(client);
        SSL_CTX_free(server);
    }
    SSL_CTX *client, *server;
};

struct OpensslSessions {
    // `sockets` is declared ahead of the two SSL pointers and so is already open when the body
    // attaches its descriptors.
    explicit OpensslSessions(OpensslPair &pair) : client(SSL_new(pair.client)), server(SSL_new(pair.server)) {
        // SSL_set_fd does not hand over ownership: SSL_free leaves the descriptors open and
        // SocketPair closes them.
        SSL_set_fd(client, sockets.fds[0]);
        SSL_set_fd(server, sockets.fds[1]);
        // This name is checked against the certificate; the next call sends it to the server in
        // the handshake.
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
        // A finished side is not called again. As in OurSessions, 50 rounds are the limit, and the
        // client begins.
        bool clientDone = false, serverDone = false;
        for (int round = 0; round < 50 && !(clientDone && serverDone); ++round) {
            if (!clientDone && !advance(client, clientDone)) return false;
            if (!serverDone && !advance(server, serverDone)) return false;
        }
        return clientDone && serverDone;
    }
    // Returns false only for a real error. Waiting for the peer returns true with `done`
    // unchanged, so the caller tries again next round; completion sets `done` and returns true.
    static bool advance(SSL *ssl, bool &done) {
        const int r = SSL_do_handshake(ssl);
        if (r == 1) return done = true;
        const int e = SSL_get_error(ssl, r);
        return e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE;
    }

    SocketPair sockets;
    SSL *client, *server;
};

// Both sides share one thread, so a blocking SSL_do_handshake would wait for a peer that never
// gets its turn. The other flags of the descriptor are kept.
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
            // SSL_get_error also looks at the thread's error queue, so entries left behind could
            // spoil the result of a later row.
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
        // Without partial writes enabled, SSL_write reports the whole length or a failure, so
        // anything but 16384 aborts.
        if (SSL_write(sessions.client, record.data(), static_cast<int>(record.size())) !=
            static_cast<int>(record.size()))
            std::abort();
        std::size_t got = 0;
        while (got < kRecordOctets) {
            // Reads behind what has already arrived and asks only for the rest, so the total
            // cannot pass 16384. SSL_ERROR_WANT_READ just means trying again.
            const int n = SSL_read(sessions.server, received.data() + got, static_cast<int>(kRecordOctets - got));
            if (n > 0) got += static_cast<std::size_t>(n);
            else if (SSL_get_error(sessions.server, n) != SSL_ERROR_WANT_READ) std::abort();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kRecordOctets));
}

}  // namespace

// Each pair of rows passes the same setting to both implementations, which makes them comparable.
// Name replaces the name built from the function and the capture tag.
BENCHMARK_CAPTURE(oursHandshake, tls13_ecdsa, k13Ecdsa)->Name("Ours/TLS1.3-P256-ECDSA-P256/handshake-peer-keys");
BENCHMARK_CAPTURE(opensslHandshake, tls13_ecdsa, k13Ecdsa)->Name("OpenSSL/TLS1.3-P256-ECDSA-P256/handshake-peer-keys");
BENCHMARK_CAPTURE(oursHandshake, tls13_ecdsa_ours, k13EcdsaOurs)->Name("Ours/TLS1.3-P256-ECDSA-P256/handshake-our-keys");
BENCHMARK_CAPTURE(opensslHandshake, tls13_ecdsa_ours, k13EcdsaOurs)->Name("OpenSSL/TLS1.3-P256-ECDSA-P256/handshake-our-keys");
BENCHMARK_CAPTURE(oursHandshake, tls13_rsa, k13Rsa)->Name("Ours/TLS1.3-P256-RSA2048/handshake-peer-keys");
BENCHMARK_CAPTURE(opensslHandshake, tls13_rsa, k13Rsa)->Name("OpenSSL/TLS1.3-P256-RSA2048/handshake-peer-keys");
BENCHMARK_CAPTURE(oursHandshake, tls13_rsa_ours, k13RsaOurs)->Name("Ours/TLS1.3-P256-RSA2048/handshake-our-keys");
BENCHMARK_CAPTURE(opensslHandshake, tls13_rsa_ours, k13RsaOurs)->Name("OpenSSL/TLS1.3-P256-RSA2048/handshake-our-keys");
BENCHMARK_CAPTURE(oursHandshake, tls12_gcm, k12RsaGcm)->Name("Ours/TLS1.2-ECDHE-RSA-AES128-GCM/handshake-peer-keys");
BENCHMARK_CAPTURE(opensslHandshake, tls12_gcm, k12RsaGcm)->Name("OpenSSL/TLS1.2-ECDHE-RSA-AES128-GCM/handshake-peer-keys");
BENCHMARK_CAPTURE(oursHandshake, tls12_gcm_ours, k12RsaGcmOurs)->Name("Ours/TLS1.2-ECDHE-RSA-AES128-GCM/handshake-our-keys");
BENCHMARK_CAPTURE(opensslHandshake, tls12_gcm_ours, k12RsaGcmOurs)->Name("OpenSSL/TLS1.2-ECDHE-RSA-AES128-GCM/handshake-our-keys");
// The certificate's type matters only in the handshake before the loop, so the bulk rows need just
// one key type for each suite.
BENCHMARK_CAPTURE(oursBulk, tls13_gcm, k13Ecdsa)->Name("Ours/TLS1.3-AES128-GCM/16KiB-records");
BENCHMARK_CAPTURE(opensslBulk, tls13_gcm, k13Ecdsa)->Name("OpenSSL/TLS1.3-AES128-GCM/16KiB-records");
BENCHMARK_CAPTURE(oursBulk, tls13_gcm256, k13Aes256)->Name("Ours/TLS1.3-AES256-GCM/16KiB-records");
BENCHMARK_CAPTURE(opensslBulk, tls13_gcm256, k13Aes256)->Name("OpenSSL/TLS1.3-AES256-GCM/16KiB-records");
BENCHMARK_CAPTURE(oursBulk, gcm, k12RsaGcm)->Name("Ours/TLS1.2-AES128-GCM/16KiB-records");
BENCHMARK_CAPTURE(opensslBulk, gcm, k12RsaGcm)->Name("OpenSSL/TLS1.2-AES128-GCM/16KiB-records");
BENCHMARK_CAPTURE(oursBulk, cbc384, k12RsaCbc384)->Name("Ours/TLS1.2-AES256-CBC-SHA384/16KiB-records");
BENCHMARK_CAPTURE(opensslBulk, cbc384, k12RsaCbc384)->Name("OpenSSL/TLS1.2-AES256-CBC-SHA384/16KiB-records");
