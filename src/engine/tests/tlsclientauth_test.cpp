// TLS client authentication with the key manager's signing key: a key-file
// profile's RSA and EC keys sign for the engine's TLS client, and
// `openssl s_server -Verify` accepts the certificate, on a path of the
// certificate manager when certificate checks are on.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/sgcrtdsc.h"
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
    UserKey(const std::string &name, const std::vector<std::string> &algorithm, const std::string &tool) {
        const auto pem = opensslGenKey(dir.path(), name, algorithm);
        cert = opensslSelfSigned(dir.path(), name + "-cert", pem, {});
        const auto der = dir.path() / (name + ".der");
        std::vector<std::string> argv{"openssl", tool, "-in", pem.string(), "-outform", "DER", "-out", der.string()};
        if (tool == "rsa") argv.push_back("-traditional");
        runChecked(argv);
        privateDer = readFileBytes(der);
        rsa = tool == "rsa";
    }
    TempDir dir;
    OpensslCert cert;
    Bytes privateDer;
    bool rsa;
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
    std::string url() const { return "https://localhost:" + std::to_string(port_) + "/"; }

private:
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

// An engine context over a key-file profile whose signing key is `key`.
struct KeyFileEngine {
    explicit KeyFileEngine(const UserKey &key) {
        ORVctx *ctx = engine.get();
        EXPECT_EQ(ctx->cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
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

}  // namespace
