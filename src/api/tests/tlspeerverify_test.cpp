// The TLS peer check of an engine context: an HTTPS download from
// `openssl s_server -WWW` whose certificate the context's certificate
// verifier judges against the test PKI. The socket works on a clone of the
// context, which keeps the trusted root but not the memory database: the
// servers are certified by the root itself, whose CRL comes from its
// distribution point.

#include <gtest/gtest.h>
#include <unistd.h>

#include <fcntl.h>

#include <memory>
#include <string>
#include <vector>

#include "src/api/tests/verifypki.h"
#include "src/base/api/orvapi.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/netmgr_tls.h"
#include "src/engine/networkmanager.h"
#include "testsupport/peer_process.h"

namespace {

using verifypki::Issued;
using verifypki::kHour;

const std::string kBody = "lista CRL przez TLS";

class TlsPeerVerification : public verifypki::VerifyPkiSuite<> {
protected:
    static void SetUpTestSuite() {
        VerifyPkiSuite::SetUpTestSuite();
        const std::string extensions = "keyUsage = critical,digitalSignature,keyEncipherment\n"
                                       "extendedKeyUsage = serverAuth\nsubjectAltName = DNS:localhost\n";
        const std::vector<std::string> rsaKey{"RSA", "-pkeyopt", "rsa_keygen_bits:2048"};
        good = new Issued(pki->issue("server", "localhost", rsaKey, extensions, pki->root));
        bad = new Issued(pki->issue("server-revoked", "localhost", rsaKey, extensions, pki->root));
        pki->revoke(*bad, -kHour, "keyCompromise");
        pki->rootCrl = pki->crl(pki->root);
        pki->publish(pki->root, pki->rootCrl);
        orvalis::test::writeFile(pki->dir.file("x.crl"), kBody);
    }
    static void TearDownTestSuite() {
        delete good;
        delete bad;
        VerifyPkiSuite::TearDownTestSuite();
    }

    // `openssl s_server -WWW` with `cert`, serving the PKI's folder.
    static std::unique_ptr<orvalis::test::PeerProcess> server(const Issued &cert, int &port) {
        char previous[4096];
        if (!getcwd(previous, sizeof previous) || chdir(pki->dir.path().c_str()) != 0)
            throw std::runtime_error("chdir");
        auto peer = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"openssl", "s_server", "-quiet", "-WWW", "-accept",
                                                "127.0.0.1:" + std::to_string(p), "-cert", cert.certPem.string(),
                                                "-key", cert.keyPem.string()};
            },
            port);
        if (chdir(previous) != 0) throw std::runtime_error("chdir");
        return peer;
    }

    // A context of the PKI able to open TLS sessions.
    static verifypki::ContextPtr engine() {
        verifypki::ContextPtr ctx = pki->context();
        if (!ctx) return ctx;
        std::uint8_t seed[32];
        const int random = ::open("/dev/urandom", O_RDONLY);
        EXPECT_EQ(::read(random, seed, sizeof seed), static_cast<ssize_t>(sizeof seed));
        ::close(random);
        EXPECT_LE(orvRbgInit(ctx.get(), seed, sizeof seed), 10);
        ctx->cfgManager.currentProfile()->setUseSystemProxySettings(false);
        return ctx;
    }

    static std::string report(ORVctx &ctx) {
        const std::string text = verifypki::reportText(ctx);
        ctx.reportBuffer.Clear();
        return text;
    }

    static inline Issued *good = nullptr, *bad = nullptr;
};

TEST_F(TlsPeerVerification, ValidPeerAcceptedRevokedPeerRefused) {
    const struct {
        const char *name;
        const Issued *cert;
        int result;
        int alert;  // the alert our client sends; 0: none
    } rows[] = {
        {"valid", good, 0, 0},
        {"revoked", bad, 25, 44},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        int port = 0;
        auto peer = server(*row.cert, port);
        verifypki::ContextPtr ctx = engine();
        ASSERT_NE(ctx, nullptr);
        std::vector<std::uint8_t> body;
        const int result =
            ctx->netManager.httpGet("https://localhost:" + std::to_string(port) + "/x.crl", body);
        const std::string text = report(*ctx);
        EXPECT_EQ(result, row.result) << text;
        if (row.alert == 0) {
            EXPECT_EQ(std::string(body.begin(), body.end()), kBody);
        } else {
            EXPECT_TRUE(body.empty());
            EXPECT_NE(text.find("<E>Błąd protokołu TLS: " + tlsAlertText(2, row.alert) + "</E>"), std::string::npos)
                << text;
        }
    }
}

}  // namespace
