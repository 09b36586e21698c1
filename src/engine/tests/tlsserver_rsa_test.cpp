// The TLS server's RSA key exchange decrypted by the key manager: our
// server on a key-file profile's RSA key and certificate answers
// `openssl s_client -cipher AES128-SHA256 -tls1_2`, and an encrypted
// pre-master secret out of range fails only at the client's Finished.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tls_engineservices.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tests/tls_test_socket.h"
#include "src/tls/tests/tls_test_suites.h"
#include "src/tls/tls_client.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_server.h"
#include "src/tls/tls_sessioncache.h"
#include "testsupport/bn_oracle.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/rsa_oracle.h"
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

// A server on a key-file profile whose RSA key and certificate are `cert`'s.
class KeyFileServer {
public:
    // The key and certificate into the key manager, then the server's init.
    void load(const OpensslCert &cert) {
        runChecked({"openssl", "rsa", "-in", cert.keyPem.string(), "-traditional", "-outform", "DER", "-out",
                    dir.file("key.der").string()});
        const Bytes keyDer = readFileBytes(dir.file("key.der"));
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
        ASSERT_EQ(server.init(), TLSAPI::TLS_OK);
    }

    TempDir dir;
    tls_test::EngineContext engine;
    // The configuration holds no key of its own.
    TLSAPI::TLSEngineServices services{engine.get(), std::make_shared<TLSAPI::TLSSoftwareKeyServices>(), false};
    TLSAPI::TLSSessionCache cache;
    TLSAPI::TLSServerConnection server{&services, tls_test::allSuites(), tls_test::allVersions(), cache};
};

TEST(TlsServerRsaKeyExchange, KeyFileKeyDecryptsThePreMasterSecret) {
    KeyFileServer host;
    ASSERT_NO_FATAL_FAILURE(host.load(TestPki::get().rsaServer));
    tls_test::Listener listener;
    PeerProcess client({"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(listener.port), "-tls1_2",
                        "-cipher", "AES128-SHA256", "-CAfile", TestPki::get().ca.certPem.string(),
                        "-verify_return_error"});
    client.writeStdin("ping\n");
    const int fd = listener.accept();
    ASSERT_GE(fd, 0) << client.err();
    const int served = serve(host.server, fd);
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

// A TLS 1.2 client whose encrypted pre-master secret is `edit` of the one
// it made, its own transcript and keys following what it sends: what an
// attacker in its place would send.
class EditingClient : public TLSAPI::TLSClientConnection {
public:
    using Edit = std::function<TLSAPI::ByteVector(const TLSAPI::ByteVector &)>;
    EditingClient(TLSAPI::TLSKeyServices *keys, Edit edit)
        : TLSClientConnection(keys, {kSuite}, {{TLSAPI::TLS_OPTION_USE_VERSION_12, 1}}), edit(std::move(edit)) {}

    static constexpr std::uint32_t kSuite = 0x003C;  // TLS_RSA_WITH_AES_128_CBC_SHA256

    // The ServerHelloDone answered with the edited ClientKeyExchange and the Finished.
    int processMessage(TLSAPI::HandshakeMsg *message, TLSAPI::ByteVector &out) override {
        if (!message || message->getHandshakeType() != 14 || !pendingRead || !pendingWrite)
            return TLSClientConnection::processMessage(message, out);
        securityParams.addHandshakeMessage(*message);
        TLSAPI::ClientKeyExchangeMsg exchange(0, context);
        TLSAPI::TLSSecretBytes preMaster;
        std::string text;
        if (pendingRead->generatePreMasterSecret(preMaster, text) != TLSAPI::IO_OK ||
            !exchange.generate(peerKey.rsaCertificateKey, preMaster))
            return fail(80);
        exchange.encryptedPreMaster = edit(exchange.encryptedPreMaster);
        exchange.updateLength();
        if (const int result = createRecord(exchange, out); result != TLSAPI::TLS_OK) return result;
        securityParams.computeMasterSecret(preMaster.data(), preMaster.size(), pendingRead->getHash());
        securityParams.computeKeys(*pendingWrite, *pendingRead);
        if (const int result = sendFinished(out); result != TLSAPI::TLS_OK) return result;
        setCurrentStep(TLSAPI::HS_WAIT_CHANGE_CIPHER_SPEC);
        return TLSAPI::TLS_OK;
    }

private:
    Edit edit;
};

bool failed(int result) { return result >= TLSAPI::TLS_BAD_STATE && result != TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS; }

// The server's result of the handshake between the two (0 when it completes).
int handshake(TLSAPI::TLSClientConnection &client, TLSAPI::TLSServerConnection &server) {
    TLSAPI::ByteVector toServer, toClient, data;
    int length = 0;
    if (failed(client.unprotect(nullptr, length, toServer, data))) return -1;
    while (!toServer.empty()) {
        length = static_cast<int>(toServer.size());
        const int served = server.unprotect(toServer.data(), length, toClient, data);
        toServer.clear();
        if (failed(served) || toClient.empty()) return served;
        length = static_cast<int>(toClient.size());
        const int answered = client.unprotect(toClient.data(), length, toServer, data);
        toClient.clear();
        if (failed(answered)) {
            int level = 0, alert = 0;
            client.getAlert(level, alert);
            ADD_FAILURE() << "client " << answered << " alert " << alert << ": " << client.getIntErrorDesc();
            return -1;
        }
    }
    return TLSAPI::TLS_OK;
}

// An encrypted pre-master secret not below n (c + n, the residue of the
// client's c; n; k octets 0xFF) or shorter than the modulus goes on with
// the server's random substitute, as a bad padding does: the handshake
// fails only at the client's Finished, with bad_record_mac, never with an
// alert of its own before. A 2047-bit key leaves room for c + n in k octets
// whatever c is.
TEST(TlsServerRsaKeyExchange, PreMasterSecretNotBelowTheModulusFailsAtTheFinished) {
    TempDir dir;
    const TestPki &pki = TestPki::get();
    const OpensslCert cert = opensslIssued(
        dir.path(), "narrow", opensslGenKey(dir.path(), "narrow", {"RSA", "-pkeyopt", "rsa_keygen_bits:2047"}),
        "localhost", "41", pki.ca, "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth");
    const Bn n(RsaPeer::fromPem(cert.keyPem).parts().n);
    const auto bytes = [](const Bytes &b) { return TLSAPI::ByteVector(b.begin(), b.end()); };
    const struct {
        const char *name;
        EditingClient::Edit edit;
        bool completes;
    } rows[] = {
        {"untouched", [](const TLSAPI::ByteVector &c) { return c; }, true},
        {"c + n", [&](const TLSAPI::ByteVector &c) { return bytes((Bn(Bytes(c.begin(), c.end())) + n).bytes(256)); },
         false},
        {"n", [&](const TLSAPI::ByteVector &) { return bytes(n.bytes(256)); }, false},
        {"all 0xFF", [](const TLSAPI::ByteVector &) { return TLSAPI::ByteVector(256, 0xFF); }, false},
        {"k - 1 octets", [](const TLSAPI::ByteVector &c) { return TLSAPI::ByteVector(c.begin() + 1, c.end()); },
         false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        KeyFileServer host;
        ASSERT_NO_FATAL_FAILURE(host.load(cert));
        tls_test::OpensslKeyServices clientKeys("", pki.ca.certPem);
        EditingClient client(&clientKeys, row.edit);
        ASSERT_EQ(client.init(), TLSAPI::TLS_OK);
        client.setServerName("localhost");
        const int served = handshake(client, host.server);
        if (row.completes) {
            EXPECT_EQ(served, TLSAPI::TLS_OK) << host.server.getIntErrorDesc();
            EXPECT_EQ(host.server.getHandshakeStatus(), 1);
            continue;
        }
        int level = 0, alert = -1;
        host.server.getAlert(level, alert);
        EXPECT_EQ(served, TLSAPI::TLS_ALERT_RECORDED);
        EXPECT_EQ(alert, 20) << host.server.getIntErrorDesc();
        EXPECT_EQ(host.server.getCurrentStep(), TLSAPI::HS_WAIT_FINISHED);
    }
}

}  // namespace
