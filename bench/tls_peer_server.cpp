// Our TLS server as a program for `openssl s_time`: accepts connections on
// 127.0.0.1:<port> one after the other through the TLS socket, answers any
// request with a short page and closes; runs until it is stopped.
//   tls_peer_server <key.pem> <cert.pem> <port>

#include <netinet/in.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "src/base/api/orvapi.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tls_socket.h"
#include "src/tls/tests/tls_test_keys.h"

namespace {

// Returns an empty vector when the file cannot be opened, parsed or encoded, and main tests for
// that. Only the first certificate in the file is read.
std::vector<std::uint8_t> certificateDer(const char *pemPath) {
    FILE *file = std::fopen(pemPath, "r");
    X509 *cert = file ? PEM_read_X509(file, nullptr, nullptr, nullptr) : nullptr;
    if (file) std::fclose(file);
    unsigned char *der = nullptr;
    const int length = cert ? i2d_X509(cert, &der) : 0;
    std::vector<std::uint8_t> bytes(der, der + (length > 0 ? length : 0));
    OPENSSL_free(der);
    X509_free(cert);
    return bytes;
}

// Returns the listening socket, or -1 when any of socket, bind or listen fails.
int listenOn(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Set before bind, so that a restarted server can take the port while old connections still
    // linger in TIME_WAIT.
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    // The descriptor is tested first, so bind and listen are not reached without a socket.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0)
        return -1;
    return fd;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <key.pem> <cert.pem> <port>\n", argv[0]);
        return 2;
    }
    char registry[] = "/tmp/orvalis_tls_peer_server.XXXXXX";
    if (!mkdtemp(registry)) return 1;
    // Both variables have to be in place before orvInitEx below.
    setenv("ORVALIS_REGISTRY_ROOT", registry, 1);
    setenv("XDG_RUNTIME_DIR", registry, 1);
    ORVctx *engine = nullptr;
    std::uint8_t seed[32];
    FILE *random = std::fopen("/dev/urandom", "rb");
    // A short read ends the program, so the generator is never seeded with a partly filled array.
    if (!random || std::fread(seed, 1, sizeof seed, random) != sizeof seed) return 1;
    std::fclose(random);
    if (orvInitEx(&engine, createProfile(ORVPROFILE_MEMORY).release()) > 10 ||
        orvRbgInit(engine, seed, sizeof seed) > 10)
        return 1;
    const std::vector<std::uint8_t> der = certificateDer(argv[2]);
    const int listener = listenOn(std::atoi(argv[3]));
    // Covers both calls above: an unreadable certificate or a port that cannot be bound ends the
    // program before it accepts anyone.
    if (der.empty() || listener < 0) return 1;

    QUENZELLIBS::Tls_Socket_Factory factory(engine, QUENZELLIBS::TLS_SIDE_SERVER, nullptr, 0, false);
    factory.setVersions(false, false, true, true);
    // The private key is passed as a path and the certificate as DER, both for the server side
    // only.
    factory.configuration()->setKeyServices(std::make_shared<tls_test::UserKeyServices>(argv[1], der, ""));
    // There is no Content-Length; under HTTP/1.0 the closing of the connection marks the end of
    // the page.
    const std::string page = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\n\r\norvalis\n";
    for (;;) {
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        try {
            // Owned by this block, so the connection is released before the next accept, also when
            // an exception is thrown.
            std::unique_ptr<QUENZELLIBS::Abs_Socket> socket(factory.fromHandle(fd));
            // Clients are served one at a time, so a silent one would otherwise hold up all that
            // follow.
            socket->ioTimeout = 5000;
            char request[4096];
            // The request is not parsed: the first data received brings the page, and a result of
            // 0 or less brings no answer.
            if (socket->recv(request, sizeof request) > 0) socket->send(page.data(), static_cast<int>(page.size()));
        } catch (const std::exception &) {
            // A client that leaves after the handshake (s_time without a page) ends here.
        }
    }
}
