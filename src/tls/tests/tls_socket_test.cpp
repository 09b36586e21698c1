#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "openssl_session.h"
#include "src/quenzellibs/http_client.h"
#include "src/quenzellibs/tests/loopback_server.h"
#include "src/tls/tls_socket.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace QUENZELLIBS;
using namespace quenzellibs_test;
using orvalis::test::PeerProcess;
using orvalis::test::runChecked;
using orvalis::test::TempDir;

namespace {

// A certificate for localhost and openssl s_server answering with its status page.
class TlsServer {
public:
    TlsServer() {
        runChecked({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                    "/CN=localhost", "-addext", "subjectAltName=DNS:localhost", "-keyout", key().string(), "-out",
                    cert()});
        peer_ = PeerProcess::onFreePort(
            [this](int port) {
                return std::vector<std::string>{"openssl", "s_server", "-quiet", "-www", "-accept",
                                                "127.0.0.1:" + std::to_string(port), "-cert", cert(), "-key",
                                                key().string()};
            },
            port_);
    }
    int port() const { return port_; }
    std::string cert() const { return dir_.file("cert.pem").string(); }
    std::string url() const { return "https://localhost:" + std::to_string(port_) + "/"; }

private:
    std::filesystem::path key() const { return dir_.file("key.pem"); }
    TempDir dir_;
    int port_ = 0;
    std::unique_ptr<PeerProcess> peer_;
};

struct TlsClient {
    explicit TlsClient(const std::string &caFile)
        : configuration(caFile), factory(configuration), socket(factory.create()) {
        http.setSocket(socket.get());
        http.responseTimeout = 10;
        socket->ioTimeout = 10000;  // bounds the handshake's reads
    }
    int get(const std::string &url) { return http.get(url, &body, &length); }
    std::string bodyText() const { return body ? std::string(body, length) : std::string(); }

    tls_test::OpenSslConfiguration configuration;
    Tls_Socket_Factory factory;
    std::unique_ptr<Abs_Socket> socket;
    Http_Client http;
    const char *body = nullptr;
    std::uint32_t length = 0;
};

}  // namespace

TEST(TlsSocket, DirectGetVerifiesTheServerName) {
    TlsServer server;
    {
        TlsClient client(server.cert());
        ASSERT_EQ(client.get(server.url()), kHttpOk) << client.http.lastError;
        EXPECT_NE(client.bodyText().find("s_server"), std::string::npos);
    }

    // The name indicated and checked is the URL's host: 127.0.0.1 is not in the certificate.
    TlsClient wrongName(server.cert());
    EXPECT_EQ(wrongName.get("https://127.0.0.1:" + std::to_string(server.port()) + "/"), kHttpTlsFailure);
    EXPECT_EQ(wrongName.http.tlsAlertLevel, 2);
    EXPECT_NE(wrongName.http.lastError.find("TLS handshake"), std::string::npos);
}

TEST(TlsSocket, AnAlertIsATlsFailureWithItsLevelAndDescription) {
    // A fatal protocol_version alert in answer to the client's hello.
    ScriptedServer plain({Exchange{{{std::string("\x15\x03\x01\x00\x02\x02\x46", 7), std::chrono::milliseconds(100)}},
                                   std::chrono::milliseconds(500), false}});
    TlsServer unused;
    TlsClient client(unused.cert());
    EXPECT_EQ(client.get("https://localhost:" + std::to_string(plain.port()) + "/"), kHttpTlsFailure);
    EXPECT_EQ(client.http.tlsAlertLevel, 2);
    EXPECT_EQ(client.http.tlsAlertDescription, 70);  // protocol_version
}

TEST(TlsSocket, TunnelRequestCarriesOnlyTheProxyCredentials) {
    ScriptedServer proxy({Exchange{{{"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"}}}});
    TlsServer server;
    TlsClient client(server.cert());
    client.http.setProxy("127.0.0.1", proxy.port(), "pu", "pp");
    client.http.setCredentials("user", "secret");
    EXPECT_EQ(client.get("https://ca.example:8443/crl/x.crl"), kHttpStatus);
    EXPECT_EQ(client.http.connection.status, 407);
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0],
              "CONNECT ca.example:8443 HTTP/1.0\r\nHost: ca.example\r\nProxy-Authorization: Basic cHU6cHA=\r\n\r\n");
}

TEST(TlsSocket, AContinueBeforeTheTunnelAnswerIsSkippedWithoutABody) {
    // The proxy holds the tunnel open after its answer: reading a body there
    // would wait for the budget; the TLS start follows at once instead (and
    // fails here, as nothing speaks TLS behind this proxy).
    ScriptedServer proxy({Exchange{{{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 Connection established\r\n\r\n"}},
                                   std::chrono::milliseconds(300)}});
    TlsServer server;
    TlsClient client(server.cert());
    client.http.responseTimeout = 5;
    client.http.setProxy("127.0.0.1", proxy.port(), nullptr, nullptr);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(client.get("https://localhost/"), kHttpTlsFailure);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    EXPECT_EQ(proxy.requests()[0].rfind("CONNECT localhost:443 HTTP/1.0\r\n", 0), 0u);
}

TEST(TlsSocket, ThroughTinyproxyTunnel) {
    TlsServer server;
    TinyProxy proxy;
    {
        TlsClient client(server.cert());
        client.http.setProxy("127.0.0.1", proxy.port(), "proxyuser", "proxypass");
        ASSERT_EQ(client.get(server.url()), kHttpOk) << client.http.lastError;
        EXPECT_NE(client.bodyText().find("s_server"), std::string::npos);
    }
    {
        TlsClient client(server.cert());
        client.http.setProxy("127.0.0.1", proxy.port(), "proxyuser", "wrong");
        EXPECT_EQ(client.get(server.url()), kHttpStatus);
        // tinyproxy 1.11 refuses a proxy authorization with 401 (the 407 of
        // other proxies is shown by the scripted proxy above).
        EXPECT_EQ(client.http.connection.status, 401);
    }
}
