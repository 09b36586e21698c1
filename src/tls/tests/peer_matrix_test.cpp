#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/quenzellibs/http_client.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_socket.h"
#include "testsupport/peer_process.h"

using namespace QUENZELLIBS;
using orvalis::test::OpensslCert;
using orvalis::test::PeerProcess;
using tls_test::TestPki;

namespace {

enum class Cert { Rsa, Ecdsa };

const OpensslCert &serverCert(Cert cert) {
    return cert == Cert::Rsa ? TestPki::get().rsaServer : TestPki::get().ecServer;
}

// One gnutls-serv run: the server limited by `priority`, and what its status
// page must show of the session (the suite; under TLS 1.3 a part of its
// description).
struct ServerRow {
    const char *name;
    Cert cert;
    const char *priority;
    const char *version;  // as gnutls names it
    const char *suite;
};

const ServerRow kServerRows[] = {
    {"TLS 1.3 AES-128-GCM, RSA", Cert::Rsa, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM", "TLS1.3",
     "(AES-128-GCM)"},
    {"TLS 1.3 AES-256-GCM, ECDSA P-256", Cert::Ecdsa, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-256-GCM",
     "TLS1.3", "(AES-256-GCM)"},
    {"TLS 1.3 P-384 only (HelloRetryRequest)", Cert::Ecdsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP384R1", "TLS1.3", "(ECDHE-SECP384R1)"},
    {"TLS 1.2 ECDHE-RSA AES-128-GCM", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-GCM", "TLS1.2",
     "ECDHE_RSA_AES_128_GCM_SHA256"},
    {"TLS 1.2 ECDHE-RSA AES-256-GCM", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-256-GCM", "TLS1.2",
     "ECDHE_RSA_AES_256_GCM_SHA384"},
    {"TLS 1.2 ECDHE-ECDSA AES-128-GCM", Cert::Ecdsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-128-GCM", "TLS1.2",
     "ECDHE_ECDSA_AES_128_GCM_SHA256"},
    {"TLS 1.2 ECDHE-ECDSA AES-256-CBC-SHA384", Cert::Ecdsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA384", "TLS1.2",
     "ECDHE_ECDSA_AES_256_CBC_SHA384"},
    {"TLS 1.2 ECDHE-RSA AES-128-CBC-SHA256", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA256", "TLS1.2",
     "ECDHE_RSA_AES_128_CBC_SHA256"},
    {"TLS 1.2 DHE-RSA AES-128-CBC-SHA1", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1", "TLS1.2",
     "DHE_RSA_AES_128_CBC_SHA1"},
    {"TLS 1.2 RSA AES-256-CBC-SHA256", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA256", "TLS1.2",
     "RSA_AES_256_CBC_SHA256"},
    {"TLS 1.1 ECDHE-RSA AES-128-CBC-SHA1", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1", "TLS1.1",
     "ECDHE_RSA_AES_128_CBC_SHA1"},
    // (gnutls signs no TLS 1.0 ServerKeyExchange with ECDSA: SHA-1 is refused.)
    {"TLS 1.0 ECDHE-RSA AES-256-CBC-SHA1", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.0:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA1", "TLS1.0",
     "ECDHE_RSA_AES_256_CBC_SHA1"},
    {"TLS 1.2 RSA 3DES-CBC-SHA1", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA:-CIPHER-ALL:+3DES-CBC:-MAC-ALL:+SHA1", "TLS1.2",
     "RSA_3DES_EDE_CBC_SHA1"},
};

}  // namespace

// Our client (the TLS socket with its default suites and every version)
// fetching gnutls-serv's status page, one server limit per row.
TEST(PeerMatrix, OurClientAgainstGnutlsServ) {
    tls_test::EngineContext engine;
    Tls_Socket_Factory factory(engine.get(), TLS_SIDE_CLIENT, nullptr, 0, true);
    factory.setVersions(true, true, true, true);
    factory.configuration()->setKeyServices(
        std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    for (const ServerRow &row : kServerRows) {
        SCOPED_TRACE(row.name);
        const OpensslCert &cert = serverCert(row.cert);
        int port = 0;
        const auto server = PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"gnutls-serv", "--http", "--disable-client-cert", "--port",
                                                std::to_string(p), "--x509certfile", cert.certPem.string(),
                                                "--x509keyfile", cert.keyPem.string(), "--priority",
                                                row.priority};
            },
            port);
        std::unique_ptr<Abs_Socket> socket(factory.create());
        socket->ioTimeout = 10000;
        Http_Client http;
        http.setSocket(socket.get());
        http.responseTimeout = 10;
        const char *body = nullptr;
        std::uint32_t length = 0;
        ASSERT_EQ(http.get("https://localhost:" + std::to_string(port) + "/", &body, &length), kHttpOk)
            << http.lastError << "\n"
            << server->out();
        const std::string page(body, length);
        EXPECT_NE(page.find(std::string(row.version) + "</TD>"), std::string::npos) << page;
        EXPECT_NE(page.find(row.suite), std::string::npos) << page;
    }
}
