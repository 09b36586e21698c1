// The TLS server's RSA key exchange decrypted by the key manager: our
// server on a key-file profile's RSA key and certificate answers
// `openssl s_client -cipher AES128-SHA256 -tls1_2`.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tls_engineservices.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tests/tls_test_socket.h"
#include "src/tls/tests/tls_test_suites.h"
#include "src/tls/tls_server.h"
#include "src/tls/tls_sessioncache.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using tls_test::TestPki;

namespace {

// The handshake on `fd`, then "pong\n" for the client's "ping": the
// unprotect result that ended it (0 when served).
int serve(TLSAPI::TLSServerConnection &server, int fd) {
    TLSAPI::ByteVector out, data;
    const auto feed = [&](const TLSAPI::ByteVector &bytes) {
        out.clear();
        int length = static_cast<int>(bytes.size());
        const int r = server.unprotect(bytes.data(), length, out, data);
        tls_test::sendAll(fd, out);
        return r;
    };
    while (server.getHandshakeStatus() == 0 || data.size() < 5) {
        const TLSAPI::ByteVector bytes = tls_test::receive(fd);
        if (bytes.empty()) return -1;
        if (const int r = feed(bytes); r >= TLSAPI::TLS_BAD_STATE && r != TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS)
            return r;
    }
    const std::string pong = "pong\n";
    out.clear();
    const int r = server.protect(reinterpret_cast<const std::uint8_t *>(pong.data()), pong.size(), out);
    tls_test::sendAll(fd, out);
    return r;
}

TEST(TlsServerRsaKeyExchange, KeyFileKeyDecryptsThePreMasterSecret) {
    TempDir dir;
    const OpensslCert &cert = TestPki::get().rsaServer;
    runChecked({"openssl", "rsa", "-in", cert.keyPem.string(), "-traditional", "-outform", "DER", "-out",
                dir.file("key.der").string()});
    const Bytes keyDer = readFileBytes(dir.file("key.der"));

    tls_test::EngineContext engine;
    ORVctx *ctx = engine.get();
    ASSERT_EQ(ctx->cfgManager.setProfile(createProfile(ORVPROFILE_PKCS12)), 0);
    KeyManager &km = ctx->keyManager;
    ASSERT_EQ(km.seedGenerators(reinterpret_cast<const std::uint8_t *>("seed"), 4), EKM_OK);
    km.encCert = std::make_shared<SignedCertificate>();
    ASSERT_GT(km.encCert->readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    km.sgnCert = km.encCert;
    ASSERT_GT(km.rsaSignKey.readFrom(keyDer.data(), static_cast<int>(keyDer.size()), 0), 0);
    // The certificate is its own path; what counts is the client's check of it.
    ctx->cfgManager.setOption(TLSAPI::TLSEngineServices::OPTION_SKIP_CERTIFICATE_CHECKS, 1, true);

    // The configuration holds no key of its own.
    TLSAPI::TLSEngineServices services(ctx, std::make_shared<TLSAPI::TLSSoftwareKeyServices>(), false);
    TLSAPI::TLSSessionCache cache;
    TLSAPI::TLSServerConnection server(&services, tls_test::allSuites(), tls_test::allVersions(), cache);
    ASSERT_EQ(server.init(), TLSAPI::TLS_OK);

    tls_test::Listener listener;
    PeerProcess client({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(listener.port), "-tls1_2",
                        "-cipher", "AES128-SHA256", "-CAfile", TestPki::get().ca.certPem.string(),
                        "-verify_return_error"});
    client.writeStdin("ping\n");
    const int fd = listener.accept();
    ASSERT_GE(fd, 0) << client.err();
    const int served = serve(server, fd);
    for (int i = 0; i < 100 && client.out().find("pong") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    client.closeStdin();
    ::close(fd);
    client.stop();
    const std::string said = client.out() + client.err();
    EXPECT_EQ(served, TLSAPI::TLS_OK) << said;
    EXPECT_NE(said.find("AES128-SHA256"), std::string::npos) << said;
    EXPECT_NE(said.find("pong"), std::string::npos) << said;
}

}  // namespace
