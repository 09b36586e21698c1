// The remote services' clients in the application's and the PKCS#11
// module's build side by side, each build in a child process of its own:
// the seal connector's requests, connections, results and lines over its
// SOAP transport, and the remote-signature client's proxy.

#include <gtest/gtest.h>

#include <exception>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "src/engine/jpeltserviceconnector.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/soapcryptctx.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/remote/tests/rest_stub.h"
#include "src/remote/tests/seal_service_stub.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using buildchild::pick;
using netmgrtest::LogCapture;
using netmgrtest::occurrences;
using tls_test::TestPki;

namespace {

bool has(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// The DigestInfo of SHA-256 without a digest, as signed in these tests.
const std::string kDigestInfo("\x30\x0d\x06\x09\x60\x86\x48\x01\x65\x03\x04\x02\x01\x05\x00", 15);

// The seal connector on an engine context of its own, its server checked
// against the TLS tests' CA.
class Seal {
public:
    explicit Seal(const std::string &address) {
        connector.init(engine.get(), address, {});
        if (SoapCryptCtx *transport = connector.transport(); transport && transport->configuration())
            transport->configuration()->setKeyServices(
                std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    }
    // "<result> <signature>" ("-" for none) or "exception <text>".
    std::string sign(const std::string &session, const std::string &password = "") {
        std::string out;
        try {
            const int result = connector.sign(out, session, password,
                                              reinterpret_cast<const std::uint8_t *>(kDigestInfo.data()),
                                              static_cast<int>(kDigestInfo.size()));
            return std::to_string(result) + " " + (out.empty() ? "-" : out);
        } catch (const std::exception &e) {
            return std::string("exception ") + e.what();
        }
    }
    std::string lastError() const { return connector.transport()->lastError; }

private:
    tls_test::EngineContext engine;
    JPeltServiceConnector connector;
};

class RemoteBuild : public ::testing::Test {
protected:
    sealtest::SealSettings settings;
};

// What reaches the seal service and what the connector logs of it: the
// module sends no password (neither build a description), closes each
// call's connection and ends its END line without the result.
TEST_F(RemoteBuild, SealRequestsConnectionsAndLines) {
    ORV_IN_EACH_BUILD();
    sealtest::SealServiceStub service(true);
    Seal seal(service.address());
    LogCapture capture;
    for (int call = 0; call < 2; ++call)
        EXPECT_EQ(seal.sign("sign-0123456789abcdef", "Tajne-Haslo1"), "0 SIG" + kDigestInfo) << seal.lastError();
    const std::string log = capture.text();

    const std::string password = pick<std::string>("Tajne-Haslo1", "None");
    EXPECT_EQ(occurrences(service.out(), "REQUEST session=sign-0123456789abcdef password=" + password +
                                             " hash=300d06096086480165030402010500 problems=none\n"),
              2u)
        << service.out();
    std::vector<std::string> connections;
    std::istringstream lines(service.out());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("CONNECTION ", 0) == 0) connections.push_back(line);
    ASSERT_EQ(connections.size(), 2u) << service.out();
    // The module's calls have a connection each; the application's header
    // asks to keep it.
    if (isModuleBuild()) {
        EXPECT_NE(connections[0], connections[1]);
    }
    for (const std::string &connection : connections)
        EXPECT_TRUE(has(connection, pick<std::string>("header=keep-alive", "header=close"))) << connection;

    EXPECT_EQ(occurrences(log, "JPeltServiceConnector::sign  Success. SignedData size: 18\n"), 2u) << log;
    EXPECT_EQ(occurrences(log, pick<std::string>("JPeltServiceConnector::sign. END. return: 0\n",
                                                 "JPeltServiceConnector::sign. END. \n")),
              2u)
        << log;
    EXPECT_EQ(has(log, "SoapCryptCtx::cryptClose()"), !isModuleBuild()) << log;
    // The logged requests: the module's as sent, the application's with the
    // secure scheme; the secrets masked in both.
    EXPECT_EQ(occurrences(log, "<sessionId>sign****cdef</sessionId>"), 2u) << log;
    EXPECT_EQ(occurrences(log, "<password>************</password>"), pick<std::size_t>(2, 0)) << log;
    EXPECT_EQ(occurrences(log, "Connection: close\r\n"), pick<std::size_t>(0, 2)) << log;
    EXPECT_TRUE(has(log, pick<std::string>("\"https://schemas.xmlsoap.org/soap/envelope/\"",
                                           "\"http://schemas.xmlsoap.org/soap/envelope/\"")))
        << log;
    for (const char *secret : {"Tajne-Haslo1", "sign-0123456789abcdef"}) EXPECT_FALSE(has(log, secret)) << secret;
}

// Calls without a signature: an answer without `return` gives 1 (the
// module writes no END line), a TLS alert 20 (the module names it), a
// refused connection 20 (the module logs the runtime's code); a TLS
// failure while sending is the application's 20 and reaches the module's
// caller as an exception.
TEST_F(RemoteBuild, SealFailures) {
    ORV_IN_EACH_BUILD();
    sealtest::SealServiceStub service;
    sealtest::ScriptPeer alert(sealtest::kAlertScript, {});
    const std::string refused =
        "https://localhost:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/services/signService";
    {
        SCOPED_TRACE("no return");
        Seal seal(service.address());
        LogCapture capture;
        EXPECT_EQ(seal.sign("none"), "1 -");
        const std::string log = capture.text();
        EXPECT_EQ(occurrences(log, "JPeltServiceConnector::sign. END."), pick<std::size_t>(1, 0)) << log;
    }
    {
        SCOPED_TRACE("a TLS alert");
        Seal seal(alert.address("http"));
        LogCapture capture;
        EXPECT_EQ(seal.sign("sign"), "20 -");
        const std::string log = capture.text();
        EXPECT_EQ(occurrences(log, "JPeltServiceConnector TLS Protocol error"), pick<std::size_t>(0, 1)) << log;
        EXPECT_EQ(netmgrtest::levelOf(log, "JPeltServiceConnector TLS Protocol error"), pick<std::string>("", "[ERROR]"));
        EXPECT_EQ(seal.lastError(), "Orvalis wymaga bezpiecznego połączenia TLS!");
    }
    {
        SCOPED_TRACE("a refused connection");
        Seal seal(refused);
        LogCapture capture;
        EXPECT_EQ(seal.sign("sign"), "20 -");
        const std::string log = capture.text();
        if (isModuleBuild()) {
            EXPECT_EQ(netmgrtest::levelOf(log, "JPeltServiceConnector soap error 28"), "[ERROR]") << log;
        }
    }
    {
        SCOPED_TRACE("a server the test CA did not issue");
        orvalis::test::TempDir dir;
        // RSA, as the transport's suites are.
        const orvalis::test::OpensslCert stranger = orvalis::test::opensslSelfSigned(
            dir.path(), "stranger", orvalis::test::opensslGenKey(dir.path(), "stranger", {"RSA"}), {});
        int port = 0;
        const auto server = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"openssl", "s_server", "-www", "-tls1_2", "-accept",
                                                "127.0.0.1:" + std::to_string(p), "-cert",
                                                stranger.certPem.string(), "-key", stranger.keyPem.string()};
            },
            port);
        Seal seal("https://localhost:" + std::to_string(port) + "/services/signService");
        const std::string result = seal.sign("sign");
        if (isModuleBuild())
            EXPECT_EQ(result, "exception " + seal.lastError());
        else
            EXPECT_EQ(result, "20 -");
        EXPECT_EQ(seal.lastError().rfind("Błąd klienta podczas uzgadniania połączenia TLS", 0), 0u) << seal.lastError();
    }
}

// The key manager's remote-signature client with a proxy stored: the
// application goes through it, the module connects directly.
TEST_F(RemoteBuild, TheRemoteSignatureClientConnectsDirectlyInTheModuleBuild) {
    ORV_IN_EACH_BUILD();
    resttest::RestStub stub(true);
    stub.route("/api/sign", 200, R"({"signData":"QUJD","sessionValidUntil":"2030-01-01T00:00:00"})");
    netmgrtest::TinyProxy proxy;
    ORVctx ctx;
    ZVeraClient &client = *ctx.keyManager.zVeraClient;
    client.setProxy("127.0.0.1", proxy.port(), "", "");
    client.init(stub.url("/api/sign", "127.0.0.1"));
    EXPECT_EQ(client.sign("MDEw", "hsm-session-01").code, 0);
    EXPECT_EQ(stub.requests().size(), 1u);
    EXPECT_EQ(proxy.connections().empty(), isModuleBuild()) << proxy.connections();
}

}  // namespace
