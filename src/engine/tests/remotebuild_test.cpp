// The remote services' transport in the application's and the PKCS#11
// module's build side by side, each build in a child process of its own
// (remotebuildprobe): the client certificate without a path, the session
// resumption lines, the seal connector's requests, results and lines, and
// the remote-signature client's proxy.

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "src/engine/tests/netmgr_http_peers.h"
#include "src/remote/tests/rest_stub.h"
#include "src/remote/tests/seal_service_stub.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using tls_test::TestPki;

namespace {

struct ProbeRun {
    std::string out;  // the result lines
    std::string log;  // the engine's log
};

ProbeRun runProbe(bool module, const std::vector<std::string> &arguments) {
    std::vector<std::string> argv{REMOTE_BUILD_PROBE, module ? "module" : "app"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const CommandResult r = runCommand(argv);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return {r.out, r.err};
}

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class RemoteBuild : public ::testing::Test {
protected:
    sealtest::SealSettings settings;
};

// s_server with the TLS tests' RSA server certificate (the seal transport's
// suites are RSA-signed), TLS 1.2; `options` add to its command.
class TlsServer {
public:
    explicit TlsServer(const std::vector<std::string> &options) {
        peer_ = PeerProcess::onFreePort(
            [&](int port) {
                std::vector<std::string> argv{"openssl", "s_server", "-www", "-tls1_2", "-accept",
                                              "127.0.0.1:" + std::to_string(port), "-cert",
                                              TestPki::get().rsaServer.certPem.string(), "-key",
                                              TestPki::get().rsaServer.keyPem.string()};
                argv.insert(argv.end(), options.begin(), options.end());
                return argv;
            },
            port_);
    }
    std::string address() const { return "https://localhost:" + std::to_string(port_) + "/services/signService"; }
    std::string log() const { return peer_->out() + peer_->err(); }

private:
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

// A client certificate issued by a CA of no store of the engine context,
// which only the server trusts: the module presents it alone and the server
// takes it; the application's client finds no path and sends none.
TEST_F(RemoteBuild, ClientCertificateWithoutAPath) {
    TempDir dir;
    const OpensslCert ca = opensslIssueEc(dir.path(), "client-ca", "basicConstraints=critical,CA:TRUE\n"
                                                                   "keyUsage=critical,keyCertSign,cRLSign\n", 1, nullptr);
    const OpensslCert user = opensslIssueEc(dir.path(), "tls-user", "keyUsage=critical,digitalSignature\n"
                                                                    "extendedKeyUsage=clientAuth\n", 2, &ca);
    const std::string certDer = (dir.path() / "user.der").string(), keyDer = (dir.path() / "user-key.der").string();
    runChecked({"openssl", "x509", "-in", user.certPem.string(), "-outform", "DER", "-out", certDer});
    runChecked({"openssl", "ec", "-in", user.keyPem.string(), "-outform", "DER", "-out", keyDer});
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "module" : "application");
        TlsServer server({"-Verify", "1", "-CAfile", ca.certPem.string()});
        const ProbeRun run = runProbe(module, {"seal", server.address(), "1", "sign", "", certDer, keyDer});
        if (module) {
            // The handshake passes; the status page is no SOAP answer.
            EXPECT_FALSE(has(run.out, "sign exception")) << run.out;
            EXPECT_TRUE(has(server.log(), "CN = tls-user")) << server.log();
            EXPECT_FALSE(has(run.out, "No path to signing user certificate")) << run.out;
        } else {
            EXPECT_TRUE(has(run.out, "sign 20 -\n")) << run.out;
            EXPECT_TRUE(has(run.out, "No path to signing user certificate")) << run.out;
            EXPECT_FALSE(has(server.log(), "CN = tls-user")) << server.log();
        }
    }
}

// Two calls, two connections: a server that caches no session answers the
// second one's offer with a new session, a full handshake in both builds;
// only the application logs the offer and its refusal.
TEST_F(RemoteBuild, RefusedResumptionIsLoggedByTheApplicationOnly) {
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "module" : "application");
        TlsServer server({"-no_cache"});
        const ProbeRun run = runProbe(module, {"seal", server.address(), "2", "sign", ""});
        EXPECT_EQ(count(run.log, "Session not resumed sid: "), 2u) << run.log;
        EXPECT_EQ(count(run.log, "Session resumed sid: "), 0u) << run.log;
        const std::size_t lines = module ? 0 : 1;
        EXPECT_EQ(count(run.log, "Ustawiono parametry wznawiania sesji"), lines) << run.log;
        EXPECT_EQ(count(run.log, "Serwer odrzucił propozycję\u00a0wznowienia sesji"), lines) << run.log;
    }
    // A server that resumes: both builds log the resumed session.
    for (const bool module : {false, true}) {
        TlsServer server({});
        const ProbeRun run = runProbe(module, {"seal", server.address(), "2", "sign", ""});
        EXPECT_EQ(count(run.log, "Session resumed sid: "), 1u) << module << run.log;
    }
}

// What reaches the seal service and what the connector logs of it.
TEST_F(RemoteBuild, SealRequestsAndLines) {
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "module" : "application");
        sealtest::SealServiceStub service(true);
        const ProbeRun run = runProbe(module, {"seal", service.address(), "2", "sign-0123456789abcdef", "Tajne-Haslo1"});
        EXPECT_EQ(count(run.out, "sign 0 "), 2u) << run.out;
        // The module sends no password; neither sends a description.
        const std::string password = module ? "None" : "Tajne-Haslo1";
        EXPECT_EQ(count(service.out(), "REQUEST session=sign-0123456789abcdef password=" + password +
                                           " hash=300d06096086480165030402010500 problems=none\n"),
                  2u)
            << service.out();
        // The module's calls each have a connection of their own, closed after it.
        std::vector<std::string> ports;
        std::istringstream lines(service.out());
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("CONNECTION ", 0) == 0) ports.push_back(line);
        ASSERT_EQ(ports.size(), 2u) << service.out();
        if (module) {
            EXPECT_NE(ports[0], ports[1]);
            EXPECT_TRUE(has(ports[0], "header=close")) << ports[0];
        } else {
            EXPECT_EQ(ports[0], ports[1]);
            EXPECT_TRUE(has(ports[0], "header=keep-alive")) << ports[0];
        }
        EXPECT_EQ(count(run.log, module ? "JPeltServiceConnector::sign. END. \n" : "JPeltServiceConnector::sign. END. return: 0"), 2u)
            << run.log;
        EXPECT_EQ(count(run.log, "SoapCryptCtx::cryptClose()"), module ? 0u : 1u) << run.log;
        // The logged request: masked values; the module shows it as sent.
        EXPECT_TRUE(has(run.log, "<sessionId>sign****cdef</sessionId>")) << run.log;
        EXPECT_TRUE(has(run.log, module ? "POST /services/signService HTTP/1.1" : "POST /services/signService")) << run.log;
        for (const char *secret : {"Tajne-Haslo1", "sign-0123456789abcdef"}) EXPECT_FALSE(has(run.log, secret)) << secret;
    }
}

// Results without a signature: no return (1, the module writes no END
// line), a TLS alert (20, the module names it), a failed connection (20
// with the runtime's code) and a TLS failure while sending (the module
// lets it through to the caller).
TEST_F(RemoteBuild, SealFailures) {
    sealtest::SealServiceStub service;
    sealtest::ScriptPeer alert(sealtest::kAlertScript, {});
    const std::string refused = "https://localhost:" + std::to_string(freeLoopbackPort()) + "/services/signService";
    // A server whose certificate the test CA did not issue.
    TempDir dir;
    const OpensslCert stranger = opensslIssueEc(dir.path(), "localhost", "subjectAltName=DNS:localhost\n", 3, nullptr);
    TlsServer untrusted({"-cert", stranger.certPem.string(), "-key", stranger.keyPem.string()});
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "module" : "application");
        ProbeRun run = runProbe(module, {"seal", service.address(), "1", "none", ""});
        EXPECT_TRUE(has(run.out, "sign 1 -\n")) << run.out;
        EXPECT_EQ(count(run.log, "JPeltServiceConnector::sign. END."), module ? 0u : 1u) << run.log;

        run = runProbe(module, {"seal", alert.address("http"), "1", "sign", ""});
        EXPECT_TRUE(has(run.out, "sign 20 -\n")) << run.out;
        EXPECT_EQ(count(run.log, "JPeltServiceConnector TLS Protocol error"), module ? 1u : 0u) << run.log;

        run = runProbe(module, {"seal", refused, "1", "sign", ""});
        EXPECT_TRUE(has(run.out, "sign 20 -\n")) << run.out;
        EXPECT_EQ(count(run.log, "JPeltServiceConnector soap error 28"), module ? 1u : 0u) << run.log;

        run = runProbe(module, {"seal", untrusted.address(), "1", "sign", ""});
        EXPECT_TRUE(has(run.out, module ? "sign exception Błąd klienta podczas uzgadniania połączenia TLS"
                                        : "sign 20 -\n"))
            << run.out;
    }
}

// The remote-signature client with a proxy stored: the application goes
// through it, the module connects directly.
TEST_F(RemoteBuild, RemoteSignatureClientAndProxy) {
    for (const bool module : {false, true}) {
        SCOPED_TRACE(module ? "module" : "application");
        resttest::RestStub stub(true);
        stub.route("/api/sign", 200, R"({"signData":"QUJD","sessionValidUntil":"2030-01-01T00:00:00"})");
        netmgrtest::TinyProxy proxy;
        const ProbeRun run = runProbe(module, {"zvera", stub.url("/api/sign", "127.0.0.1"), std::to_string(proxy.port())});
        EXPECT_EQ(run.out, "zvera 0\n") << run.log;
        EXPECT_EQ(stub.requests().size(), 1u);
        EXPECT_EQ(proxy.log().empty(), module) << proxy.log();
    }
}

}  // namespace
