// TLS client authentication with the key manager's signing key: a key-file
// profile's RSA and EC keys sign for the engine's TLS client, and
// `openssl s_server -Verify` accepts the certificate, on a path of the
// certificate manager when certificate checks are on; without a path the
// PKCS#11 module's build presents the certificate alone. Also the session
// resumption lines of each build.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/engine/cfgmgr.h"
#include "src/stores/dbconfig.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tls_socket.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using tls_test::TestPki;

namespace {

// The user's key and certificate, and the key in the form the key manager reads.
struct UserKey {
    UserKey(const std::string &name, const std::vector<std::string> &algorithm, const std::string &tool)
        : rsa(tool == "rsa") {
        cert = opensslSelfSigned(dir.path(), name + "-cert", opensslGenKey(dir.path(), name, algorithm), {});
        readKey();
    }
    // A certificate issued by the TLS tests' CA, which no store of an
    // engine context holds.
    UserKey(const OpensslCert &issued, bool isRsa) : cert(issued), rsa(isRsa) { readKey(); }

    TempDir dir;
    OpensslCert cert;
    Bytes privateDer;
    bool rsa;

private:
    void readKey() {
        const auto der = dir.path() / "key.der";
        std::vector<std::string> argv{"openssl", rsa ? "rsa" : "ec", "-in", cert.keyPem.string(), "-outform", "DER",
                                      "-out", der.string()};
        if (rsa) argv.push_back("-traditional");
        runChecked(argv);
        privateDer = readFileBytes(der);
    }
};

// s_server that demands a client certificate issued by `clientCa` and shows
// its status page. Up to TLS 1.2 the client signs with the key kind of the
// suite, so the server's key is of the client's kind.
class VerifyingServer {
public:
    VerifyingServer(const OpensslCert &clientCa, bool rsa, const std::string &version) {
        const OpensslCert &server = rsa ? TestPki::get().rsaServer : TestPki::get().ecServer;
        peer_ = PeerProcess::onFreePort(
            [&](int port) {
                return std::vector<std::string>{"openssl", "s_server", "-www", version, "-accept",
                                                "127.0.0.1:" + std::to_string(port), "-cert", server.certPem.string(),
                                                "-key", server.keyPem.string(), "-Verify", "1", "-CAfile",
                                                clientCa.certPem.string()};
            },
            port_);
    }
    std::string log() const { return peer_->out() + peer_->err(); }
    // Whether the log holds `text` within five seconds: the server writes
    // a failed handshake's line after the client has seen it fail.
    bool logs(const std::string &text) const {
        for (int waited = 0; waited < 5000; waited += 20) {
            if (log().find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    std::string url() const { return "https://localhost:" + std::to_string(port_) + "/"; }

private:
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

// An engine context over a key-file profile whose signing key is `key`.
struct KeyFileEngine {
    explicit KeyFileEngine(const UserKey &key) {
        ORVctx *ctx = engine.get();
        std::unique_ptr<OrvProfile> profile = createProfile(ORVPROFILE_PKCS12);
        // The context's certificate database stays in memory.
        profile->dbConfig->setParam("dbtype", "w pamieci");
        profile->dbConfig->setParam("dbname", "tls-test");
        EXPECT_EQ(ctx->cfgManager.setProfile(std::move(profile)), 0);
        ctx->cfgManager.currentProfile()->setUseSystemProxySettings(false);
        KeyManager &km = ctx->keyManager;
        EXPECT_EQ(km.seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
        km.sgnCert = std::make_shared<SignedCertificate>();
        EXPECT_GT(km.sgnCert->readFrom(key.cert.der.data(), static_cast<int>(key.cert.der.size()), 0), 0);
        // A socket's context is a clone, whose certificate comes from the user certificates.
        km.userCerts.AddTail(new SignedCertificate(*km.sgnCert));
        if (key.rsa) {
            EXPECT_GT(km.rsaSignKey.readFrom(key.privateDer.data(), static_cast<int>(key.privateDer.size()), 0), 0);
        } else {
            km.ecSignKey = std::make_shared<ECPrivateKey>();
            EXPECT_GT(km.ecSignKey->readFrom(key.privateDer.data(), static_cast<int>(key.privateDer.size()), 0), 0);
        }
        // The user's self-signed certificate is its own path (option 37);
        // what is checked here is the server's verdict on it.
        ctx->cfgManager.setOption(37, 1, true);
        std::unique_ptr<QUENZELLIBS::Abs_Socket> first(ctx->netManager.createSocket(kUrlHttps));
        ctx->netManager.tlsFactory->configuration()->setKeyServices(
            std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    }
    std::string report() {
        MemFile &buffer = engine.get()->reportBuffer;
        return buffer.GetSize() > 0 ? std::string(reinterpret_cast<const char *>(buffer.GetPointer(0)), buffer.GetSize())
                                    : std::string();
    }
    tls_test::EngineContext engine;
};

TEST(TlsClientAuthentication, KeyFileKeysSignForTheClient) {
    const UserKey keys[] = {{"rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa"},
                            {"ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec"}};
    for (const UserKey &key : keys) {
        for (const std::string version : {"-tls1_2", "-tls1_3"}) {
            VerifyingServer server(key.cert, key.rsa, version);
            KeyFileEngine engine(key);
            std::vector<std::uint8_t> body;
            ASSERT_EQ(engine.engine.get()->netManager.httpGet(server.url(), body), 0)
                << key.rsa << version << engine.report() << server.log();
            const std::string page(body.begin(), body.end());
            EXPECT_NE(page.find("Client certificate"), std::string::npos) << key.rsa << version << page;
        }
    }
}

// Without option 37 the path of the key manager's certificate comes from
// the context's certificate manager: a trust point of the key manager's
// list anchors it, and without one the client has no path to offer.
TEST(TlsClientAuthentication, TheCertificatePathComesFromTheCertificateManager) {
    const UserKey key{"ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}, "ec"};
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted);
        VerifyingServer server(key.cert, key.rsa, "-tls1_3");
        KeyFileEngine engine(key);
        ORVctx *ctx = engine.engine.get();
        ctx->cfgManager.setOption(37, 0, true);
        if (trusted)
            ctx->keyManager.certificateList.AddTail(
                new SignedCertificateWithDesc(std::make_shared<SignedCertificate>(*ctx->keyManager.sgnCert), 1));
        std::vector<std::uint8_t> body;
        const int result = ctx->netManager.httpGet(server.url(), body);
        if (trusted) {
            ASSERT_EQ(result, 0) << engine.report() << server.log();
            EXPECT_NE(std::string(body.begin(), body.end()).find("Client certificate"), std::string::npos);
        } else {
            EXPECT_NE(result, 0) << "s_server demands a certificate";
        }
    }
}

// The TLS tests' client certificates, whose CA only the server trusts:
// the certificate manager finds the issuer in no store. The module's client
// presents the certificate alone and the server takes it; the application's
// client has no path ("No path to signing user certificate"), goes on
// without a certificate and the server refuses it.
TEST(TlsClientAuthentication, ACertificateWithoutAPathGoesAloneInTheModuleBuild) {
    ORV_IN_EACH_BUILD();
    const struct {
        const OpensslCert &cert;
        bool rsa;
        const char *version;
        const char *subject;
    } cases[] = {{TestPki::get().rsaClient, true, "-tls1_2", "Anna Nowak"},
                 {TestPki::get().client, false, "-tls1_3", "Jan Kowalski"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(buildchild::buildName()) + " " + c.version);
        const UserKey key(c.cert, c.rsa);
        VerifyingServer server(TestPki::get().ca, c.rsa, c.version);
        KeyFileEngine engine(key);
        ORVctx *ctx = engine.engine.get();
        ctx->cfgManager.setOption(37, 0, true);
        netmgrtest::LogCapture log;
        std::vector<std::uint8_t> body;
        const int result = ctx->netManager.httpGet(server.url(), body);
        const std::string lines = log.text(), page(body.begin(), body.end());
        if (isModuleBuild()) {
            ASSERT_EQ(result, 0) << engine.report() << lines << server.log();
            EXPECT_NE(page.find("Client certificate"), std::string::npos) << page;
            EXPECT_NE(page.find(c.subject), std::string::npos) << page;
            EXPECT_EQ(lines.find("No path to signing user certificate"), std::string::npos) << lines;
        } else {
            // No path, no certificate: the server demands one.
            EXPECT_NE(result, 0) << page;
            EXPECT_TRUE(server.logs("peer did not return a certificate")) << server.log();
        }
    }
}

// s_server on TLS 1.2 as a second connection to it resumes the first
// one's session, then a new s_server at the same address, which does not
// have the session: the client offers it the stored session and the server
// answers with a new one, a full handshake in both builds. Only the
// application's build logs the offers and the refusal.
TEST(TlsSessionResumption, TheOfferAndItsRefusalAreLoggedByTheApplicationBuildOnly) {
    ORV_IN_EACH_BUILD();
    const auto argvFor = [](int p) {
        return std::vector<std::string>{"openssl", "s_server", "-www", "-tls1_2", "-accept",
                                        "127.0.0.1:" + std::to_string(p), "-cert",
                                        TestPki::get().rsaServer.certPem.string(), "-key",
                                        TestPki::get().rsaServer.keyPem.string()};
    };
    int port = 0;
    auto server = PeerProcess::onFreePort(argvFor, port);
    const UserKey key{"rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "rsa"};
    KeyFileEngine engine(key);
    ORVctx *ctx = engine.engine.get();
    netmgrtest::LogCapture log;
    for (int connection = 0; connection < 3; ++connection) {
        if (connection == 2) {
            server->stop();
            server = std::make_unique<PeerProcess>(argvFor(port), port);
        }
        std::vector<std::uint8_t> body;
        ASSERT_EQ(ctx->netManager.httpGet("https://localhost:" + std::to_string(port) + "/", body), 0)
            << engine.report();
    }
    const std::string lines = log.text();
    EXPECT_EQ(netmgrtest::occurrences(lines, "Session not resumed sid: "), 2u) << lines;
    EXPECT_EQ(netmgrtest::occurrences(lines, "Session resumed sid: "), 1u) << lines;
    EXPECT_EQ(netmgrtest::occurrences(lines, "Ustawiono parametry wznawiania sesji"), buildchild::pick<std::size_t>(2, 0))
        << lines;
    EXPECT_EQ(netmgrtest::occurrences(lines, "Serwer odrzucił propozycję\u00a0wznowienia sesji"),
              buildchild::pick<std::size_t>(1, 0))
        << lines;
}

}  // namespace
