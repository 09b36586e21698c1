/*
 * Runs our TLS sockets over the loopback interface against openssl s_server, gnutls-cli,
 * tinyproxy, scripted plain servers and our own server side in a thread. A factory holds the
 * configuration and the client's stored sessions, and the sockets it creates share them;
 * Http_Client or talk() then takes a socket through connect, send and receive. Several tests
 * compare exact error texts, alert levels and descriptions, so a reworded message fails here.
 * ioTimeout bounds the reads, so that a silent peer ends in an error and not in a hang.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "src/engine/tls_socket.h"
#include "src/quenzellibs/http_client.h"
#include "src/quenzellibs/tests/loopback_server.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tests/tls_test_socket.h"
#include "testsupport/peer_process.h"

using namespace QUENZELLIBS;
using namespace quenzellibs_test;
using orvalis::test::OpensslCert;
using orvalis::test::PeerProcess;
using tls_test::TestPki;

namespace {

// openssl s_server for `cert` with `flags` (default: its status page, -www).
class OpensslServer {
public:
    // The flags replace the default and do not add to it, so a test that wants the status page of
    // one version passes -www again, as in {"-www", "-tls1_2"}.
    explicit OpensslServer(const OpensslCert &cert, std::vector<std::string> flags = {"-www"}) {
        peer_ = PeerProcess::onFreePort(
            [&](int port) {
                std::vector<std::string> argv{"openssl", "s_server", "-quiet", "-accept",
                                              "127.0.0.1:" + std::to_string(port), "-cert", cert.certPem.string(),
                                              "-key", cert.keyPem.string()};
                argv.insert(argv.end(), flags.begin(), flags.end());
                return argv;
            },
            port_);
    }
    int port() const { return port_; }
    std::string url() const { return "https://localhost:" + std::to_string(port_) + "/"; }

private:
    int port_ = 0;
    std::unique_ptr<PeerProcess> peer_;
};

// A client factory on an engine context whose peers are checked against the test CA.
struct ClientFactory {
    ClientFactory() : factory(engine.get(), TLS_SIDE_CLIENT, nullptr, 0, false) {
        // The arguments stand for TLS 1.0, 1.1, 1.2 and 1.3 in this order, so this client offers
        // the last two.
        factory.setVersions(false, false, true, true);
        factory.configuration()->setKeyServices(
            std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    }
    // Declared before the factory, which is built from it and so has to be destroyed first.
    tls_test::EngineContext engine;
    Tls_Socket_Factory factory;
};

// One HTTP client over a new socket of `factory`.
struct TlsClient {
    explicit TlsClient(Tls_Socket_Factory &factory) : socket(factory.create()) {
        http.setSocket(socket.get());
        http.responseTimeout = 10;
        socket->ioTimeout = 10000;  // bounds the handshake's reads
    }
    int get(const std::string &url) { return http.get(url, &body, &length); }
    std::string bodyText() const { return body ? std::string(body, length) : std::string(); }

    // The HTTP client holds a bare pointer to this socket. Being declared first, the socket is
    // destroyed after it.
    std::unique_ptr<Abs_Socket> socket;
    Http_Client http;
    const char *body = nullptr;
    std::uint32_t length = 0;
};

// Runs the action and turns its outcome into a text. An abs_tls_exception gives its bare message
// and, where asked for, its alert; another standard exception is marked with "other: ", so
// comparing with an exact TLS text also checks the type of the exception. level and description
// are left alone unless a TLS exception arrives.
std::string exceptionText(const std::function<void()> &action, int *level = nullptr, int *description = nullptr) {
    try {
        action();
    } catch (const abs_tls_exception &e) {
        if (level) *level = e.alertLevel;
        if (description) *description = e.alertDescription;
        return e.what();
    } catch (const std::exception &e) {
        return std::string("other: ") + e.what();
    }
    return "no exception";
}

}  // namespace

TEST(TlsSocket, FactorySidesAndDefaultSuites) {
    tls_test::EngineContext engine;
    Tls_Socket_Factory server(engine.get(), TLS_SIDE_SERVER, nullptr, 0, false);
    // create() belongs to client factories and fromHandle() to server factories; the wrong pairing
    // throws and gives no socket. The delete matters only if nothing is thrown.
    EXPECT_EQ(exceptionText([&] { delete server.create(); }), "Błędny parametr TlsSide");
    EXPECT_EQ(exceptionText([&] { Tls_Socket socket(server); }), "Błędny parametr TlsSide");
    EXPECT_EQ(server.configuration()->getOption(0), 0);
    EXPECT_EQ(server.configuration()->getOption(3), 180);
    EXPECT_EQ(server.configuration()->serverState->sessionCache.ticketLifetime, 180u);

    Tls_Socket_Factory client(engine.get(), TLS_SIDE_CLIENT, nullptr, 0, true);
    EXPECT_EQ(exceptionText([&] { delete client.fromHandle(INVALID_SOCKET); }), "Błędny parametr TlsSide");
    EXPECT_EQ(client.configuration()->getOption(2), 1);
    // A null list of length 0 selects the built-in suites, compared here in content and order. The
    // separate count of 23 notices a suite added to or dropped from the built-in list itself,
    // which the comparison alone would not.
    const std::vector<std::uint32_t> defaults(std::begin(kTlsSocketDefaultSuites), std::end(kTlsSocketDefaultSuites));
    ASSERT_EQ(defaults.size(), 23u);
    EXPECT_EQ(client.configuration()->cipherSuites, defaults);

    // The list is refused as a whole although its first entry, 0xC02F, is a known suite.
    const std::uint32_t unknown[] = {0xC02F, 0x1234};
    EXPECT_EQ(exceptionText([&] { Tls_Socket_Factory bad(engine.get(), TLS_SIDE_CLIENT, unknown, 2, false); }),
              "tlsSetCipherSuites Błędny argument ");
    client.setVersions(true, false, true, false);
    EXPECT_EQ(client.configuration()->getOption(TLS_USE_VERSION_10), 1);
    EXPECT_EQ(client.configuration()->getOption(TLS_USE_VERSION_11), 0);
    EXPECT_EQ(client.configuration()->getOption(TLS_USE_VERSION_13), 0);
    client.setAllowEmptyUserCert(true);
    EXPECT_EQ(client.configuration()->getOption(TLS_ALLOW_EMPTY_USER_CERT), 1);
}

// Goes through three tables: statuses without a session, alerts received in a session, and alert
// descriptions on their own. throwTlsError puts its first argument in front of the text, followed
// by a blank.
TEST(TlsSocket, ErrorTexts) {
    const struct {
        int status;
        const char *text;
    } statuses[] = {
        {0, "ctx Ok "},
        {1, "ctx Potrzebne dane "},
        {2, "ctx Błędny argument "},
        {3, "ctx Wysłano komunikat z błędem: "},
        {5, "ctx Profil Orvalis powinien miec zainstalowane certyfikaty uzytkownika odpowiednie do wybranego "
            "zestawu szyfrow "},
        {6, "ctx Nie mozna wznowic sesji (stara sesja nie zostala prawidlowo uzgodniona) "},
        {7, "ctx Błąd wewnęrzny: "},
        {8, "ctx Nieznany wyjątek "},
        {9, "ctx Brak ziarna dla generatora losowego "},
        {10, "ctx Nieznany status "},
    };
    for (const auto &row : statuses) {
        // They start at -1, so the zeros expected below must have been written from the exception.
        int level = -1, description = -1;
        EXPECT_EQ(exceptionText([&] { throwTlsError("ctx", row.status); }, &level, &description), row.text);
        EXPECT_EQ(level, 0);
        EXPECT_EQ(description, 0);
    }

    // With a session: the alert's text, level and description.
    tls_test::EngineContext engine;
    Tls_Socket_Factory factory(engine.get(), TLS_SIDE_CLIENT, nullptr, 0, false);
    factory.setVersions(false, false, true, true);
    const struct {
        int description;
        const char *text;
    } alerts[] = {
        {40, "tlsUnprotect. Odebrano komunikat z błędem: Błąd nawiązania sesji TLS\n"},
        {48, "tlsUnprotect. Odebrano komunikat z błędem: Niezaufany CCK\n"},
        {0, "tlsUnprotect. Odebrano komunikat z błędem: CLOSE_NOTIFY\n"},
        {80, "tlsUnprotect. Odebrano komunikat z błędem: Błąd wewnętrzny\nbrak opisu"},
        {99, "tlsUnprotect. Odebrano komunikat z błędem: Unknown error\n"},
    };
    for (const auto &row : alerts) {
        // Each row gets a session of its own, so that the alert of one row cannot affect the next.
        TLSSession session = nullptr;
        ASSERT_EQ(tlsCreateSession(factory.configuration(), engine.get(), &session), 0);
        std::uint8_t *send = nullptr, *application = nullptr;
        int length = 0, sendLength = 0, applicationLength = 0, status = 0;
        // The call without input lets the session start its handshake. What it wants to send is
        // freed at once, as there is no peer.
        ASSERT_EQ(tlsUnprotect(session, nullptr, &length, &send, &sendLength, &application, &applicationLength,
                               &status),
                  0);
        tlsFreeBuffer(send, sendLength);
        // An unencrypted alert record: type 21, version 3.3, length 2, then level 2 (fatal) and
        // the row's description. The call answers it with 4, the status passed to throwTlsError
        // below.
        const std::uint8_t alert[] = {21, 3, 3, 0, 2, 2, static_cast<std::uint8_t>(row.description)};
        length = sizeof alert;
        ASSERT_EQ(tlsUnprotect(session, alert, &length, &send, &sendLength, &application, &applicationLength,
                               &status),
                  4);
        int level = 0, description = 0;
        // The session has to exist until this call is over, because the alert's text, level and
        // description come from it.
        EXPECT_EQ(exceptionText([&] { throwTlsError("tlsUnprotect.", 4, session); }, &level, &description),
                  row.text);
        EXPECT_EQ(level, 2);
        EXPECT_EQ(description, row.description);
        tlsDestroySession(session);
    }

    // Two codes may share a text, as 51 and 21 do. Level and description have separate fallbacks,
    // both shown by the last row.
    const struct {
        int level, description;
        const char *text;
    } described[] = {
        {1, 0, "Poziom: Ostrzeżenie, Opis: Informacja o zamknięciu połączenia TLS"},
        {2, 51, "Poziom: Błąd krytyczny, Opis: Błąd deszyfrowania danych TLS"},
        {2, 21, "Poziom: Błąd krytyczny, Opis: Błąd deszyfrowania danych TLS"},
        {2, 46, "Poziom: Błąd krytyczny, Opis: Nieznany status certyfikatu. Sprawdź czy zainstalowana jest aktualna "
                "lista CRL"},
        {2, 48, "Poziom: Błąd krytyczny, Opis: Niezaufany certyfikat urzędu lub błąd budowy ścieżki certyfikatów"},
        {2, 100, "Poziom: Błąd krytyczny, Opis: Renegocjacja parametrów protokołu TLS jest niemożliwa"},
        {7, 109, "Poziom: Nieznany, Opis: Nieznany błąd"},
    };
    for (const auto &row : described) EXPECT_EQ(describeAlert(row.level, row.description), row.text);
}

TEST(TlsSocket, DirectGetVerifiesTheServerName) {
    OpensslServer server(TestPki::get().rsaServer);
    ClientFactory client;
    {
        // The block ends this connection before the next client connects, as s_server serves one
        // connection at a time.
        TlsClient one(client.factory);
        ASSERT_EQ(one.get(server.url()), kHttpOk) << one.http.lastError;
        EXPECT_NE(one.bodyText().find("s_server"), std::string::npos);
    }

    // The name indicated and checked is the URL's host: 127.0.0.1 is not in the certificate.
    TlsClient wrongName(client.factory);
    EXPECT_EQ(wrongName.get("https://127.0.0.1:" + std::to_string(server.port()) + "/"), kHttpTlsFailure);
    EXPECT_EQ(wrongName.http.tlsAlertLevel, 2);
    // 42 is bad_certificate. The text says that the alert was sent (Wysłano), so it was our client
    // that refused.
    EXPECT_EQ(wrongName.http.tlsAlertDescription, 42);
    // Searching from the end at position 0 tests for a prefix; what follows the line break is left
    // open.
    EXPECT_EQ(wrongName.http.lastError.rfind("handshake. Wysłano komunikat z błędem: Uszkodzony certyfikat\n", 0),
              0u)
        << wrongName.http.lastError;
}

// A certificate from an unknown CA fails; with the checks skipped (engine
// option 37 on the sockets' contexts) it passes, the name is still checked.
TEST(TlsSocket, SkippingCertificateChecks) {
    OpensslServer server(TestPki::get().untrustedServer);
    ClientFactory client;
    {
        TlsClient refused(client.factory);
        EXPECT_EQ(refused.get(server.url()), kHttpTlsFailure);
        // 48 is unknown_ca. The name localhost is right here, so the refusal is about the issuer
        // alone.
        EXPECT_EQ(refused.http.tlsAlertDescription, 48) << refused.http.lastError;
    }
    client.factory.configuration()->setKeyServices(nullptr);  // the engine verifies: no test CA trusted
    client.factory.setSkipCertificateChecks(true);
    {
        TlsClient accepted(client.factory);
        EXPECT_EQ(accepted.get(server.url()), kHttpOk) << accepted.http.lastError;
    }
    TlsClient wrongName(client.factory);
    EXPECT_EQ(wrongName.get("https://127.0.0.1:" + std::to_string(server.port()) + "/"), kHttpTlsFailure);
    EXPECT_EQ(wrongName.http.tlsAlertDescription, 42);
}

// The second connection to a host offers what the first stored: TLS 1.2 by
// session id (stored after the handshake), TLS 1.3 by a ticket (stored on
// result 10 while reading).
TEST(TlsSocket, ResumesThroughTheFactoryCache) {
    for (const char *version : {"-tls1_2", "-tls1_3"}) {
        SCOPED_TRACE(version);
        OpensslServer server(TestPki::get().ecServer, {"-www", version});
        ClientFactory client;
        // Each round has a new socket and a new HTTP client and shares just the factory with the
        // round before, so a "Reused, " on the status page must come from the factory's stored
        // session.
        for (const char *expected : {"New, ", "Reused, "}) {
            TlsClient one(client.factory);
            ASSERT_EQ(one.get(server.url()), kHttpOk) << one.http.lastError;
            EXPECT_NE(one.bodyText().find(expected), std::string::npos) << one.bodyText();
        }
        // A factory that does not resume.
        tls_test::EngineContext engine;
        // The last argument is true here and false in ClientFactory; apart from it the two
        // factories are set up alike. With it the second round makes a new session too.
        Tls_Socket_Factory noResumption(engine.get(), TLS_SIDE_CLIENT, nullptr, 0, true);
        noResumption.setVersions(false, false, true, true);
        noResumption.configuration()->setKeyServices(
            std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
        for (int i = 0; i < 2; ++i) {
            TlsClient one(noResumption);
            ASSERT_EQ(one.get(server.url()), kHttpOk) << one.http.lastError;
            EXPECT_NE(one.bodyText().find("New, "), std::string::npos);
        }
    }
}

namespace {

// One request on a new socket of `factory` for https://localhost:`port`/,
// everything the server sends until it ends the session. With `tunnelPort`
// the bytes go to that port of 127.0.0.1 instead, as through a proxy, while
// the factory still takes the session for localhost:`port`.
std::string talk(Tls_Socket_Factory &factory, int port, const std::string &request, int tunnelPort = 0) {
    std::unique_ptr<Abs_Socket> socket(factory.create());
    socket->ioTimeout = 10000;
    // Has to come before connect(), which would otherwise open a connection to `port` itself.
    if (tunnelPort) socket->connectProxy("127.0.0.1", tunnelPort);
    socket->connect("localhost", port, nullptr);
    socket->send(request.data(), static_cast<int>(request.size()));
    std::string answer;
    char buffer[4096];
    // recv() gives 0 once the server has ended the session, which ends the loop. A timeout is
    // thrown and reaches the caller.
    for (int n; (n = socket->recv(buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(n));
    return answer;
}

// Turns a failure into text too, so that a search for "New, " or "Reused, " simply finds nothing
// and the page printed with the failed check can show the reason.
std::string statusPage(Tls_Socket_Factory &factory, int port, int tunnelPort = 0) {
    try {
        return talk(factory, port, "GET / HTTP/1.0\r\n\r\n", tunnelPort);
    } catch (const std::exception &e) {
        return std::string("failed: ") + e.what();
    }
}

// Our server on 127.0.0.1 for `connections` connections, each answering
// its first bytes with the same bytes and closing.
class EchoServer {
public:
    // The listener exists before the thread starts, so port() can be used as soon as the
    // constructor is done.
    EchoServer(bool tls12, bool tls13, int connections)
        : factory_(engine_.get(), TLS_SIDE_SERVER, nullptr, 0, false) {
        const OpensslCert &cert = TestPki::get().ecServer;
        factory_.setVersions(false, false, tls12, tls13);
        factory_.configuration()->setKeyServices(
            std::make_shared<tls_test::UserKeyServices>(cert.keyPem, cert.der, TestPki::get().ca.certPem));
        thread_ = std::thread([this, connections] {
            for (int i = 0; i < connections; ++i) {
                // A negative result ends the thread, and with it the wait in the destructor.
                const int accepted = listener_.accept();
                if (accepted < 0) return;
                // An exception that left the thread would end the whole process. It is dropped
                // here, and the client notices the failure as a missing echo.
                try {
                    std::unique_ptr<Abs_Socket> socket(factory_.fromHandle(accepted));
                    socket->ioTimeout = 10000;
                    char buffer[256];
                    // fromHandle() takes over the accepted connection, but the handshake runs
                    // inside this first recv(). The socket is destroyed at the end of the try
                    // block, and that close ends the loop in talk().
                    const int n = socket->recv(buffer, sizeof buffer);
                    if (n > 0) socket->send(buffer, n);
                } catch (const std::exception &) {
                }
            }
        });
    }
    // Waits for the thread to finish, so `connections` has to match the number of connections the
    // test makes.
    ~EchoServer() { thread_.join(); }
    int port() const { return listener_.port; }

private:
    // These members are used by the thread. It is joined in the destructor's body, before any of
    // them is destroyed.
    tls_test::EngineContext engine_;
    Tls_Socket_Factory factory_;
    tls_test::Listener listener_;
    std::thread thread_;
};

// The request is short, as the server echoes just what its single recv() returns.
std::string echo(Tls_Socket_Factory &factory, int port, int tunnelPort = 0) {
    try {
        return talk(factory, port, "ping\n", tunnelPort);
    } catch (const std::exception &e) {
        return std::string("failed: ") + e.what();
    }
}

}  // namespace

// Two servers of one host: each port keeps its own session, so that neither
// is offered the other's.
TEST(TlsSocket, KeepsASessionPerHostPortAndName) {
    OpensslServer tls12(TestPki::get().ecServer, {"-www", "-tls1_2"});
    OpensslServer tls13(TestPki::get().ecServer, {"-www", "-tls1_3"});
    ClientFactory client;
    // The two servers differ in version, so the page tells whose session was used. The calls
    // alternate: if the port were not part of what a session is stored under, the TLS 1.3 session
    // would have replaced the TLS 1.2 one before the third call.
    EXPECT_NE(statusPage(client.factory, tls12.port()).find("New, TLSv1.2"), std::string::npos);
    EXPECT_NE(statusPage(client.factory, tls13.port()).find("New, TLSv1.3"), std::string::npos);
    EXPECT_NE(statusPage(client.factory, tls12.port()).find("Reused, TLSv1.2"), std::string::npos);
    EXPECT_NE(statusPage(client.factory, tls13.port()).find("Reused, TLSv1.3"), std::string::npos);
}

// A stored session offered to a server that does not have it, of the other
// version: the hello still offers every version and suite, and the server
// makes a new session. openssl's servers and ours.
TEST(TlsSocket, AServerThatDoesNotResumeMakesANewSession) {
    // stored is the version of the server that makes the session, other that of the server that
    // gets the second connection, and expected is what the second page must say.
    struct Row {
        const char *stored, *other, *expected;
    } rows[] = {{"-tls1_2", "-tls1_3", "New, TLSv1.3"}, {"-tls1_3", "-tls1_2", "New, TLSv1.2"}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.stored);
        OpensslServer stored(TestPki::get().ecServer, {"-www", row.stored});
        OpensslServer other(TestPki::get().ecServer, {"-www", row.other});
        ClientFactory client;
        EXPECT_NE(statusPage(client.factory, stored.port()).find("New, "), std::string::npos);
        // The factory looks for a session of localhost and the first port and finds one, but the
        // bytes go to the other server, which did not make it.
        const std::string page = statusPage(client.factory, stored.port(), other.port());
        EXPECT_NE(page.find(row.expected), std::string::npos) << page;
    }
    for (const bool storedIs13 : {false, true}) {
        SCOPED_TRACE(storedIs13 ? "ours, TLS 1.3 stored" : "ours, TLS 1.2 stored");
        // Each server has exactly one version switched on and gets exactly one connection: the
        // first echo goes to stored, the second to other.
        EchoServer stored(!storedIs13, storedIs13, 1);
        EchoServer other(storedIs13, !storedIs13, 1);
        ClientFactory client;
        EXPECT_EQ(echo(client.factory, stored.port()), "ping\n");
        EXPECT_EQ(echo(client.factory, stored.port(), other.port()), "ping\n");
    }
}

// Reads hand out what arrived in pieces of the caller's size, and after the
// peer's close_notify 0 for good.
TEST(TlsSocket, ReadsInPiecesAndAfterTheClose) {
    // With -rev s_server sends each line back reversed, and it ends the connection when it reads
    // CLOSE.
    OpensslServer server(TestPki::get().rsaServer, {"-rev"});
    ClientFactory client;
    std::unique_ptr<Abs_Socket> socket(client.factory.create());
    socket->ioTimeout = 10000;
    socket->connect("localhost", server.port(), nullptr);
    const std::string line = "abcdefghijklmnopqrstuvwx\n";  // 25 bytes
    socket->send(line.data(), static_cast<int>(line.size()));
    // Smaller than the answer of 25 bytes, which therefore comes out as 10, 10 and 5.
    char buffer[10];
    std::string got;
    // This read decrypts the whole answer; the 15 bytes that do not fit stay in the socket for the
    // next two reads.
    int n = socket->recv(buffer, sizeof buffer);
    ASSERT_EQ(n, 10);
    got.append(buffer, 10);
    socket->ioTimeout = 1;  // the network is not asked again
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(socket->recv(buffer, sizeof buffer), 10);
    got.append(buffer, 10);
    EXPECT_EQ(socket->recv(buffer, sizeof buffer), 5);
    got.append(buffer, 5);
    EXPECT_EQ(got, "xwvutsrqponmlkjihgfedcba\n");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(50));

    // The longer limit is put back, because the next read does wait for the server.
    socket->ioTimeout = 10000;
    const std::string close = "CLOSE\n";
    socket->send(close.data(), static_cast<int>(close.size()));
    EXPECT_EQ(socket->recv(buffer, sizeof buffer), 0);
    EXPECT_EQ(socket->recv(buffer, sizeof buffer), 0);
}

// The scripted bytes are an alert record: type 0x15, version 3.1, length 2, level 2 and
// description 0x46, which is 70. The string is given its length of 7 because it contains a zero
// byte, at which it would otherwise end. The second part has no alert at all, and a bare close
// gets a text of its own.
TEST(TlsSocket, AnAlertIsATlsFailureWithItsLevelAndDescription) {
    // A fatal protocol_version alert in answer to the client's hello.
    ScriptedServer plain({Exchange{{{std::string("\x15\x03\x01\x00\x02\x02\x46", 7), std::chrono::milliseconds(100)}},
                                   std::chrono::milliseconds(500), false}});
    ClientFactory client;
    TlsClient one(client.factory);
    EXPECT_EQ(one.get("https://localhost:" + std::to_string(plain.port()) + "/"), kHttpTlsFailure);
    EXPECT_EQ(one.http.tlsAlertLevel, 2);
    EXPECT_EQ(one.http.tlsAlertDescription, 70);  // protocol_version
    EXPECT_EQ(one.http.lastError, "handshake. Odebrano komunikat z błędem: Błędna wersja protokołu TLS\n");

    // A server that reads the hello and closes.
    tls_test::Listener listener;
    std::thread closer([&listener] {
        const int fd = listener.accept();
        // The hello is read before the close. Closing with unread bytes makes TCP send a reset,
        // and the client could then report a different error.
        if (fd >= 0 && !tls_test::receive(fd).empty()) ::close(fd);
    });
    TlsClient two(client.factory);
    EXPECT_EQ(two.get("https://localhost:" + std::to_string(listener.port) + "/"), kHttpTlsFailure);
    EXPECT_EQ(two.http.lastError, "doClientHandshake. Serwer zamknął połączenie.");
    closer.join();
}

TEST(TlsSocket, TunnelRequestCarriesOnlyTheProxyCredentials) {
    ScriptedServer proxy({Exchange{{{"HTTP/1.0 407 Proxy Authentication Required\r\n\r\n"}}}});
    ClientFactory client;
    TlsClient one(client.factory);
    one.http.setProxy("127.0.0.1", proxy.port(), "pu", "pp");
    // These are meant for the server behind the tunnel. The proxy reads the CONNECT request in the
    // clear, so they must not appear in it, and the comparison of the whole request below makes
    // sure of that.
    one.http.setCredentials("user", "secret");
    // The refusal comes back as an HTTP status and not as a TLS failure, since no handshake has
    // begun.
    EXPECT_EQ(one.get("https://ca.example:8443/crl/x.crl"), kHttpStatus);
    EXPECT_EQ(one.http.connection.status, 407);
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0],
              "CONNECT ca.example:8443 HTTP/1.0\r\nHost: ca.example\r\nProxy-Authorization: Basic cHU6cHA=\r\n\r\n");
}

TEST(TlsSocket, AContinueBeforeTheTunnelAnswerIsSkippedWithoutABody) {
    // The proxy holds the tunnel open after its answer: reading a body there
    // would wait for the budget; the TLS start follows at once instead (and
    // fails here, as nothing speaks TLS behind this proxy).
    ScriptedServer proxy({Exchange{{{"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.0 200 Connection established\r\n\r\n"}},
                                   std::chrono::milliseconds(300)}});
    ClientFactory client;
    TlsClient one(client.factory);
    one.http.responseTimeout = 5;
    one.http.setProxy("127.0.0.1", proxy.port(), nullptr, nullptr);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(one.get("https://localhost/"), kHttpTlsFailure);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(3));
    // A URL without a port gives 443 in the CONNECT line.
    EXPECT_EQ(proxy.requests()[0].rfind("CONNECT localhost:443 HTTP/1.0\r\n", 0), 0u);
}

TEST(TlsSocket, ThroughTinyproxyTunnel) {
    OpensslServer server(TestPki::get().rsaServer);
    TinyProxy proxy;
    ClientFactory client;
    {
        TlsClient one(client.factory);
        one.http.setProxy("127.0.0.1", proxy.port(), "proxyuser", "proxypass");
        ASSERT_EQ(one.get(server.url()), kHttpOk) << one.http.lastError;
        EXPECT_NE(one.bodyText().find("s_server"), std::string::npos);
    }
    {
        TlsClient one(client.factory);
        // With a wrong password the tunnel is not opened, so the result is the proxy's own HTTP
        // status.
        one.http.setProxy("127.0.0.1", proxy.port(), "proxyuser", "wrong");
        EXPECT_EQ(one.get(server.url()), kHttpStatus);
        // tinyproxy 1.11 refuses a proxy authorization with 401 (the 407 of
        // other proxies is shown by the scripted proxy above).
        EXPECT_EQ(one.http.connection.status, 401);
    }
}

// An orderly close of our socket sends close_notify without waiting for the
// peer's: s_server sees our client end the session, gnutls-cli our server,
// neither a truncation.
TEST(TlsSocket, CloseSendsCloseNotify) {
    for (const char *version : {"-tls1_2", "-tls1_3"}) {
        SCOPED_TRACE(version);
        const OpensslCert &cert = TestPki::get().rsaServer;
        int port = 0;
        // Started without -quiet and -www, so that the server prints what it receives and how the
        // session ended. With -naccept 1 it exits after one connection, which the loop below waits
        // for.
        auto server = PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(p),
                                                "-cert", cert.certPem.string(), "-key", cert.keyPem.string(),
                                                "-naccept", "1", version};
            },
            port);
        ClientFactory client;
        {
            std::unique_ptr<Abs_Socket> socket(client.factory.create());
            socket->ioTimeout = 10000;
            socket->connect("localhost", port, nullptr);
            socket->send("ping\n", 5);
            // Waits up to 100 times 50 ms, five seconds, for the line to be printed, so that the
            // close cannot overtake the data.
            for (int i = 0; i < 100 && server->out().find("ping") == std::string::npos; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        // The output is judged after the server has exited, because DONE is the last thing it
        // prints.
        for (int i = 0; i < 100 && server->running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string said = server->out() + server->err();
        // A truncation is "ERROR" (with "unexpected eof while reading" under TLS 1.2).
        EXPECT_NE(said.find("ping\nDONE\n"), std::string::npos) << said;
        EXPECT_EQ(said.find("ERROR"), std::string::npos) << said;
    }

    tls_test::EngineContext engine;
    // Each priority string removes every version and adds one back, so the server, which allows
    // both, is tested with each in turn.
    for (const char *priority : {"NORMAL:-VERS-ALL:+VERS-TLS1.2", "NORMAL:-VERS-ALL:+VERS-TLS1.3"}) {
        SCOPED_TRACE(priority);
        const OpensslCert &cert = TestPki::get().ecServer;
        Tls_Socket_Factory factory(engine.get(), TLS_SIDE_SERVER, nullptr, 0, false);
        factory.setVersions(false, false, true, true);
        factory.configuration()->setKeyServices(
            std::make_shared<tls_test::UserKeyServices>(cert.keyPem, cert.der, TestPki::get().ca.certPem));
        tls_test::Listener listener;
        PeerProcess client({"gnutls-cli", "--x509cafile", TestPki::get().ca.certPem.string(), "--port",
                            std::to_string(listener.port), "--sni-hostname", "localhost", "--verify-hostname",
                            "localhost", "--priority", priority, "127.0.0.1"});
        const int accepted = listener.accept();
        ASSERT_GE(accepted, 0);
        {
            // Destroyed at the end of this block, right after the answer is sent; this close is
            // what the client's output is checked for.
            std::unique_ptr<Abs_Socket> socket(factory.fromHandle(accepted));
            socket->ioTimeout = 10000;
            client.writeStdin("ping\n");
            char line[8];
            ASSERT_EQ(socket->recv(line, sizeof line), 5);
            socket->send("pong\n", 5);
        }
        // gnutls-cli exits by itself once it sees the server's close, and what it says about it is
        // complete then.
        for (int i = 0; i < 100 && client.running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const std::string said = client.out() + client.err();
        EXPECT_NE(said.find("Peer has closed the GnuTLS connection"), std::string::npos) << said;
        EXPECT_EQ(said.find("non-properly terminated"), std::string::npos) << said;
    }
}

// Our client closes with the server's answer unread (as the TLS 1.3 tickets
// of s_server above): its close still ends the TCP stream with a FIN after
// the close_notify, not a reset (which would drop an alert not yet sent).
// It waits for the server to close, and no longer than its limit for a
// server that keeps the connection open.
TEST(TlsSocket, CloseEndsTheStreamWithoutAReset) {
    tls_test::EngineContext engine;
    const OpensslCert &cert = TestPki::get().ecServer;
    Tls_Socket_Factory factory(engine.get(), TLS_SIDE_SERVER, nullptr, 0, false);
    factory.setVersions(false, false, false, true);
    factory.configuration()->setKeyServices(
        std::make_shared<tls_test::UserKeyServices>(cert.keyPem, cert.der, TestPki::get().ca.certPem));
    ClientFactory client;
    const auto limit = std::chrono::milliseconds(kTlsCloseDrainLimitMs);
    for (const bool serverCloses : {true, false}) {
        SCOPED_TRACE(serverCloses ? "the server closes" : "the server keeps the connection");
        tls_test::Listener listener;
        // Tells the server thread that the client's close has returned. When the server is to keep
        // its connection, the thread waits for this, and the client runs into its own limit. It is
        // atomic because both threads use it at the same time.
        std::atomic<bool> clientClosed{false};
        std::string got;
        // Written by the server thread and read after join(), so they need no lock. A -1 left in
        // place means that the step was not reached.
        int afterAlert = -1, streamEnd = -1, streamErrno = 0;
        std::thread server([&] {
            const int accepted = listener.accept();
            if (accepted < 0) return;
            std::unique_ptr<Abs_Socket> socket(factory.fromHandle(accepted));
            socket->ioTimeout = 10000;
            char buffer[16];
            try {
                const int n = socket->recv(buffer, sizeof buffer);
                if (n > 0) got.assign(buffer, static_cast<std::size_t>(n));
                socket->send("pong\n", 5);
                afterAlert = socket->recv(buffer, sizeof buffer);
            } catch (const std::exception &e) {
                got += std::string(" failed: ") + e.what();
                return;
            }
            // The session is over, so the plain TCP socket is read from here on. poll() waits up
            // to ten seconds for the end of the stream; recv() then gives 0 for a FIN and -1 for a
            // reset.
            pollfd ready{socket->handle, POLLIN, 0};
            if (::poll(&ready, 1, 10000) == 1) {
                streamEnd = static_cast<int>(::recv(socket->handle, buffer, sizeof buffer, 0));
                // Taken at once, before another call can change errno.
                streamErrno = streamEnd < 0 ? errno : 0;
            }
            while (!serverCloses && !clientClosed) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        std::unique_ptr<Abs_Socket> socket(client.factory.create());
        socket->ioTimeout = 10000;
        socket->connect("localhost", listener.port, nullptr);
        socket->send("ping\n", 5);
        // Waits until some of the server's answer has arrived but does not read it, as unread data
        // at the close is what would provoke a reset.
        EXPECT_EQ(socket->wait(1, 10000), kWaitReadable);
        const auto begin = std::chrono::steady_clock::now();
        socket.reset();
        const auto took = std::chrono::steady_clock::now() - begin;
        // Set after the time has been taken. In the second round the thread ends only because of
        // this, so it must come before join().
        clientClosed = true;
        server.join();
        EXPECT_EQ(got, "ping\n");
        EXPECT_EQ(afterAlert, 0) << "the close_notify ends the server's reads";
        EXPECT_EQ(streamEnd, 0) << "errno " << streamErrno;
        if (serverCloses) {
            EXPECT_LT(took, limit);
        } else {
            // The margins leave room for timer rounding below the limit and for a busy machine
            // above it.
            EXPECT_GE(took, limit - std::chrono::milliseconds(50));
            EXPECT_LT(took, limit + std::chrono::seconds(1));
        }
    }
}

// A client that sends its hello a byte at a time, each in time for the
// per-read limit: the server's handshake as a whole has its limit.
TEST(TlsSocket, AServerHandshakeEndsAtItsLimitHoweverTheClientPacesItsBytes) {
    tls_test::EngineContext engine;
    const OpensslCert &cert = TestPki::get().rsaServer;
    Tls_Socket_Factory factory(engine.get(), TLS_SIDE_SERVER, nullptr, 0, false);
    factory.configuration()->setKeyServices(
        std::make_shared<tls_test::UserKeyServices>(cert.keyPem, cert.der, TestPki::get().ca.certPem));
    // The client's pauses of 300 ms stay under the read limit of 1000 ms, so no single read times
    // out. The whole record of 5 + 512 bytes would take about 155 seconds, so it is this limit of
    // 1500 ms that has to end the handshake, after some five bytes.
    constexpr auto kLimit = std::chrono::milliseconds(1500);
    factory.setServerHandshakeLimit(static_cast<int>(kLimit.count()));
    tls_test::Listener listener;
    std::atomic<bool> done{false};
    std::thread client([&] {
        const int fd = tls_test::connectTo(listener.port);
        // A handshake record of 512 bytes, its header and then its body a byte at a time.
        const std::uint8_t header[] = {0x16, 0x03, 0x01, 0x02, 0x00};
        for (std::size_t i = 0; !done && fd >= 0; ++i) {
            const std::uint8_t byte = i < sizeof header ? header[i] : 0;
            // MSG_NOSIGNAL makes a send on a closed connection fail with an error; without it
            // SIGPIPE would end the test process.
            if (::send(fd, &byte, 1, MSG_NOSIGNAL) != 1) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        if (fd >= 0) ::close(fd);
    });
    const int accepted = listener.accept();
    ASSERT_GE(accepted, 0);
    std::unique_ptr<Abs_Socket> socket(factory.fromHandle(accepted));
    socket->ioTimeout = 1000;
    char buffer[16];
    bool timedOut = false;
    const auto begin = std::chrono::steady_clock::now();
    const std::string text = exceptionText([&] {
        // The inner handler picks up the timedOut flag, which exceptionText does not report, and
        // rethrows the same exception for its text.
        try {
            socket->recv(buffer, sizeof buffer);
        } catch (const abs_socket_exception &e) {
            timedOut = e.timedOut;
            throw;
        }
    });
    const auto took = std::chrono::steady_clock::now() - begin;
    // The client checks this before each byte, so join() waits for one pause at most.
    done = true;
    client.join();
    EXPECT_EQ(text, "doServerHandshake. Timeout podczas odczytu danych z sieci.");
    EXPECT_TRUE(timedOut);
    EXPECT_GE(took, kLimit - std::chrono::milliseconds(100));
    EXPECT_LT(took, kLimit + std::chrono::seconds(1));
}
