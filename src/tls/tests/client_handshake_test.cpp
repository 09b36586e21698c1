/*
 * Runs the TLS client against a real openssl s_server process over a loopback socket and checks
 * the handshake result, the alert or the echoed line. The fixture makes one set of keys and
 * certificates for the suite; each test starts a server with chosen flags, connects, and hands
 * client and socket to run, which does the handshake and one round trip of data. Server name and
 * resumption parameters are set before run, because its first call already writes the ClientHello.
 * Table rows whose server cannot start are skipped, and a table test is skipped only when no row
 * ran.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/tls/tls_tables.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_socket.h"
#include "src/tls/tests/tls_test_suites.h"
#include "src/tls/tls_client.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using namespace TLSAPI;
using tls_test::allSuites;
using tls_test::allVersions;
using tls_test::connectTo;
using tls_test::receive;
using tls_test::sendAll;
namespace ot = orvalis::test;

namespace {

// Collects what one call of run saw. A run that stops early keeps the defaults for the stages it
// did not reach, so status 0 and an empty echoed mark a handshake that did not finish, even where
// result is TLS_OK.
struct Outcome {
    int result = -1;      // the failing unprotect result, 0 when the handshake completed
    int alert = -1;       // our alert description on result 3
    int status = 0;       // getHandshakeStatus
    std::string echoed;   // application data after the handshake
};

// Drives `client` over `fd`: the handshake, then "ping\n" to the echoing peer.
// `octets` feeds every received byte on its own; `close` then asks the peer
// to end the session cleanly, which keeps it resumable.
Outcome run(TLSClientConnection &client, int fd, bool octets, bool close = false) {
    Outcome outcome;
    ByteVector out, data;
    int length = 0;
    // With no input and length 0 this call only produces the ClientHello in out, which has to
    // reach the peer before anything can be received.
    outcome.result = client.unprotect(nullptr, length, out, data);
    if (outcome.result != TLS_OK) return outcome;
    sendAll(fd, out);
    // Feeds `bytes`; false when the call failed (the alert sent to the peer).
    const auto feed = [&](const ByteVector &bytes) {
        // In octet mode the 5-octet header of one record alone takes five calls, so the client
        // must keep partial records between them. Otherwise the whole received block goes in at
        // once, whatever records it holds.
        const std::size_t step = octets ? 1 : bytes.size();
        for (std::size_t at = 0; at < bytes.size(); at += step) {
            out.clear();
            length = static_cast<int>(step);
            const int r = client.unprotect(bytes.data() + at, length, out, data);
            // Sent before the result is looked at: on failure out holds our alert, and returning
            // first would keep it from the peer.
            sendAll(fd, out);
            // TLS_NEW_RESUMPTION_PARAMETERS is excepted because a TLS 1.3 server sends its tickets
            // after the handshake, here around the time of the echo. Taking it for a failure would
            // end the run before the line came back.
            if (r >= TLS_BAD_STATE && r != TLS_NEW_RESUMPTION_PARAMETERS) {
                outcome.result = r;
                int level = 0;
                client.getAlert(level, outcome.alert);
                return false;
            }
        }
        return true;
    };
    // Status stays 0 until the handshake is done, then becomes 1 for a full handshake or 2 for a
    // resumed one. If nothing more arrives, the return leaves result at TLS_OK and status at 0,
    // which is why tests also look at status or echoed.
    while (client.getHandshakeStatus() == 0) {
        const ByteVector bytes = receive(fd);
        if (bytes.empty()) return outcome;
        if (!feed(bytes)) return outcome;
    }
    outcome.status = client.getHandshakeStatus();
    const std::string ping = "ping\n";
    out.clear();
    outcome.result = client.protect(reinterpret_cast<const std::uint8_t *>(ping.data()), ping.size(), out);
    if (outcome.result != TLS_OK) return outcome;
    sendAll(fd, out);
    // The peer sends the line back reversed, "gnip" and a newline. Four octets are enough, as the
    // tests compare just the first four; the newline may or may not have come by then.
    while (data.size() < 4) {
        const ByteVector bytes = receive(fd);
        if (bytes.empty() || !feed(bytes)) break;
    }
    outcome.echoed.assign(data.begin(), data.end());
    if (close) {
        // The outcome is settled by now, so the results of this exchange are not kept. The peer's
        // answer is read off the socket but not fed to the client, whose resumption parameters the
        // caller can still export.
        const std::string line = "CLOSE\n";
        out.clear();
        client.protect(reinterpret_cast<const std::uint8_t *>(line.data()), line.size(), out);
        sendAll(fd, out);
        receive(fd);  // the peer's close_notify
    }
    return outcome;
}

// A CA, a second CA the client does not trust, RSA and ECDSA server certificates for orvalis.test.
class ClientHandshake : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory comes first because the keys and certificates below are made under its
        // path; the keys come before the certificates that carry them.
        dir = std::make_unique<ot::TempDir>();
        const auto caKey = ot::opensslGenKey(dir->path(), "ca", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto otherKey = ot::opensslGenKey(dir->path(), "other", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        // rsaKey and ecKey each serve two certificates, one for a server and one for a client.
        // These differ in subject and in extendedKeyUsage, serverAuth against clientAuth.
        const auto rsaKey = ot::opensslGenKey(dir->path(), "rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        const auto ecKey = ot::opensslGenKey(dir->path(), "ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"});
        ca = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "ca", caKey, {}));
        // Self-signed like ca, but it issues none of the certificates below. A client that trusts
        // this one alone therefore meets rsaServer as coming from an unknown CA.
        otherCa = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "other", otherKey, {}));
        // The host name check depends on this DNS name: tests that must succeed set orvalis.test
        // as the server name, and a client asking for other.test is refused.
        const std::string server = "subjectAltName = DNS:orvalis.test\nextendedKeyUsage = serverAuth";
        rsaServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "rsaserver", rsaKey, "orvalis.test", "21", *ca, server));
        ecServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "ecserver", ecKey, "orvalis.test", "22", *ca, server));
        rsaClient = std::make_unique<ot::OpensslCert>(ot::opensslIssued(dir->path(), "rsaclient", rsaKey,
                                                                        "Jan Kowalski", "23", *ca,
                                                                        "extendedKeyUsage = clientAuth"));
        ecClient = std::make_unique<ot::OpensslCert>(ot::opensslIssued(dir->path(), "ecclient", ecKey,
                                                                       "Anna Nowak", "24", *ca,
                                                                       "extendedKeyUsage = clientAuth"));
    }
    static void TearDownTestSuite() {
        ca.reset();
        otherCa.reset();
        rsaServer.reset();
        ecServer.reset();
        rsaClient.reset();
        ecClient.reset();
        // Released last, as the certificates name files in this directory.
        dir.reset();
    }

    // `openssl s_server -rev` with `flags` after the certificate (one connection
    // unless they say otherwise); null when it does not start.
    static std::unique_ptr<ot::PeerProcess> startServer(const ot::OpensslCert &cert,
                                                        const std::vector<std::string> &flags, int &port) {
        try {
            // onFreePort passes the port it tries to the lambda as p and reports the one in use
            // through port. Exceptions become null so that a test can skip instead of failing.
            return ot::PeerProcess::onFreePort(
                [&](int p) {
                    std::vector<std::string> argv{"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(p),
                                                  "-cert", cert.certPem.string(), "-key", cert.keyPem.string(),
                                                  "-rev"};
                    argv.insert(argv.end(), flags.begin(), flags.end());
                    // With one connection s_server ends by itself afterwards. A caller that needs
                    // more passes its own -naccept, as the resumption test does with 2, and then
                    // nothing is added.
                    if (std::find(flags.begin(), flags.end(), "-naccept") == flags.end())
                        argv.insert(argv.end(), {"-naccept", "1"});
                    return argv;
                },
                port);
        } catch (const std::exception &) {
            return nullptr;
        }
    }

    static std::unique_ptr<ot::TempDir> dir;
    static std::unique_ptr<ot::OpensslCert> ca, otherCa, rsaServer, ecServer, rsaClient, ecClient;
};

std::unique_ptr<ot::TempDir> ClientHandshake::dir;
std::unique_ptr<ot::OpensslCert> ClientHandshake::ca, ClientHandshake::otherCa, ClientHandshake::rsaServer,
    ClientHandshake::ecServer, ClientHandshake::rsaClient, ClientHandshake::ecClient;

// The key services of a user with one certificate.
class UserKeys : public tls_test::UserKeyServices {
public:
    UserKeys(const ot::OpensslCert &user, const std::filesystem::path &caPem)
        : UserKeyServices(user.keyPem, user.der, caPem) {}
};

}  // namespace

// Our client, offering TLS 1.0 to 1.3 and every suite, against s_server
// limited to one version and suite; the echoed line proves both directions.
TEST_F(ClientHandshake, CompletesAgainstOpensslServer) {
    struct Case {
        const char *what;
        // Picks the server certificate, which has to match the suite: ECDHE-ECDSA cannot be served
        // with the RSA one. TLS 1.3 suites name no signature type, so there either certificate
        // would do.
        bool ecdsa;
        // In the TLS 1.0 and 1.1 rows @SECLEVEL=0 is needed because current OpenSSL libraries
        // refuse these versions at their default level. -max_send_frag 512 splits messages over
        // records: the 2048-bit key and signature in the RSA certificate take 256 + 256 octets by
        // themselves, so the Certificate message cannot fit in one. -groups P-384 brings a
        // HelloRetryRequest because the client's first key share is for P-256.
        std::vector<std::string> flags;
        bool octets;
    } cases[] = {
        {"TLS 1.2 ECDHE-RSA AES-128-GCM", false, {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}, false},
        {"TLS 1.2 ECDHE-ECDSA AES-256-GCM", true, {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES256-GCM-SHA384"}, false},
        {"TLS 1.2 ECDHE-RSA AES-128-CBC-SHA256, one octet at a time", false,
         {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA256"}, true},
        {"TLS 1.2 ECDHE-ECDSA AES-256-CBC-SHA384", true, {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES256-SHA384"}, false},
        {"TLS 1.2 DHE-RSA AES-256-CBC-SHA256", false, {"-tls1_2", "-cipher", "DHE-RSA-AES256-SHA256:@SECLEVEL=0"},
         false},
        {"TLS 1.2 RSA key transport AES-128-CBC-SHA256", false, {"-tls1_2", "-cipher", "AES128-SHA256"}, false},
        {"TLS 1.1 DHE-RSA AES-256-CBC", false, {"-tls1_1", "-cipher", "DHE-RSA-AES256-SHA:@SECLEVEL=0"}, false},
        {"TLS 1.0 ECDHE-RSA AES-128-CBC", false, {"-tls1", "-cipher", "ECDHE-RSA-AES128-SHA:@SECLEVEL=0"}, false},
        {"TLS 1.0 RSA key transport AES-256-CBC", false, {"-tls1", "-cipher", "AES256-SHA:@SECLEVEL=0"}, false},
        {"TLS 1.3 AES-128-GCM P-256, RSA", false,
         {"-tls1_3", "-ciphersuites", "TLS_AES_128_GCM_SHA256", "-groups", "P-256"}, false},
        {"TLS 1.3 AES-256-GCM P-256, ECDSA, one octet at a time", true,
         {"-tls1_3", "-ciphersuites", "TLS_AES_256_GCM_SHA384", "-groups", "P-256"}, true},
        {"TLS 1.2 in records of 512 bytes", false, {"-tls1_2", "-max_send_frag", "512"}, false},
        {"TLS 1.3 in records of 512 bytes", false, {"-tls1_3", "-max_send_frag", "512"}, false},
        {"TLS 1.3 HelloRetryRequest for P-384", true,
         {"-tls1_3", "-ciphersuites", "TLS_AES_128_GCM_SHA256", "-groups", "P-384"}, false},
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!tls_test::opensslHasCipher(c.flags)) {
            skipped.skip(c.what, "openssl lacks the suite");
            continue;
        }
        int port = 0;
        auto server = startServer(c.ecdsa ? *ecServer : *rsaServer, c.flags, port);
        if (!server) {
            skipped.skip(c.what, "openssl s_server did not start");
            continue;
        }
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        // Declared before client, which is given its address, so it is destroyed after it. The CA
        // passed here is the one the server certificate must chain to.
        tls_test::OpensslKeyServices keys("", ca->certPem);
        TLSClientConnection client(&keys, allSuites(), allVersions());
        ASSERT_EQ(client.init(), TLS_OK);
        client.setServerName("orvalis.test");
        const Outcome outcome = run(client, fd, c.octets);
        ::close(fd);
        EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << client.getIntErrorDesc() << "\n"
                                          << server->err();
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.echoed.substr(0, 4), "gnip");
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// Servers the client must not accept end with our fatal alert.
TEST_F(ClientHandshake, RefusesServersItCannotTrust) {
    struct Case {
        const char *what;
        std::vector<std::string> flags;
        const char *serverName;
        bool trustOtherCa;
        // 42 is bad_certificate and 48 unknown_ca. Each row has one thing wrong, the name or the
        // CA. An empty serverName is refused like a wrong one, so leaving the name out does not
        // turn the host check off.
        int alert;
    } cases[] = {
        {"TLS 1.2, certificate for another host", {"-tls1_2"}, "other.test", false, 42},
        {"TLS 1.3, certificate for another host", {"-tls1_3"}, "other.test", false, 42},
        {"TLS 1.3, no server name given", {"-tls1_3"}, "", false, 42},
        {"TLS 1.2, unknown CA", {"-tls1_2"}, "orvalis.test", true, 48},
        {"TLS 1.3, unknown CA", {"-tls1_3"}, "orvalis.test", true, 48},
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int port = 0;
        auto server = startServer(*rsaServer, c.flags, port);
        if (!server) {
            skipped.skip(c.what, "openssl s_server did not start");
            continue;
        }
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        tls_test::OpensslKeyServices keys("", c.trustOtherCa ? otherCa->certPem : ca->certPem);
        TLSClientConnection client(&keys, allSuites(), allVersions());
        ASSERT_EQ(client.init(), TLS_OK);
        client.setServerName(c.serverName);
        const Outcome outcome = run(client, fd, false);
        ::close(fd);
        EXPECT_EQ(outcome.result, TLS_ALERT_RECORDED);
        EXPECT_EQ(outcome.alert, c.alert) << client.getIntErrorDesc();
        // When the handshake fails, run returns before it copies the status, so the client is
        // asked directly; 0 shows that the refusal came before completion.
        EXPECT_EQ(client.getHandshakeStatus(), 0);
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// A second connection resumes the first: TLS 1.2 by session id, TLS 1.3 by
// one of the tickets the server sent; each exported ticket is handed out once.
TEST_F(ClientHandshake, ResumesWithOpensslServer) {
    struct Case {
        const char *what;
        std::vector<std::string> flags;
    } cases[] = {
        {"TLS 1.2 session id", {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}},
        {"TLS 1.3 ticket", {"-tls1_3", "-ciphersuites", "TLS_AES_128_GCM_SHA256"}},
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int port = 0;
        std::vector<std::string> flags = c.flags;
        // Both connections must reach the same process, because the session cache and the ticket
        // keys live in it. With the default of one, the server would be gone before the second
        // connect.
        flags.insert(flags.end(), {"-naccept", "2"});
        auto server = startServer(*rsaServer, flags, port);
        if (!server) {
            skipped.skip(c.what, "openssl s_server did not start");
            continue;
        }
        tls_test::OpensslKeyServices keys("", ca->certPem);
        ByteVector parameters;
        {
            const int fd = connectTo(port);
            ASSERT_GE(fd, 0);
            TLSClientConnection first(&keys, allSuites(), allVersions());
            ASSERT_EQ(first.init(), TLS_OK);
            first.setServerName("orvalis.test");
            const Outcome outcome = run(first, fd, false, true);
            ::close(fd);
            ASSERT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << first.getIntErrorDesc();
            EXPECT_EQ(outcome.status, 1);
            // Exported only after run: TLS 1.3 tickets follow the handshake and are taken in while
            // run waits for the echo.
            ASSERT_EQ(first.getResumeParams(parameters), TLS_OK);
            if (first.getVersion() == TLS_VERSION_34) {
                // openssl sends two tickets: the second export takes the other, a third finds none.
                ByteVector again;
                EXPECT_EQ(first.getResumeParams(again), TLS_OK);
                EXPECT_NE(again, parameters);
                EXPECT_EQ(first.getResumeParams(again), TLS_NOT_APPLICABLE);
            }
        }
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        TLSClientConnection second(&keys, allSuites(), allVersions());
        ASSERT_EQ(second.init(), TLS_OK);
        second.setServerName("orvalis.test");
        // Must precede run, since the ClientHello has to carry the session id or the ticket.
        ASSERT_EQ(second.setResumeParams(parameters.data(), parameters.size()), TLS_OK);
        const Outcome outcome = run(second, fd, false);
        ::close(fd);
        EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << second.getIntErrorDesc() << "\n"
                                          << server->err();
        // 2 means resumed. Without this check a quiet fall back to a full handshake, status 1,
        // would pass, as the echo works either way.
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.echoed.substr(0, 4), "gnip");
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// Client authentication: a certificate when the server asks for one, or with
// option 8 an empty Certificate when none is installed; without option 8 the
// client refuses with handshake_failure.
TEST_F(ClientHandshake, AuthenticatesWithItsCertificate) {
    struct Case {
        const char *what;
        const ot::OpensslCert *user;
        // -Verify makes a client certificate compulsory for s_server, while -verify only asks for
        // one, which lets the option 8 rows complete with an empty Certificate.
        std::vector<std::string> flags;
        int option8;
        int result;
        int alert;
    } cases[] = {
        {"TLS 1.2 RSA certificate", rsaClient.get(), {"-tls1_2", "-Verify", "1"}, 0, TLS_OK, -1},
        {"TLS 1.2 ECDSA certificate", ecClient.get(),
         {"-tls1_2", "-Verify", "1", "-cipher", "ECDHE-ECDSA-AES128-GCM-SHA256"}, 0, TLS_OK, -1},
        // The key's own type signs, from the server's list (RFC 5246 7.4.8).
        {"TLS 1.2 ECDSA certificate on an ECDHE-RSA suite", ecClient.get(),
         {"-tls1_2", "-Verify", "1", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}, 0, TLS_OK, -1},
        {"TLS 1.2 RSA certificate on an ECDHE-ECDSA suite", rsaClient.get(),
         {"-tls1_2", "-Verify", "1", "-cipher", "ECDHE-ECDSA-AES128-GCM-SHA256"}, 0, TLS_OK, -1},
        {"TLS 1.2 RSA certificate, CBC-SHA suite, SHA-256 signatures requested", rsaClient.get(),
         {"-tls1_2", "-Verify", "1", "-cipher", "ECDHE-RSA-AES128-SHA", "-client_sigalgs", "RSA+SHA256:ECDSA+SHA256"},
         0, TLS_OK, -1},
        {"TLS 1.2 ECDSA certificate, CBC-SHA suite, SHA-384 signatures requested", ecClient.get(),
         {"-tls1_2", "-Verify", "1", "-cipher", "ECDHE-RSA-AES256-SHA", "-client_sigalgs", "ECDSA+SHA384"}, 0, TLS_OK,
         -1},
        {"TLS 1.3 RSA-PSS", rsaClient.get(), {"-tls1_3", "-Verify", "1"}, 0, TLS_OK, -1},
        {"TLS 1.3 ECDSA", ecClient.get(), {"-tls1_3", "-Verify", "1"}, 0, TLS_OK, -1},
        {"TLS 1.2 none installed, option 8", nullptr, {"-tls1_2", "-verify", "1"}, 1, TLS_OK, -1},
        {"TLS 1.2 none installed", nullptr, {"-tls1_2", "-verify", "1"}, 0, TLS_ALERT_RECORDED, 40},
        {"TLS 1.3 none installed, option 8", nullptr, {"-tls1_3", "-verify", "1"}, 1, TLS_OK, -1},
        {"TLS 1.3 none installed", nullptr, {"-tls1_3", "-verify", "1"}, 0, TLS_ALERT_RECORDED, 40},
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int port = 0;
        std::vector<std::string> flags = c.flags;
        flags.insert(flags.end(), {"-CAfile", ca->certPem.string()});
        // Looks for this exact suite name, not for ECDHE-ECDSA in general. A new row with another
        // ECDSA-authenticated suite would get rsaServer, with which it cannot be negotiated,
        // unless the search is widened.
        const bool ecdsaSuite = std::find(flags.begin(), flags.end(), "ECDHE-ECDSA-AES128-GCM-SHA256") != flags.end();
        auto server = startServer(ecdsaSuite ? *ecServer : *rsaServer, flags, port);
        if (!server) {
            skipped.skip(c.what, "openssl s_server did not start");
            continue;
        }
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        std::unique_ptr<tls_test::OpensslKeyServices> keys;
        if (c.user)
            keys = std::make_unique<UserKeys>(*c.user, ca->certPem);
        else
            keys = std::make_unique<tls_test::OpensslKeyServices>("", ca->certPem);
        std::map<int, int> options = allVersions();
        options[TLS_OPTION_ALLOW_EMPTY_USER_CERT] = c.option8;
        TLSClientConnection client(keys.get(), allSuites(), options);
        ASSERT_EQ(client.init(), TLS_OK);
        client.setServerName("orvalis.test");
        const Outcome outcome = run(client, fd, false);
        ::close(fd);
        EXPECT_EQ(outcome.result, c.result) << "alert " << outcome.alert << ": " << client.getIntErrorDesc() << "\n"
                                            << server->err();
        if (c.result == TLS_OK) {
            // In TLS 1.3 the client is done once its own Finished is out, before the server has
            // judged the certificate. The echo is therefore the proof that the server accepted it.
            EXPECT_EQ(outcome.echoed.substr(0, 4), "gnip") << server->err();
        } else {
            EXPECT_EQ(outcome.alert, c.alert);
        }
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}


// A TLS 1.3 server that does not know the ticket (another process, other
// ticket keys) answers without pre_shared_key: a full handshake follows, the
// tickets are dropped and new resumption parameters are reported.
TEST_F(ClientHandshake, FullHandshakeWhenTheTicketIsDeclined) {
    tls_test::OpensslKeyServices keys("", ca->certPem);
    ByteVector parameters;
    {
        // This server ends with the block, so the one started below is a new process; only
        // parameters passes from one connection to the other.
        int port = 0;
        auto server = startServer(*rsaServer, {"-tls1_3"}, port);
        if (!server) GTEST_SKIP() << "openssl s_server did not start";
        const int fd = connectTo(port);
        ASSERT_GE(fd, 0);
        TLSClientConnection first(&keys, allSuites(), allVersions());
        ASSERT_EQ(first.init(), TLS_OK);
        first.setServerName("orvalis.test");
        ASSERT_EQ(run(first, fd, false).result, TLS_OK);
        ::close(fd);
        ASSERT_EQ(first.getResumeParams(parameters), TLS_OK);
    }
    int port = 0;
    auto server = startServer(*rsaServer, {"-tls1_3"}, port);
    if (!server) GTEST_SKIP() << "openssl s_server did not start";
    const int fd = connectTo(port);
    ASSERT_GE(fd, 0);
    TLSClientConnection second(&keys, allSuites(), allVersions());
    ASSERT_EQ(second.init(), TLS_OK);
    second.setServerName("orvalis.test");
    ASSERT_EQ(second.setResumeParams(parameters.data(), parameters.size()), TLS_OK);
    // Imported parameters do not count as new ones. If they did, the same call after the run would
    // prove nothing.
    EXPECT_FALSE(second.takeNewResumptionParameters());
    const Outcome outcome = run(second, fd, false);
    ::close(fd);
    EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << second.getIntErrorDesc();
    // 1, not 2: the declined ticket costs a full handshake but raises no error.
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(second.takeNewResumptionParameters());
    EXPECT_EQ(outcome.echoed.substr(0, 4), "gnip");
}
