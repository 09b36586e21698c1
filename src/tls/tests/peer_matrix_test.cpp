/*
 * Runs the library's TLS sockets against the GnuTLS command-line tools, so the other end of each
 * handshake is an independent implementation. Tables of rows limit the peer through a GnuTLS
 * priority string, while the library side keeps every version switched on. As a client the library
 * fetches the status page of gnutls-serv; as a server it trades a ping and a pong with gnutls-cli.
 * The first two tables check what the GnuTLS side reports about the session; the third serves both
 * directions and tests client certificate signatures. Each row starts its own peer process and
 * takes its certificates from one shared test PKI.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "src/engine/tls_socket.h"
#include "src/quenzellibs/http_client.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tests/tls_test_socket.h"
#include "src/tls/tls_server.h"
#include "testsupport/peer_process.h"

using namespace QUENZELLIBS;
using orvalis::test::OpensslCert;
using orvalis::test::PeerProcess;
using tls_test::TestPki;

namespace {

enum class Cert { Rsa, Ecdsa, Ecdsa384, Ecdsa521 };

const OpensslCert &serverCert(Cert cert) {
    switch (cert) {
    case Cert::Rsa: return TestPki::get().rsaServer;
    case Cert::Ecdsa: return TestPki::get().ecServer;
    case Cert::Ecdsa384: return TestPki::get().ec384Server;
    // Catches Ecdsa521 and gives the function a result on every path. An enumerator added without
    // its own case would silently get the P-521 certificate.
    default: return TestPki::get().ec521Server;
    }
}

// One gnutls-serv run: the server limited by `priority`, and what its status
// page must show of the session (the suite; under TLS 1.3 a part of its
// description).
struct ServerRow {
    const char *name;
    Cert cert;
    // GnuTLS reads this from left to right: `-VERS-ALL:+VERS-TLS1.3` first empties the version
    // list of NORMAL, then adds one entry back, so the order of the items matters. Whatever a row
    // does not name keeps NORMAL's setting.
    const char *priority;
    // Looked up with "</TD>" appended, so the name must stand at the end of a table cell, not
    // merely somewhere in the page.
    const char *version;  // as gnutls names it
    // A plain substring of the page that names what the row is about, not necessarily the cipher:
    // the P-384 only row looks for the group, and the TLS 1.3 rows for the P-384 and P-521
    // certificates look for the signature scheme.
    const char *suite;
};

// Below TLS 1.3 each row leaves the server one version, one key exchange and one cipher, and the
// CBC rows one MAC as well, so a session can come about in one way only. The HelloRetryRequest row
// depends on the client's first key share being for a group other than P-384. The page shows just
// the group, so the row would also pass without a retry if the client began with a P-384 share.
const ServerRow kServerRows[] = {
    {"TLS 1.3 AES-128-GCM, RSA", Cert::Rsa, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM", "TLS1.3",
     "(AES-128-GCM)"},
    {"TLS 1.3 AES-256-GCM, ECDSA P-256", Cert::Ecdsa, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-256-GCM",
     "TLS1.3", "(AES-256-GCM)"},
    {"TLS 1.3 P-384 only (HelloRetryRequest)", Cert::Ecdsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-SECP384R1", "TLS1.3", "(ECDHE-SECP384R1)"},
    {"TLS 1.3, ECDSA P-384", Cert::Ecdsa384, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "TLS1.3", "(ECDSA-SECP384R1-SHA384)"},
    {"TLS 1.3, ECDSA P-521", Cert::Ecdsa521, "NORMAL:-VERS-ALL:+VERS-TLS1.3", "TLS1.3", "(ECDSA-SECP521R1-SHA512)"},
    {"TLS 1.2 ECDHE-ECDSA P-384 AES-256-GCM", Cert::Ecdsa384,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-256-GCM", "TLS1.2",
     "ECDHE_ECDSA_AES_256_GCM_SHA384"},
    {"TLS 1.2 ECDHE-ECDSA P-521 AES-128-GCM", Cert::Ecdsa521,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-128-GCM", "TLS1.2",
     "ECDHE_ECDSA_AES_128_GCM_SHA256"},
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
    // One factory serves all rows because the client's settings do not change. The other three
    // tests build a factory per row, as there the key and certificate in the key services depend
    // on the row.
    Tls_Socket_Factory factory(engine.get(), TLS_SIDE_CLIENT, nullptr, 0, true);
    factory.setVersions(true, true, true, true);
    factory.configuration()->setKeyServices(
        std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    for (const ServerRow &row : kServerRows) {
        // Puts the row's name on each failure reported in this round; the assertions are shared,
        // so their position alone would not tell which row broke.
        SCOPED_TRACE(row.name);
        const OpensslCert &cert = serverCert(row.cert);
        int port = 0;
        // The callback builds the command line for whatever port is tried, and `port` then holds
        // the one the server listens on. The handle is declared before the socket and the HTTP
        // client, so it is destroyed after them and the server outlives the connection.
        const auto server = PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"gnutls-serv", "--http", "--disable-client-cert", "--port",
                                                std::to_string(p), "--x509certfile", cert.certPem.string(),
                                                "--x509keyfile", cert.keyPem.string(), "--priority",
                                                row.priority};
            },
            port);
        std::unique_ptr<Abs_Socket> socket(factory.create());
        // Together with the response timeout below, this lets a peer that stalls end the row with
        // an error instead of hanging the whole run.
        socket->ioTimeout = 10000;
        Http_Client http;
        // The client gets a bare pointer and the unique_ptr keeps ownership. As `http` is declared
        // after `socket`, it is destroyed first and does not outlive what it points to.
        http.setSocket(socket.get());
        http.responseTimeout = 10;
        const char *body = nullptr;
        std::uint32_t length = 0;
        // A hard assertion, since `body` is null until a request succeeds and is read right below.
        // It also ends the test, so the rows after a failing one are not tried.
        ASSERT_EQ(http.get("https://localhost:" + std::to_string(port) + "/", &body, &length), kHttpOk)
            << http.lastError << "\n"
            << server->out();
        const std::string page(body, length);
        EXPECT_NE(page.find(std::string(row.version) + "</TD>"), std::string::npos) << page;
        EXPECT_NE(page.find(row.suite), std::string::npos) << page;
    }
}

namespace {

// One gnutls-cli run against our server: the client limited by `priority`,
// and the parts its session description must show.
struct ClientRow {
    const char *name;
    Cert cert;
    const char *priority;
    // Each part is searched for on its own in the whole client output, so their order in a row
    // does not matter. Rows that list only a group or a signature scheme rely on the priority
    // string for the version.
    std::vector<std::string> description;
};

// Some rows pin a choice of the server's, not just a limit of the client's. With X25519 and P-384
// offered, in that order, the session must end up on P-384. The TLS 1.2 ECDHE-RSA row leaves the
// groups open and expects P-256.
const ClientRow kClientRows[] = {
    {"TLS 1.3 AES-128-GCM, RSA", Cert::Rsa, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-128-GCM",
     {"(TLS1.3-X.509)", "(AES-128-GCM)"}},
    {"TLS 1.3 AES-256-GCM, ECDSA P-256", Cert::Ecdsa, "NORMAL:-VERS-ALL:+VERS-TLS1.3:-CIPHER-ALL:+AES-256-GCM",
     {"(TLS1.3-X.509)", "(ECDSA-SECP256R1-SHA256)", "(AES-256-GCM)"}},
    {"TLS 1.3, X25519 and P-384 offered", Cert::Ecdsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.3:-GROUP-ALL:+GROUP-X25519:+GROUP-SECP384R1", {"(ECDHE-SECP384R1)"}},
    {"TLS 1.3, ECDSA P-384", Cert::Ecdsa384, "NORMAL:-VERS-ALL:+VERS-TLS1.3", {"(ECDSA-SECP384R1-SHA384)"}},
    {"TLS 1.3, ECDSA P-521", Cert::Ecdsa521, "NORMAL:-VERS-ALL:+VERS-TLS1.3", {"(ECDSA-SECP521R1-SHA512)"}},
    {"TLS 1.2 ECDHE-ECDSA P-384 AES-256-GCM", Cert::Ecdsa384,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-256-GCM",
     {"(TLS1.2-X.509)", "(AES-256-GCM)"}},
    {"TLS 1.2 ECDHE-ECDSA P-521 AES-128-GCM", Cert::Ecdsa521,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-128-GCM",
     {"(TLS1.2-X.509)", "(AES-128-GCM)"}},
    {"TLS 1.2 ECDHE-RSA AES-128-GCM", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-GCM",
     {"(TLS1.2-X.509)", "(ECDHE-SECP256R1)", "(AES-128-GCM)"}},
    {"TLS 1.2 ECDHE-ECDSA AES-256-CBC-SHA384", Cert::Ecdsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA384",
     {"(TLS1.2-X.509)", "(AES-256-CBC)-(SHA384)"}},
    {"TLS 1.2 DHE-RSA AES-128-CBC-SHA1", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+DHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
     {"(TLS1.2-X.509)-(DHE-CUSTOM1024)", "(AES-128-CBC)-(SHA1)"}},  // the fixed 1024-bit group
    {"TLS 1.2 RSA AES-256-CBC-SHA256", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+RSA:-CIPHER-ALL:+AES-256-CBC:-MAC-ALL:+SHA256",
     {"(TLS1.2-X.509)-(RSA)", "(AES-256-CBC)-(SHA256)"}},
    {"TLS 1.1 ECDHE-RSA AES-128-CBC-SHA1", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.1:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
     {"(TLS1.1-X.509)", "(AES-128-CBC)-(SHA1)"}},
    {"TLS 1.0 RSA AES-128-CBC-SHA1", Cert::Rsa,
     "NORMAL:-VERS-ALL:+VERS-TLS1.0:-KX-ALL:+RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1",
     {"(TLS1.0-X.509)-(RSA)", "(AES-128-CBC)-(SHA1)"}},
};

// Waits up to 10 s until `peer` has written `text` to its standard output.
bool waitForOutput(PeerProcess &peer, const std::string &text) {
    // 200 rounds of 50 ms make up the 10 s. The output is searched before the first sleep, so text
    // that is already there costs no delay, and it is searched from its start each time, so text
    // that arrives in pieces is still found.
    for (int i = 0; i < 200; ++i) {
        if (peer.out().find(text) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

// Our server (the TLS socket of an accepted connection, its default suites
// and every version) answering gnutls-cli, one client limit per row.
TEST(PeerMatrix, GnutlsCliAgainstOurServer) {
    tls_test::EngineContext engine;
    for (const ClientRow &row : kClientRows) {
        SCOPED_TRACE(row.name);
        const OpensslCert &cert = serverCert(row.cert);
        Tls_Socket_Factory factory(engine.get(), TLS_SIDE_SERVER, nullptr, 0, false);
        factory.setVersions(true, true, true, true);
        factory.configuration()->setKeyServices(
            std::make_shared<tls_test::UserKeyServices>(cert.keyPem, cert.der, TestPki::get().ca.certPem));
        // Has to exist before the client is started: its port goes on the command line, and the
        // client connects as soon as it runs.
        tls_test::Listener listener;
        PeerProcess client({"gnutls-cli", "--x509cafile", TestPki::get().ca.certPem.string(), "--port",
                            std::to_string(listener.port), "--sni-hostname", "localhost", "--verify-hostname",
                            "localhost", "--priority", row.priority, "127.0.0.1"});
        const int accepted = listener.accept();
        ASSERT_GE(accepted, 0);
        std::unique_ptr<Abs_Socket> socket(factory.fromHandle(accepted));
        socket->ioTimeout = 10000;
        // Can be written before the handshake has run: the text waits in the client's standard
        // input until the session is up.
        client.writeStdin("ping\n");
        char line[16];
        int got = 0;
        try {
            // The test makes no separate handshake call, so an exception here can stem from a
            // failed handshake as well as from the data.
            got = socket->recv(line, sizeof line);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what() << "\n" << client.out() << client.err();
            // The failure is recorded and the loop goes on, so one broken suite does not hide the
            // results of the others. The next round makes a new listener, client and socket.
            continue;
        }
        // A zero or negative result is turned into length 0, which compares as an empty string;
        // cast directly, a negative value would become a huge size.
        EXPECT_EQ(std::string(line, got > 0 ? static_cast<std::size_t>(got) : 0), "ping\n");
        socket->send("pong\n", 5);
        // gnutls-cli prints the session description when the handshake ends, before it shows
        // application data. Once "pong" has appeared, the copy of the output taken next therefore
        // contains the description.
        EXPECT_TRUE(waitForOutput(client, "pong")) << client.out() << client.err();
        const std::string out = client.out();
        for (const std::string &part : row.description) EXPECT_NE(out.find(part), std::string::npos) << out;
        // Comes after the output checks so that the session stays open while the reply is under
        // way. The end of its input makes gnutls-cli close the session, and the read below must
        // report that as 0, not as an error.
        client.closeStdin();
        EXPECT_EQ(socket->recv(line, sizeof line), 0) << "the client's close_notify ends the session";
    }
}

namespace {

// A TLS 1.2 client certificate of another key type than the suite's, or a
// peer that offers only SHA-256 signatures on a suite whose hash is SHA-1:
// the signer takes its key's own type and a pair the peer offered.
struct SignatureRow {
    const char *name;
    // Must fit the key exchange in `priority`: the ECDHE-RSA rows need the RSA certificate and the
    // ECDHE-ECDSA row the ECDSA one.
    Cert serverCertificate;
    bool rsaClient;  // else the ECDSA P-256 client
    const char *priority;
};

// All rows stay on TLS 1.2, where the peer lists its signature pairs while the suite also names a
// key type and a hash. In the last row the suite's MAC is SHA-1 but only SHA-256 signatures are
// allowed: a signer that took its hash from the suite would produce one the peer has not offered,
// and the handshake would fail.
const SignatureRow kSignatureRows[] = {
    {"ECDSA client certificate on ECDHE-RSA", Cert::Rsa, false,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-GCM"},
    {"RSA client certificate on ECDHE-ECDSA", Cert::Ecdsa, true,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-ECDSA:-CIPHER-ALL:+AES-256-GCM"},
    {"ECDHE-RSA AES-128-CBC-SHA1, SHA-256 signatures only", Cert::Rsa, true,
     "NORMAL:-VERS-ALL:+VERS-TLS1.2:-KX-ALL:+ECDHE-RSA:-CIPHER-ALL:+AES-128-CBC:-MAC-ALL:+SHA1:-SIGN-ALL:"
     "+SIGN-RSA-SHA256:+SIGN-ECDSA-SHA256"},
};

const OpensslCert &clientCert(const SignatureRow &row) {
    return row.rsaClient ? TestPki::get().rsaClient : TestPki::get().client;
}

}  // namespace

// Our client with its certificate against gnutls-serv requiring one.
TEST(PeerMatrix, OurClientCertificateAgainstGnutlsServ) {
    tls_test::EngineContext engine;
    for (const SignatureRow &row : kSignatureRows) {
        SCOPED_TRACE(row.name);
        const OpensslCert &cert = serverCert(row.serverCertificate);
        const OpensslCert &user = clientCert(row);
        Tls_Socket_Factory factory(engine.get(), TLS_SIDE_CLIENT, nullptr, 0, true);
        factory.setVersions(true, true, true, true);
        // The same class as in the server tests, loaded here with the client's own key and
        // certificate, which answer the server's request.
        factory.configuration()->setKeyServices(
            std::make_shared<tls_test::UserKeyServices>(user.keyPem, user.der, TestPki::get().ca.certPem));
        int port = 0;
        const auto server = PeerProcess::onFreePort(
            [&](int p) {
                // With `--require-client-cert` the server turns away a client that sends no valid
                // certificate. A page that comes back thus shows that the certificate and its
                // signature were accepted.
                return std::vector<std::string>{"gnutls-serv", "--http", "--require-client-cert", "--x509cafile",
                                                TestPki::get().ca.certPem.string(), "--port", std::to_string(p),
                                                "--x509certfile", cert.certPem.string(), "--x509keyfile",
                                                cert.keyPem.string(), "--priority", row.priority};
            },
            port);
        std::unique_ptr<Abs_Socket> socket(factory.create());
        socket->ioTimeout = 10000;
        Http_Client http;
        http.setSocket(socket.get());
        http.responseTimeout = 10;
        const char *body = nullptr;
        std::uint32_t length = 0;
        const int status = http.get("https://localhost:" + std::to_string(port) + "/", &body, &length);
        EXPECT_EQ(status, kHttpOk) << http.lastError << "\n" << server->out() << server->err();
        // `body` is only usable after a success, so the page check is left out for a failed row
        // while the remaining rows still run.
        if (status != kHttpOk) continue;
        const std::string page(body, length);
        EXPECT_NE(page.find("TLS1.2</TD>"), std::string::npos) << page;
    }
}

// gnutls-cli with its certificate against our server requiring one.
TEST(PeerMatrix, GnutlsCliCertificateAgainstOurServer) {
    tls_test::EngineContext engine;
    for (const SignatureRow &row : kSignatureRows) {
        SCOPED_TRACE(row.name);
        const OpensslCert &cert = serverCert(row.serverCertificate);
        const OpensslCert &user = clientCert(row);
        Tls_Socket_Factory factory(engine.get(), TLS_SIDE_SERVER, nullptr, 0, false);
        factory.setVersions(true, true, true, true);
        // A TLS client sends its certificate only when asked. Without this request gnutls-cli
        // would sign nothing, and the rows could pass without testing the signature.
        factory.configuration()->setOption(TLSAPI::TLS_OPTION_CLIENT_AUTHENTICATION, 1);
        factory.configuration()->setKeyServices(
            std::make_shared<tls_test::UserKeyServices>(cert.keyPem, cert.der, TestPki::get().ca.certPem));
        tls_test::Listener listener;
        PeerProcess client({"gnutls-cli", "--x509cafile", TestPki::get().ca.certPem.string(), "--x509certfile",
                            user.certPem.string(), "--x509keyfile", user.keyPem.string(), "--port",
                            std::to_string(listener.port), "--sni-hostname", "localhost", "--verify-hostname",
                            "localhost", "--priority", row.priority, "127.0.0.1"});
        const int accepted = listener.accept();
        ASSERT_GE(accepted, 0);
        std::unique_ptr<Abs_Socket> socket(factory.fromHandle(accepted));
        socket->ioTimeout = 10000;
        client.writeStdin("ping\n");
        char line[16];
        int got = 0;
        try {
            // In TLS 1.2 the client's CertificateVerify comes before any application data, so
            // receiving "ping" means the server got past that signature.
            got = socket->recv(line, sizeof line);
        } catch (const std::exception &e) {
            ADD_FAILURE() << e.what() << "\n" << client.out() << client.err();
            continue;
        }
        EXPECT_EQ(std::string(line, got > 0 ? static_cast<std::size_t>(got) : 0), "ping\n");
        socket->send("pong\n", 5);
        EXPECT_TRUE(waitForOutput(client, "pong")) << client.out() << client.err();
        // The row is finished once the reply has arrived; how the session closes is checked in the
        // test without client certificates.
        client.closeStdin();
    }
}
