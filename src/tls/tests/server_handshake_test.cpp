/*
 * Runs the server connection against `openssl s_client` over a loopback socket, so that the peer
 * is an independent TLS implementation. runClient() starts s_client, types into it from a second
 * thread and hands the accepted socket to serve(), which feeds the received bytes into
 * unprotect(), sends back what it writes and answers the ping with a pong. The tests then judge
 * the ServerOutcome, the state of the server connection and the text s_client printed. A row whose
 * first client does not connect counts as skipped. The session cache is declared before the Server
 * that uses it, and the resumption test passes one cache to several servers in turn.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_socket.h"
#include "src/tls/tests/tls_test_suites.h"
#include "src/tls/tls_server.h"
#include "src/tls/tls_sessioncache.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using namespace TLSAPI;
namespace ot = orvalis::test;

namespace {

struct ServerOutcome {
    // It also stays -1 when the client closes before the handshake is done, since serve() then
    // returns without setting it. On a served connection it is the result of writing the pong.
    int result = -1;         // the failing unprotect result, 0 when served; -2 when nobody connected
    int alert = -1;          // our alert description on result 3
    // Taken once, right after the handshake: 0 is unfinished, 1 full and 2 resumed. A later
    // renegotiation does not change it.
    int status = 0;          // getHandshakeStatus
    std::string received;    // application data after the handshake
    std::string clientOut;   // what s_client printed
};

// Serves one connection on `fd`: the handshake, then "pong\n" for the client's "ping".
void serve(TLSServerConnection &server, int fd, ServerOutcome &outcome) {
    ByteVector out, data;
    // One step of the connection: bytes in, answer out, false on a fatal result. `data` is not
    // cleared, so application data adds up over the calls, including any that arrives together
    // with the client's Finished.
    const auto feed = [&](const ByteVector &bytes) {
        out.clear();
        int length = static_cast<int>(bytes.size());
        const int r = server.unprotect(bytes.data(), length, out, data);
        // Sent before the result is examined, so that the client still receives what the server
        // wrote when it failed, such as its alert.
        tls_test::sendAll(fd, out);
        if (r >= TLS_BAD_STATE && r != TLS_NEW_RESUMPTION_PARAMETERS) {
            outcome.result = r;
            int level = 0;
            server.getAlert(level, outcome.alert);
            return false;
        }
        return true;
    };
    // An empty read means that nothing more comes from the client. That or a failed feed leaves
    // `status` at 0 and `received` empty, which sets a broken handshake apart from a served one.
    while (server.getHandshakeStatus() == 0) {
        const ByteVector bytes = tls_test::receive(fd);
        if (bytes.empty() || !feed(bytes)) return;
    }
    outcome.status = server.getHandshakeStatus();
    // 5 is the length of "ping\n". A renegotiation or KeyUpdate that comes before the ping also
    // passes through feed() here, without adding to `data`.
    while (data.size() < 5) {
        const ByteVector bytes = tls_test::receive(fd);
        if (bytes.empty() || !feed(bytes)) break;
    }
    outcome.received.assign(data.begin(), data.end());
    const std::string pong = "pong\n";
    out.clear();
    outcome.result = server.protect(reinterpret_cast<const std::uint8_t *>(pong.data()), pong.size(), out);
    tls_test::sendAll(fd, out);
}

// `openssl s_client` against `server`, checking the certificate for
// orvalis.test against `caPem`; null result -2 when s_client did not connect.
// `command` (a line such as "R" for a renegotiation or "K" for a KeyUpdate)
// goes to s_client after the handshake, the ping a second later.
ServerOutcome runClient(TLSServerConnection &server, const std::filesystem::path &caPem,
                        const std::vector<std::string> &flags, const char *command = nullptr) {
    ServerOutcome outcome;
    // Stays -2 unless a connection is accepted, so a test can tell an openssl that does not run or
    // refuses its flags from a handshake that failed.
    outcome.result = -2;
    // Listening starts before s_client does: the port is needed for its command line, and its
    // connect must find a listener.
    tls_test::Listener listener;
    // -verify_return_error makes s_client give up on a chain or host name it cannot verify, where
    // it would otherwise go on. Only so does a completed exchange prove that it accepted the
    // certificate.
    std::vector<std::string> argv{"openssl", "s_client", "-connect", "127.0.0.1:" + std::to_string(listener.port),
                                  "-servername", "orvalis.test", "-verify_hostname", "orvalis.test", "-CAfile",
                                  caPem.string(), "-verify_return_error"};
    argv.insert(argv.end(), flags.begin(), flags.end());
    auto client = std::make_unique<ot::PeerProcess>(argv);
    // A thread of its own, because this one is busy in serve(). Without a command the ping is
    // written at once and waits in the pipe until s_client has finished the handshake.
    std::thread input([&client, command] {
        if (command) {
            // Gives the handshake half a second to finish, as the commands work on an established
            // connection.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            client->writeStdin(std::string(command) + "\n");
            // s_client looks for a command letter only at the start of what it reads, so the pause
            // keeps the command and the ping in separate reads. It also lets the renegotiation or
            // KeyUpdate finish before data follows.
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        client->writeStdin("ping\n");
    });
    const int fd = listener.accept();
    if (fd >= 0) {
        // From here on a connection exists, so whatever goes wrong counts as a failure and is not
        // skipped.
        outcome.result = -1;
        serve(server, fd, outcome);
        // Up to 100 waits of 50 ms, 5 seconds in all, for the pong to pass through s_client into
        // its output. A failed connection does not wait, as no pong will come.
        for (int i = 0; i < 100 && outcome.result == TLS_OK && client->out().find("pong") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Joined on both paths before the client is stopped: the thread uses `client`, and
        // destroying a std::thread that is still joinable ends the program.
        input.join();
        // End of input makes s_client close the connection and exit by itself; it gets 40 waits of
        // 50 ms, 2 seconds, before stop().
        client->closeStdin();
        for (int i = 0; i < 40 && client->running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ::close(fd);
    } else {
        input.join();
    }
    client->stop();
    // Read after stop(), when the output is complete. Both streams are joined because s_client
    // spreads its messages over stdout and stderr.
    outcome.clientOut = client->out() + client->err();
    return outcome;
}

// A CA, RSA-2048, ECDSA P-256 and P-384 server certificates for
// orvalis.test, client certificates of the CA and of a CA nobody trusts.
class ServerHandshake : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        dir = std::make_unique<ot::TempDir>();
        // No capture is needed, as `dir` is a static member. The lambdas make a new key on each
        // call, so no two certificates of this suite share one.
        const auto rsa = [](const char *name) {
            return ot::opensslGenKey(dir->path(), name, {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"});
        };
        const auto ec = [](const char *name, const char *curve) {
            return ot::opensslGenKey(dir->path(), name, {"EC", "-pkeyopt", std::string("ec_paramgen_curve:") + curve});
        };
        // The two CAs come first, as they sign the certificates below. The servers trust only
        // `ca`, so the one certificate issued by `otherCa` plays the client with an unknown
        // issuer.
        ca = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "ca", rsa("ca"), {}));
        otherCa = std::make_unique<ot::OpensslCert>(ot::opensslSelfSigned(dir->path(), "other", ec("other", "P-256"), {}));
        const std::string server = "subjectAltName = DNS:orvalis.test\nextendedKeyUsage = serverAuth";
        const std::string client = "extendedKeyUsage = clientAuth";
        rsaServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "rsaserver", rsa("rsa"), "orvalis.test", "31", *ca, server));
        ecServer = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "ecserver", ec("ec", "P-256"), "orvalis.test", "32", *ca, server));
        // The P-384 key is for the row in which the signature algorithm has to follow the curve:
        // TLS 1.3 ties ecdsa_secp384r1_sha384 to P-384, so SHA-256 is out although the client
        // lists it first.
        ec384Server = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "ec384server", ec("ec384", "P-384"), "orvalis.test", "33", *ca, server));
        rsaClient = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "rsaclient", rsa("rsaclient"), "Jan Kowalski", "34", *ca, client));
        ecClient = std::make_unique<ot::OpensslCert>(
            ot::opensslIssued(dir->path(), "ecclient", ec("ecclient", "P-256"), "Anna Nowak", "35", *ca, client));
        strangerClient = std::make_unique<ot::OpensslCert>(ot::opensslIssued(
            dir->path(), "stranger", rsa("stranger"), "Obcy Klient", "36", *otherCa, client));
    }
    static void TearDownTestSuite() {
        // A list of pointers, as a unique_ptr cannot be copied into one. The directory is removed
        // after the certificates that point into it.
        for (auto *cert : {&ca, &otherCa, &rsaServer, &ecServer, &ec384Server, &rsaClient, &ecClient, &strangerClient})
            cert->reset();
        dir.reset();
    }

    // Key services of `cert` trusting the CA; the connection options enable
    // every version unless `versions` names them, and send two tickets.
    struct Server {
        // `options` is taken by value because it is completed here. Only an empty map is replaced
        // by all versions, so a test that sets any option has to name the versions as well.
        Server(const ot::OpensslCert &cert, TLSSessionCache &cache, std::map<int, int> options)
            : keys(cert.keyPem, cert.der, ca->certPem) {
            keys.addTrustedCa(ca->der);
            if (options.empty()) options = tls_test::allVersions();
            // emplace() adds the two tickets only if the caller has not set this option, so a
            // value passed in wins.
            options.emplace(TLS_OPTION_SESSION_TICKETS, 2);
            connection = std::make_unique<TLSServerConnection>(&keys, tls_test::allSuites(), options, cache);
        }
        // Declared before `connection` and so destroyed after it, because the connection is given
        // a pointer to it. For the same reason a Server should stay where it was built.
        tls_test::UserKeyServices keys;
        std::unique_ptr<TLSServerConnection> connection;
    };

    static std::unique_ptr<ot::TempDir> dir;
    static std::unique_ptr<ot::OpensslCert> ca, otherCa, rsaServer, ecServer, ec384Server, rsaClient, ecClient,
        strangerClient;
};

std::unique_ptr<ot::TempDir> ServerHandshake::dir;
std::unique_ptr<ot::OpensslCert> ServerHandshake::ca, ServerHandshake::otherCa, ServerHandshake::rsaServer,
    ServerHandshake::ecServer, ServerHandshake::ec384Server, ServerHandshake::rsaClient, ServerHandshake::ecClient,
    ServerHandshake::strangerClient;

// The map is not empty, so the Server constructor keeps this one version and adds only the ticket
// option.
std::map<int, int> only(int versionOption) { return {{versionOption, 1}}; }

}  // namespace

// s_client limited to one version and suite against our server enabling
// every version and suite: the suite and version it gets, and "pong" back
// proves that s_client verified our chain and both directions work.
TEST_F(ServerHandshake, ServesOpensslClient) {
    struct Case {
        const char *what;
        const ot::OpensslCert *cert;
        // Rows with @SECLEVEL=0 carry it because OpenSSL's higher security levels can refuse TLS
        // 1.0 and 1.1 or a 1024-bit DH group before our server is even tested.
        std::vector<std::string> flags;
        std::uint16_t version;
        // The suite the server must choose. Where the flags name none, it shows the order of the
        // server's own table: 0xC030 under TLS 1.2 and 0x1302 under TLS 1.3.
        std::uint16_t suite;
        // For rows whose point the version and suite do not show, such as the curve or the
        // signature digest. In the HelloRetryRequest row s_client first sends a share for X25519
        // alone, so secp384r1 in this line proves that it was asked for another.
        const char *clientSays;  // a line s_client prints, or null
    } cases[] = {
        {"TLS 1.0 ECDHE-RSA AES-128-CBC", rsaServer.get(), {"-tls1", "-cipher", "ECDHE-RSA-AES128-SHA:@SECLEVEL=0"},
         0x0301, 0xC013, nullptr},
        {"TLS 1.0 RSA key transport AES-256-CBC", rsaServer.get(), {"-tls1", "-cipher", "AES256-SHA:@SECLEVEL=0"},
         0x0301, 0x0035, nullptr},
        {"TLS 1.1 DHE-RSA AES-256-CBC", rsaServer.get(), {"-tls1_1", "-cipher", "DHE-RSA-AES256-SHA:@SECLEVEL=0"},
         0x0302, 0x0039, nullptr},
        {"TLS 1.1 ECDHE-RSA AES-256-CBC", rsaServer.get(), {"-tls1_1", "-cipher", "ECDHE-RSA-AES256-SHA:@SECLEVEL=0"},
         0x0302, 0xC014, nullptr},
        {"TLS 1.2 ECDHE-RSA AES-128-GCM", rsaServer.get(), {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-GCM-SHA256"},
         0x0303, 0xC02F, "Server Temp Key: ECDH, prime256v1"},
        {"TLS 1.2 ECDHE-ECDSA AES-256-GCM", ecServer.get(), {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES256-GCM-SHA384"},
         0x0303, 0xC02C, nullptr},
        {"TLS 1.2 ECDHE-RSA AES-256-CBC-SHA384, P-384 only", rsaServer.get(),
         {"-tls1_2", "-cipher", "ECDHE-RSA-AES256-SHA384", "-groups", "P-384:P-521"}, 0x0303, 0xC028,
         "Server Temp Key: ECDH, secp384r1"},
        {"TLS 1.2 ECDHE-ECDSA AES-128-CBC-SHA256", ecServer.get(), {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256"},
         0x0303, 0xC023, nullptr},
        {"TLS 1.2 DHE-RSA AES-128-CBC-SHA256 (1024-bit group)", rsaServer.get(),
         {"-tls1_2", "-cipher", "DHE-RSA-AES128-SHA256:@SECLEVEL=0"}, 0x0303, 0x0067, nullptr},
        {"TLS 1.2 RSA key transport AES-256-CBC-SHA256", rsaServer.get(), {"-tls1_2", "-cipher", "AES256-SHA256"},
         0x0303, 0x003D, nullptr},
        // The ServerKeyExchange signs with an algorithm the client offered (RFC 5246 7.4.1.4.1).
        {"TLS 1.2 ECDHE-RSA AES-128-CBC-SHA, client offering RSA with SHA-256 only", rsaServer.get(),
         {"-tls1_2", "-cipher", "ECDHE-RSA-AES128-SHA", "-sigalgs", "RSA+SHA256"}, 0x0303, 0xC013,
         "Peer signing digest: SHA256"},
        {"TLS 1.2 ECDHE-ECDSA AES-128-CBC-SHA256, client offering ECDSA with SHA-384 only", ecServer.get(),
         {"-tls1_2", "-cipher", "ECDHE-ECDSA-AES128-SHA256", "-sigalgs", "ECDSA+SHA384"}, 0x0303, 0xC023,
         "Peer signing digest: SHA384"},
        {"TLS 1.2 every suite offered: the server's table order decides", rsaServer.get(), {"-tls1_2"}, 0x0303,
         0xC030, nullptr},
        {"TLS 1.3 AES-128-GCM P-256, RSA-PSS", rsaServer.get(),
         {"-tls1_3", "-ciphersuites", "TLS_AES_128_GCM_SHA256", "-groups", "P-256"}, 0x0304, 0x1301,
         "Peer signature type: RSA-PSS"},
        {"TLS 1.3 AES-256-GCM P-384, ECDSA P-256", ecServer.get(),
         {"-tls1_3", "-ciphersuites", "TLS_AES_256_GCM_SHA384", "-groups", "P-384"}, 0x0304, 0x1302, nullptr},
        {"TLS 1.3 P-521 key share", rsaServer.get(), {"-tls1_3", "-groups", "P-521"}, 0x0304, 0x1302, nullptr},
        {"TLS 1.3 ECDSA P-384 picks ecdsa_secp384r1_sha384 behind SHA-256", ec384Server.get(),
         {"-tls1_3", "-sigalgs", "ECDSA+SHA256:ECDSA+SHA384"}, 0x0304, 0x1302, "Peer signing digest: SHA384"},
        {"TLS 1.3 HelloRetryRequest: X25519 share, P-384 next", rsaServer.get(), {"-tls1_3", "-groups", "X25519:P-384"},
         0x0304, 0x1302, "Server Temp Key: ECDH, secp384r1"},
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An openssl build may leave out old suites. Such a row is noted and passed over before a
        // server is set up for it.
        if (!tls_test::opensslHasCipher(c.flags)) {
            skipped.skip(c.what, "openssl lacks the suite");
            continue;
        }
        TLSSessionCache cache;
        // The empty map enables all versions, so the limit to one comes from the client alone. The
        // new cache rules out a resumption, hence the expected status of 1.
        Server server(*c.cert, cache, {});
        ASSERT_EQ(server.connection->init(), TLS_OK);
        const ServerOutcome outcome = runClient(*server.connection, ca->certPem, c.flags);
        if (outcome.result == -2) {
            skipped.skip(c.what, "openssl s_client did not connect: " + outcome.clientOut);
            continue;
        }
        EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << server.connection->getIntErrorDesc()
                                          << "\n" << outcome.clientOut;
        EXPECT_EQ(outcome.status, 1);
        EXPECT_EQ(outcome.received, "ping\n");
        EXPECT_NE(outcome.clientOut.find("pong"), std::string::npos) << outcome.clientOut;
        EXPECT_EQ(server.connection->getVersion(), c.version);
        EXPECT_EQ(server.connection->getSession().cipherSuiteId, c.suite);
        if (c.clientSays) {
            EXPECT_NE(outcome.clientOut.find(c.clientSays), std::string::npos) << outcome.clientOut;
        }
    }
    // Skipped only when no row ran at all; a single row that ran is enough to give the test a
    // result.
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// Clients our server must refuse end with our fatal alert.
TEST_F(ServerHandshake, RefusesClientsItCannotServe) {
    struct Case {
        const char *what;
        const ot::OpensslCert *cert;
        std::map<int, int> options;
        std::vector<std::string> flags;
        // 70 is protocol_version and 40 handshake_failure. In the second row the only suite
        // offered needs an RSA key, which this server lacks; in the third the server does not take
        // X25519; in the fourth TLS 1.3 forbids the only signature type the client offers for its
        // handshake.
        int alert;
    } cases[] = {
        {"TLS 1.2 only against a TLS 1.3 server", rsaServer.get(), only(TLS_OPTION_USE_VERSION_13), {"-tls1_2"}, 70},
        {"no common suite", ecServer.get(), {}, {"-tls1_2", "-cipher", "AES128-SHA256"}, 40},
        {"TLS 1.3 without a NIST group", rsaServer.get(), {}, {"-tls1_3", "-groups", "X25519"}, 40},
        {"TLS 1.3 with RSA PKCS#1 signatures only", rsaServer.get(), {}, {"-tls1_3", "-sigalgs", "RSA+SHA256"}, 40},
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLSSessionCache cache;
        Server server(*c.cert, cache, c.options);
        ASSERT_EQ(server.connection->init(), TLS_OK);
        const ServerOutcome outcome = runClient(*server.connection, ca->certPem, c.flags);
        // A client that is refused has connected all the same, as accept() comes before the
        // handshake, so a refusal does not end up here.
        if (outcome.result == -2) {
            skipped.skip(c.what, "openssl s_client did not connect: " + outcome.clientOut);
            continue;
        }
        EXPECT_EQ(outcome.result, TLS_ALERT_RECORDED) << outcome.clientOut;
        EXPECT_EQ(outcome.alert, c.alert) << server.connection->getIntErrorDesc();
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// A client offering TLS 1.3 and 1.2 (legacy version 0x0303) to a server that
// allows only TLS 1.1 with RSA key transport: the pre-master secret carries
// the offered 0x0303 and the handshake completes.
TEST_F(ServerHandshake, RsaKeyTransportChecksTheOfferedVersion) {
    TLSSessionCache cache;
    Server server(*rsaServer, cache, only(TLS_OPTION_USE_VERSION_11));
    ASSERT_EQ(server.connection->init(), TLS_OK);
    // Without a version flag s_client offers its whole range, and -cipher narrows only the suites
    // up to TLS 1.2, here to 0x002F. A server that compared the secret's version with the
    // negotiated 0x0302 would go on with random bytes and fail at the Finished.
    const ServerOutcome outcome =
        runClient(*server.connection, ca->certPem, {"-cipher", "AES128-SHA:@SECLEVEL=0"});
    if (outcome.result == -2) GTEST_SKIP() << "openssl s_client did not connect: " << outcome.clientOut;
    EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << server.connection->getIntErrorDesc()
                                      << "\n" << outcome.clientOut;
    EXPECT_EQ(server.connection->getVersion(), 0x0302);
    EXPECT_EQ(server.connection->getSession().cipherSuiteId, 0x002Fu);
    EXPECT_NE(outcome.clientOut.find("pong"), std::string::npos) << outcome.clientOut;
}

// Resumption through the server's cache: a TLS 1.2 session id, and a TLS 1.3
// ticket that resumes once; the same ticket again gets a full handshake, as
// does a ticket offered after a HelloRetryRequest or one issued with a
// lifetime of 0. A full TLS 1.3 handshake sends two tickets (option 10), a
// resumed one a single ticket.
TEST_F(ServerHandshake, ResumesOpensslSessions) {
    struct Case {
        const char *what;
        std::vector<std::string> firstFlags;
        std::vector<std::string> nextFlags;
        std::uint32_t lifetime;
        // One entry for each further connection, all offering the same saved session. {2, 1} means
        // that the first of them resumes and uses the ticket up, so the second gets a full
        // handshake. A TLS 1.2 session id is not used up, hence {2, 2}.
        std::vector<int> statuses;  // of the connections after the first
    } cases[] = {
        {"TLS 1.2 session id", {"-tls1_2"}, {"-tls1_2"}, 180, {2, 2}},
        {"TLS 1.3 ticket, once", {"-tls1_3", "-groups", "P-256"}, {"-tls1_3", "-groups", "P-256"}, 180, {2, 1}},
        {"TLS 1.3 ticket after a HelloRetryRequest", {"-tls1_3", "-groups", "P-256"},
         {"-tls1_3", "-groups", "X25519:P-256"}, 180, {1}},
        {"TLS 1.3 ticket of lifetime 0", {"-tls1_3", "-groups", "P-256"}, {"-tls1_3", "-groups", "P-256"}, 0, {1}},
    };
    const auto tickets = [](const std::string &text) {
        std::size_t count = 0;
        // s_client prints this text once for each ticket. The search resumes one place after a
        // match, e.g. at 121 after one at 120, so no match is counted twice.
        for (std::size_t at = 0; (at = text.find("New Session Ticket arrived", at)) != std::string::npos; ++at) ++count;
        return count;
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLSSessionCache cache;
        cache.ticketLifetime = c.lifetime;
        // The rows use this file one after another, and the first connection of a row writes it
        // through -sess_out. The later ones get only -sess_in, so the file stays as it is and the
        // same ticket is offered again.
        const std::string session = (dir->path() / "session.pem").string();
        const bool tls13 = c.firstFlags[0] == "-tls1_3";
        {
            // The block ends the first server before the next is built, so a resumption can rest
            // only on the cache and the session file.
            Server first(*rsaServer, cache, {});
            ASSERT_EQ(first.connection->init(), TLS_OK);
            std::vector<std::string> flags = c.firstFlags;
            flags.insert(flags.end(), {"-sess_out", session});
            const ServerOutcome outcome = runClient(*first.connection, ca->certPem, flags);
            if (outcome.result == -2) {
                skipped.skip(c.what, "openssl s_client did not connect: " + outcome.clientOut);
                // Leaves the whole row, not just the block: without a saved session there is
                // nothing to resume.
                continue;
            }
            ASSERT_EQ(outcome.result, TLS_OK) << outcome.clientOut;
            ASSERT_EQ(outcome.status, 1);
            if (tls13) {
                EXPECT_EQ(tickets(outcome.clientOut), 2u) << outcome.clientOut;
            }
        }
        for (int status : c.statuses) {
            Server next(*rsaServer, cache, {});
            ASSERT_EQ(next.connection->init(), TLS_OK);
            std::vector<std::string> flags = c.nextFlags;
            flags.insert(flags.end(), {"-sess_in", session});
            // No skip for -2 here: s_client has already connected once in this row, so failing to
            // connect now counts as an error.
            const ServerOutcome outcome = runClient(*next.connection, ca->certPem, flags);
            EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": "
                                              << next.connection->getIntErrorDesc() << "\n" << outcome.clientOut;
            EXPECT_EQ(outcome.status, status) << outcome.clientOut;
            // s_client starts its session summary with "Reused, " or "New, ", so its own view is
            // held against the status the server reports.
            EXPECT_NE(outcome.clientOut.find(status == 2 ? "Reused, " : "New, "), std::string::npos)
                << outcome.clientOut;
            if (tls13) {
                EXPECT_EQ(tickets(outcome.clientOut), status == 2 ? 1u : 2u) << outcome.clientOut;
            }
        }
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// Client authentication: mode 1 requires a certificate, mode 2 asks for one
// and goes on without (also when the one sent does not verify), mode 0 asks
// for none. The TLS 1.2 request names the trusted CA.
TEST_F(ServerHandshake, AuthenticatesClients) {
    struct Case {
        const char *what;
        int mode;
        const char *versionFlag;
        const ot::OpensslCert *client;
        int result;
        // 46 is certificate_unknown and 48 unknown_ca. Rows that complete carry -1, which is not
        // compared.
        int alert;
        // Whether the session holds a client certificate at the end. In mode 2 one from the
        // unknown CA is not kept although the handshake completes, so an application can take its
        // presence to mean that it was verified.
        bool peerCertificate;
        std::vector<std::string> suite{};  // s_client's suite flags, when the row names one
        bool ecServerCertificate = false;
    } cases[] = {
        {"mode 1, TLS 1.2, RSA", 1, "-tls1_2", rsaClient.get(), TLS_OK, -1, true},
        {"mode 1, TLS 1.3, RSA-PSS", 1, "-tls1_3", rsaClient.get(), TLS_OK, -1, true},
        {"mode 1, TLS 1.3, ECDSA", 1, "-tls1_3", ecClient.get(), TLS_OK, -1, true},
        {"mode 1, TLS 1.2, none", 1, "-tls1_2", nullptr, TLS_ALERT_RECORDED, 46, false},
        {"mode 1, TLS 1.3, none", 1, "-tls1_3", nullptr, TLS_ALERT_RECORDED, 46, false},
        {"mode 1, TLS 1.2, unknown CA", 1, "-tls1_2", strangerClient.get(), TLS_ALERT_RECORDED, 48, false},
        {"mode 2, TLS 1.2, RSA", 2, "-tls1_2", rsaClient.get(), TLS_OK, -1, true},
        {"mode 2, TLS 1.2, none", 2, "-tls1_2", nullptr, TLS_OK, -1, false},
        {"mode 2, TLS 1.3, none", 2, "-tls1_3", nullptr, TLS_OK, -1, false},
        {"mode 2, TLS 1.2, unknown CA", 2, "-tls1_2", strangerClient.get(), TLS_OK, -1, false},
        {"mode 2, TLS 1.3, unknown CA", 2, "-tls1_3", strangerClient.get(), TLS_OK, -1, false},
        {"mode 0, certificate offered", 0, "-tls1_2", rsaClient.get(), TLS_OK, -1, false},
        // A client certificate need not have the suite's key type (RFC 5246 7.4.6, RFC 8422 3).
        {"mode 1, TLS 1.2, ECDSA certificate on an ECDHE-RSA suite", 1, "-tls1_2", ecClient.get(), TLS_OK, -1, true,
         {"-cipher", "ECDHE-RSA-AES128-GCM-SHA256"}},
        {"mode 1, TLS 1.2, RSA certificate on an ECDHE-ECDSA suite", 1, "-tls1_2", rsaClient.get(), TLS_OK, -1, true,
         {"-cipher", "ECDHE-ECDSA-AES256-GCM-SHA384"}, true},
        {"mode 1, TLS 1.2, ECDSA certificate on RSA key transport", 1, "-tls1_2", ecClient.get(), TLS_OK, -1, true,
         {"-cipher", "AES128-SHA256"}},
    };
    tls_test::SkippedRows skipped;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TLSSessionCache cache;
        // The versions are listed here because setting the mode makes the map non-empty, and the
        // Server constructor then adds none itself.
        std::map<int, int> options = tls_test::allVersions();
        options[TLS_OPTION_CLIENT_AUTHENTICATION] = c.mode;
        Server server(c.ecServerCertificate ? *ecServer : *rsaServer, cache, options);
        ASSERT_EQ(server.connection->init(), TLS_OK);
        std::vector<std::string> flags{c.versionFlag};
        flags.insert(flags.end(), c.suite.begin(), c.suite.end());
        // The key goes along with the certificate, as the client has to sign its
        // CertificateVerify. In the mode 0 row both are given too, but the server does not ask for
        // them.
        if (c.client) flags.insert(flags.end(), {"-cert", c.client->certPem.string(), "-key", c.client->keyPem.string()});
        const ServerOutcome outcome = runClient(*server.connection, ca->certPem, flags);
        if (outcome.result == -2) {
            skipped.skip(c.what, "openssl s_client did not connect: " + outcome.clientOut);
            continue;
        }
        // Judged on the server's side: under TLS 1.3 the client finishes its own handshake before
        // the server has looked at the certificate, so s_client may report a connection that is
        // then refused.
        EXPECT_EQ(outcome.result, c.result) << "alert " << outcome.alert << ": "
                                            << server.connection->getIntErrorDesc() << "\n" << outcome.clientOut;
        if (c.result != TLS_OK) {
            EXPECT_EQ(outcome.alert, c.alert) << server.connection->getIntErrorDesc();
        }
        EXPECT_EQ(server.connection->getSession().peerCertificates.GetCount() > 0, c.peerCertificate);
        // s_client prints the names it received in the CertificateRequest. The request goes out
        // before the client's certificate is seen, so the check holds for refused clients too;
        // with mode 0 there is no request and no list.
        if (c.mode != 0 && std::string(c.versionFlag) == "-tls1_2") {
            EXPECT_NE(outcome.clientOut.find("Acceptable client certificate CA names\nCN = Orvalis Test"),
                      std::string::npos)
                << outcome.clientOut;
        }
    }
    if (skipped.all(cases)) GTEST_SKIP() << "no row could run";
}

// renegotiation_info: the first ServerHello signals secure renegotiation, and
// a renegotiation that s_client asks for carries both verify data and completes.
TEST_F(ServerHandshake, RenegotiatesSecurely) {
    TLSSessionCache cache;
    Server server(*rsaServer, cache, {});
    ASSERT_EQ(server.connection->init(), TLS_OK);
    // TLS 1.2 is forced because TLS 1.3 has no renegotiation. By the time "R" is typed serve() is
    // in its data loop, which passes the second handshake through feed().
    const ServerOutcome outcome = runClient(*server.connection, ca->certPem, {"-tls1_2"}, "R");
    if (outcome.result == -2) GTEST_SKIP() << "openssl s_client did not connect: " << outcome.clientOut;
    EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << server.connection->getIntErrorDesc()
                                      << "\n" << outcome.clientOut;
    EXPECT_NE(outcome.clientOut.find("Secure Renegotiation IS supported"), std::string::npos) << outcome.clientOut;
    EXPECT_NE(outcome.clientOut.find("RENEGOTIATING"), std::string::npos) << outcome.clientOut;
    // Exactly the ping: the "R" was taken as a command and not sent as data, and the second
    // handshake added nothing to what the application receives.
    EXPECT_EQ(outcome.received, "ping\n");
    EXPECT_NE(outcome.clientOut.find("pong"), std::string::npos) << outcome.clientOut;
}

// A KeyUpdate from s_client asking for ours: both directions move to new
// keys and the data after it still passes.
TEST_F(ServerHandshake, UpdatesKeysForTheClient) {
    TLSSessionCache cache;
    Server server(*rsaServer, cache, {});
    ASSERT_EQ(server.connection->init(), TLS_OK);
    // "K" makes s_client send a KeyUpdate that also requests one in return. The message exists
    // only in TLS 1.3, hence the flag.
    const ServerOutcome outcome = runClient(*server.connection, ca->certPem, {"-tls1_3"}, "K");
    if (outcome.result == -2) GTEST_SKIP() << "openssl s_client did not connect: " << outcome.clientOut;
    EXPECT_EQ(outcome.result, TLS_OK) << "alert " << outcome.alert << ": " << server.connection->getIntErrorDesc()
                                      << "\n" << outcome.clientOut;
    EXPECT_NE(outcome.clientOut.find("KEYUPDATE"), std::string::npos) << outcome.clientOut;
    // The ping comes under the client's new key and the pong goes out under the server's, so a
    // side that missed the change could not read the other and one of these two checks would fail.
    EXPECT_EQ(outcome.received, "ping\n");
    EXPECT_NE(outcome.clientOut.find("pong"), std::string::npos) << outcome.clientOut;
}
