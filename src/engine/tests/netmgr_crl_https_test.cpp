#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libutils/src/memfile.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/crl_peers.h"
#include "src/engine/tls_socket.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::test::PeerProcess;
using tls_test::TestPki;

// `openssl s_server -WWW` serving a CA's CRL as one.crl from its own folder.
class CrlOverTls {
public:
    explicit CrlOverTls(const std::vector<std::uint8_t> &crl) {
        orvalis::test::writeFile(dir_.file("one.crl"), crl);
        const auto &cert = TestPki::get().rsaServer;
        char previous[4096];
        if (!getcwd(previous, sizeof previous) || chdir(dir_.path().c_str()) != 0) throw std::runtime_error("chdir");
        peer_ = PeerProcess::onFreePort(
            [&](int port) {
                return std::vector<std::string>{"openssl", "s_server", "-quiet", "-WWW", "-accept",
                                                "127.0.0.1:" + std::to_string(port), "-cert", cert.certPem.string(),
                                                "-key", cert.keyPem.string()};
            },
            port_);
        if (chdir(previous) != 0) throw std::runtime_error("chdir");
    }
    std::string url() const { return "https://localhost:" + std::to_string(port_) + "/one.crl"; }

private:
    orvalis::test::TempDir dir_;
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

TEST(CrlOverHttps, FetchedOnceThePeerVerifiesAndRefusedWithTheProductVerifier) {
    crlpeers::CaWithCrl ca("/C=PL/O=Test/CN=CA TLS", "C=PL,O=Test,CN=CA TLS");
    CrlOverTls server(ca.crlDer);
    for (const bool trusting : {true, false}) {
        SCOPED_TRACE(trusting ? "test verifier" : "product verifier");
        tls_test::EngineContext engine;
        ORVctx *ctx = engine.get();
        ctx->cfgManager.currentProfile()->setUseSystemProxySettings(false);
        std::unique_ptr<QUENZELLIBS::Abs_Socket> first(ctx->netManager.createSocket(kUrlHttps));
        if (trusting)
            ctx->netManager.tlsFactory->configuration()->setKeyServices(
                std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
        MemFile sink;
        ReportStream report(&sink);
        NetworkManager::CrlList crls;
        EXPECT_EQ(ctx->netManager.queryForCRL(server.url(), ca.crl.tbsCertList.issuer, crls, false, &report, true),
                  trusting ? 0 : 25)
            << crlpeers::reportText(sink);
        EXPECT_EQ(crls.size(), trusting ? 1u : 0u);
    }
}

}  // namespace
