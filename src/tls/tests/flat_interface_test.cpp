/*
 * Drives the library's flat C-style TLS functions from a caller's side and checks their result
 * codes, output buffers and alerts. Some tests use a single session with hand-written records,
 * some connect over a socket to an openssl s_server process, and some pass records in memory
 * between a client and a server session. Small wrappers own the handles and turn every buffer
 * handed out into a vector or string, releasing it on the way. A configuration needs its cipher
 * suites before a session can be made from it, a server also its key services, and it has to
 * outlive its sessions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "libutils/src/vidid.h"
#include "src/base/lasterrortext.h"
#include "src/engine/tls_flat.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tests/tls_test_socket.h"
#include "src/tls/tests/tls_test_suites.h"
#include "src/tls/tls_connection.h"
#include "testsupport/peer_process.h"

using tls_test::connectTo;
using tls_test::receive;
using tls_test::sendAll;
using tls_test::TestPki;
namespace ot = orvalis::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes a buffer handed out by the library and releases it.
Bytes take(std::uint8_t *buffer, int length) {
    // The bytes are copied before the release, because the buffer is gone afterwards. The length
    // has to be the one the library reported: tlsFreeBuffer ignores lengths below 1.
    Bytes bytes(buffer, buffer + length);
    tlsFreeBuffer(buffer, length);
    return bytes;
}

// Like take, for texts. The length counts the characters without a terminator, and a null text
// becomes an empty string, so an empty description can go through here as well.
std::string takeText(char *text, int length) {
    std::string copy(text ? text : "", text ? static_cast<std::size_t>(length) : 0);
    tlsFreeBuffer(text, length);
    return copy;
}

// Passes the int as its raw bytes. tlsSetOption reads at most four of them, lowest byte first, so
// a four-byte int on a little-endian machine arrives unchanged.
int setOption(TLSAPI::TLSConfiguration *configuration, int option, int value) {
    return tlsSetOption(configuration, option, &value, sizeof value);
}

// A configuration with every suite and version of the library.
struct Configuration {
    // The checks are EXPECT and not ASSERT because a fatal googletest assertion returns from the
    // function, which a constructor does not allow. The null initializer of handle runs before
    // this body, so it does not overwrite what the init call stores.
    explicit Configuration(bool client) {
        EXPECT_EQ(client ? tlsInitClient(&handle) : tlsInitServer(&handle), 0);
        const std::vector<std::uint32_t> codes = tls_test::allSuites();
        EXPECT_EQ(tlsSetCipherSuites(handle, codes.data(), static_cast<int>(codes.size())), 0);
        // Each version is an option of its own, so a test can later switch a single one off, as
        // the TLS 1.2 rows do with TLS_USE_VERSION_13.
        for (const int option : {TLS_USE_VERSION_10, TLS_USE_VERSION_11, TLS_USE_VERSION_12, TLS_USE_VERSION_13})
            EXPECT_EQ(setOption(handle, option, 1), 0);
    }
    ~Configuration() { tlsDeinit(handle); }
    TLSAPI::TLSConfiguration *handle = nullptr;
};

// Owns one session. Declare it after its Configuration: locals are destroyed in reverse order, and
// a session still reads options from the configuration after it was created.
struct Session {
    Session(Configuration &configuration, ORVctx *context) {
        EXPECT_EQ(tlsCreateSession(configuration.handle, context, &handle), 0);
    }
    ~Session() { tlsDestroySession(handle); }
    TLSSession handle = nullptr;
};

// One tlsUnprotect call with everything it hands out.
struct Step {
    // Result and status start at -1, so a call that leaves them unwritten is not mistaken for 0,
    // which means success here and a handshake still in progress there.
    int result = -1;
    int status = -1;
    // Goes in as the number of input bytes and comes back changed: with result 1 it holds the
    // number of bytes still missing from the record.
    int length = 0;
    Bytes send, application;
};

// Empty input is passed as a null pointer with length 0, which is valid: a fresh client answers it
// with its ClientHello, a server with result 1. A null pointer with any other length is refused.
Step unprotect(TLSSession session, const Bytes &in) {
    Step step;
    step.length = static_cast<int>(in.size());
    std::uint8_t *send = nullptr, *application = nullptr;
    // Starting at -1 lets the two checks after the call notice a buffer that was handed out
    // without its length being set.
    int sendLength = -1, applicationLength = -1;
    step.result = tlsUnprotect(session, in.empty() ? nullptr : in.data(), &step.length, &send, &sendLength,
                               &application, &applicationLength, &step.status);
    // The rule for both outputs: the pointer is null exactly when the length is not positive. It
    // is checked on each call made through this helper, whatever the result was.
    EXPECT_EQ(send == nullptr, sendLength <= 0);
    EXPECT_EQ(application == nullptr, applicationLength <= 0);
    if (send) step.send = take(send, sendLength);
    if (application) step.application = take(application, applicationLength);
    return step;
}

// What a flat client session did against a peer on `fd`.
struct Outcome {
    int result = -1;  // the last result: 0 connected and echoed, else the failing one
    // 0 while the handshake runs, 1 after a full handshake, 2 after a resumed one.
    int status = 0;
    // Filled from tlsGetAlert when a step fails, and otherwise left at 0. The alert that answers
    // CLOSE goes into closed instead.
    int level = 0, description = 0;
    bool newParameters = false;  // a result 10 was seen
    std::string echoed;
    // Starts at -1 because close_notify itself has description 0.
    int closed = -1;  // the alert description that answered CLOSE
};

// The handshake, then "ping\n" to s_server -rev, which answers "gnip\n";
// `close` then asks the peer to end the session cleanly (its close_notify
// keeps the session resumable).
Outcome drive(TLSSession session, int fd, bool close = false) {
    Outcome run;
    // One round: unprotect the input, send the answer, collect the plaintext. It returns false
    // when the run must stop.
    const auto feed = [&](const Bytes &in) {
        const Step step = unprotect(session, in);
        // Sent before the result is looked at, because a failing step can still hand out an alert
        // record that the peer should receive.
        sendAll(fd, step.send);
        run.echoed.append(step.application.begin(), step.application.end());
        run.status = step.status;
        run.result = step.result;
        // This code is numerically above TLS_NEED_MORE_DATA, so without the mapping to 0 the check
        // below would take a new ticket for a failure. The flag keeps the fact that it was seen.
        if (step.result == TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS) {
            run.newParameters = true;
            run.result = 0;
        }
        if (run.result > TLSAPI::TLS_NEED_MORE_DATA) {
            tlsGetAlert(session, &run.level, &run.description);
            return false;
        }
        return true;
    };
    // No input yet: this first step produces the ClientHello and sends it.
    if (!feed({})) return run;
    // Runs until the session reports a connection. If receive comes back empty, the run ends with
    // status still 0 and the result of the last step, which may be 0 or 1, so result alone does
    // not prove a connection.
    while (run.status == 0) {
        const Bytes in = receive(fd);
        if (in.empty()) return run;
        if (!feed(in)) return run;
    }
    const std::string ping = "ping\n";
    std::uint8_t *records = nullptr;
    int length = 0;
    run.result = tlsProtect(session, reinterpret_cast<const std::uint8_t *>(ping.data()),
                            static_cast<int>(ping.size()), &records, &length);
    if (run.result != 0) return run;
    sendAll(fd, take(records, length));
    // The reversed line is as long as the one sent, 5 bytes, so the size tells when the echo is
    // complete. It may take several rounds, since a TLS 1.3 ticket can arrive first and add no
    // plaintext.
    while (run.echoed.size() < ping.size()) {
        const Bytes in = receive(fd);
        if (in.empty() || !feed(in)) break;
    }
    const std::string line = "CLOSE\n";
    // Without close the condition stops at its first operand: no CLOSE line is protected, and
    // run.closed stays -1.
    if (!close || tlsProtect(session, reinterpret_cast<const std::uint8_t *>(line.data()),
                             static_cast<int>(line.size()), &records, &length) != 0)
        return run;
    sendAll(fd, take(records, length));
    const Step answer = unprotect(session, receive(fd));
    int level = 0;
    // Reads the level into a local so that run.level and run.description keep describing a failure
    // of the run and not this expected alert. A close_notify sets closed to 0; anything but an
    // alert leaves it at -1.
    if (answer.result == TLSAPI::TLS_ALERT_RECEIVED) tlsGetAlert(session, &level, &run.closed);
    return run;
}

// Starts s_server with the given certificate and extra flags. The argument list is built inside
// the callback because it contains the port, which is known only when onFreePort passes it in.
// Keep the returned object for as long as the peer is needed.
std::unique_ptr<ot::PeerProcess> opensslServer(const ot::OpensslCert &cert, const std::vector<std::string> &flags,
                                               int &port) {
    return ot::PeerProcess::onFreePort(
        [&](int p) {
            std::vector<std::string> argv{"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(p), "-cert",
                                          cert.certPem.string(), "-key", cert.keyPem.string(), "-rev"};
            // Appended after the fixed arguments, so each test picks the protocol version and
            // other behaviour of its peer here.
            argv.insert(argv.end(), flags.begin(), flags.end());
            return argv;
        },
        port);
}

// The peer's certificate checked against the test CA.
std::shared_ptr<tls_test::OpensslKeyServices> caVerifier() {
    // Clients need this before they meet a real server certificate; the tests set it on the
    // configuration before the handshake.
    return std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem);
}

// Googletest builds a new fixture for each test, so the engine context is not shared between
// tests. As a member it also outlives the sessions, which are locals of the test body.
class FlatInterface : public ::testing::Test {
protected:
    tls_test::EngineContext engine;
};

}  // namespace

TEST_F(FlatInterface, CipherSuitesAndOptionsOfAConfiguration) {
    TLSAPI::TLSConfiguration *configuration = nullptr;
    ASSERT_EQ(tlsInitClient(&configuration), 0);
    EXPECT_EQ(tlsInitClient(nullptr), 2);
    TLSSession session = nullptr;
    EXPECT_EQ(tlsCreateSession(configuration, engine.get(), &session), 2) << "no suite set";

    // A valid list is stored first, so that the refused calls after it have something they could
    // damage; the comparison below proves that a refusal changes nothing.
    const std::uint32_t good[] = {0xC02F, 0x1301, 0x000A};
    ASSERT_EQ(tlsSetCipherSuites(configuration, good, 3), 0);
    const struct {
        std::vector<std::uint32_t> codes;
        // Kept apart from the vector's size so that the last row can pass a valid pointer with a
        // count of 0.
        int count;
    } refused[] = {
        {{0xC02F, 0x1234}, 2},  // an unknown code anywhere refuses the whole list
        {{0x1303}, 1},          // named, never offered
        {{0x1000C02F}, 1},      // beyond 16 bits
        {{0xC02F}, 0},
    };
    for (const auto &row : refused) EXPECT_EQ(tlsSetCipherSuites(configuration, row.codes.data(), row.count), 2);
    EXPECT_EQ(tlsSetCipherSuites(configuration, nullptr, 1), 2);
    EXPECT_EQ(configuration->cipherSuites, std::vector<std::uint32_t>(good, good + 3)) << "the list stays";

    // The value is the first min(length, 4) bytes, little-endian.
    const std::uint8_t one = 1;
    // Shows how many bytes are read. Length 8 uses 34 12 00 00 and gives 0x1234; the FF bytes
    // would show up if more than four counted. Length 2 uses 34 12 and gives the same value, and
    // one byte from eight + 1 gives 0x12.
    const std::uint8_t eight[8] = {0x34, 0x12, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(tlsSetOption(configuration, TLS_USE_VERSION_13, &one, 1), 0);
    EXPECT_EQ(configuration->getOption(TLS_USE_VERSION_13), 1);
    EXPECT_EQ(tlsSetOption(configuration, 3, eight, 8), 0);
    EXPECT_EQ(configuration->getOption(3), 0x1234);
    EXPECT_EQ(tlsSetOption(configuration, 3, eight, 2), 0);
    EXPECT_EQ(configuration->getOption(3), 0x1234);
    EXPECT_EQ(tlsSetOption(configuration, 12345, eight + 1, 1), 0) << "any identifier";
    EXPECT_EQ(configuration->getOption(12345), 0x12);
    EXPECT_EQ(configuration->getOption(77), 0) << "never set";
    // A zero length, a null value and a null configuration are each refused with 2, unlike an
    // unknown option number, which is stored.
    EXPECT_EQ(tlsSetOption(configuration, 3, eight, 0), 2);
    EXPECT_EQ(tlsSetOption(configuration, 3, nullptr, 4), 2);
    EXPECT_EQ(tlsSetOption(nullptr, 3, eight, 4), 2);
    // A client configuration has no shared server state; the server configuration below gets one
    // from tlsInitServer.
    EXPECT_EQ(configuration->serverState, nullptr);
    tlsDeinit(configuration);

    // On a server options 1 and 3 reach the state its sessions share.
    ASSERT_EQ(tlsInitServer(&configuration), 0);
    ASSERT_NE(configuration->serverState, nullptr);
    EXPECT_EQ(setOption(configuration, 3, 180), 0);
    EXPECT_EQ(setOption(configuration, 1, 1), 0);
    // Read from the shared state and not with getOption, to show that the value arrived where
    // sessions look for it. The 0 set further down must leave the 180 in place.
    EXPECT_EQ(configuration->serverState->sessionCache.ticketLifetime, 180u);
    EXPECT_TRUE(configuration->serverState->logCertificates);
    EXPECT_EQ(setOption(configuration, 3, 0), 0);
    EXPECT_EQ(configuration->serverState->sessionCache.ticketLifetime, 180u) << "0 leaves the lifetime";
    tlsDeinit(configuration);
    tlsDeinit(nullptr);
}

TEST_F(FlatInterface, AFreshClientSessionBeforeAnyPeer) {
    Configuration configuration(true);
    Session session(configuration, engine.get());
    ASSERT_NE(session.handle, nullptr);
    TLSSession none = nullptr;
    // A missing engine context and a missing place for the handle are both argument errors, result
    // 2.
    EXPECT_EQ(tlsCreateSession(configuration.handle, nullptr, &none), 2);
    EXPECT_EQ(tlsCreateSession(configuration.handle, engine.get(), nullptr), 2);

    int level = 0, description = 0;
    EXPECT_EQ(tlsGetAlert(session.handle, &level, &description), 2) << "no alert yet";
    std::uint8_t *parameters = nullptr;
    int length = 0;
    // Result 6 is about the parameters themselves: none exist yet, or, in the next check, the
    // bytes cannot be read. A length of 0 is an argument error instead and gives 2.
    EXPECT_EQ(tlsGetResumeParams(session.handle, &parameters, &length), 6);
    EXPECT_EQ(parameters, nullptr);
    const std::uint8_t garbage[] = {1, 2, 3};
    EXPECT_EQ(tlsSetResumeParams(session.handle, garbage, 3), 6) << "parameters that do not read";
    EXPECT_EQ(tlsSetResumeParams(session.handle, garbage, 0), 2);

    char *name = nullptr;
    ASSERT_EQ(tlsGetServerNameIndication(session.handle, &name), 0);
    EXPECT_STREQ(name, "");
    // The name is released with its terminator counted, so the empty name has length 1. Passing
    // its strlen, 0, would release nothing. For "localhost" below that makes 9 + 1 = 10.
    tlsFreeBuffer(name, 1);
    EXPECT_EQ(tlsSetServerNameIndication(session.handle, nullptr), 2);
    ASSERT_EQ(tlsSetServerNameIndication(session.handle, "localhost"), 0);
    ASSERT_EQ(tlsGetServerNameIndication(session.handle, &name), 0);
    EXPECT_STREQ(name, "localhost");
    tlsFreeBuffer(name, 10);

    std::uint8_t *records = nullptr;
    const std::uint8_t data[] = {'x'};
    EXPECT_EQ(tlsProtect(session.handle, data, 1, &records, &length), 2) << "before the handshake";
    EXPECT_EQ(records, nullptr);

    // Length 0 gives the ClientHello.
    const Step hello = unprotect(session.handle, {});
    EXPECT_EQ(hello.result, 0);
    EXPECT_EQ(hello.status, 0);
    // A record starts with a five-byte header, so byte 0 is the record type, 22 for handshake, and
    // byte 5 is the first byte of the message inside, its type.
    ASSERT_GT(hello.send.size(), 5u);
    EXPECT_EQ(hello.send[0], 22);
    EXPECT_EQ(hello.send[5], 1) << "client_hello";
    EXPECT_TRUE(hello.application.empty());

    // Half a record: 1, the missing byte count, nothing handed out.
    Bytes half{22, 3, 3, 0, 100};
    // The header announces a body of 100 bytes and 40 of them are supplied, so the missing count
    // expected below is 100 - 40 = 60.
    half.resize(5 + 40, 0);
    const Step partial = unprotect(session.handle, half);
    EXPECT_EQ(partial.result, 1);
    EXPECT_EQ(partial.length, 60);
    EXPECT_TRUE(partial.send.empty());
    EXPECT_TRUE(partial.application.empty());

    // Called directly, since the unprotect helper cannot produce these arguments: a negative
    // length, then a null pointer with length 3, then a null session.
    int negative = -1, sendLength = 0, applicationLength = 0, status = 0;
    std::uint8_t *send = nullptr, *application = nullptr;
    EXPECT_EQ(tlsUnprotect(session.handle, nullptr, &negative, &send, &sendLength, &application, &applicationLength,
                           &status),
              2);
    int some = 3;
    EXPECT_EQ(tlsUnprotect(session.handle, nullptr, &some, &send, &sendLength, &application, &applicationLength,
                           &status),
              2);
    EXPECT_EQ(tlsUnprotect(nullptr, nullptr, &negative, &send, &sendLength, &application, &applicationLength,
                           &status),
              2);
}

TEST_F(FlatInterface, AFailureHandsOutItsAlertRecord) {
    Configuration configuration(true);
    Session session(configuration, engine.get());
    ASSERT_EQ(unprotect(session.handle, {}).result, 0);
    // Application data before any ServerHello.
    const Step step = unprotect(session.handle, {23, 3, 3, 0, 5, 'h', 'e', 'l', 'l', 'o'});
    EXPECT_EQ(step.result, 3);
    // The record in full: type 21, version 3 3, length 0 2, then level 2 and description 10. It is
    // readable as plain bytes because no keys have been agreed at this point.
    EXPECT_EQ(step.send, (Bytes{21, 3, 3, 0, 2, 2, 10})) << "unexpected_message, fatal";
    int level = 0, description = 0;
    // tlsGetAlert reports the alert this side raised itself in the same way as one it received.
    ASSERT_EQ(tlsGetAlert(session.handle, &level, &description), 0);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(description, 10);

    // The peer's alert: result 4, read with tlsGetAlert.
    Session second(configuration, engine.get());
    ASSERT_EQ(unprotect(second.handle, {}).result, 0);
    // A fatal handshake_failure, 40, as the peer would send it. A received alert is not answered
    // with another one, so nothing is handed out.
    const Step peer = unprotect(second.handle, {21, 3, 3, 0, 2, 2, 40});
    EXPECT_EQ(peer.result, 4);
    EXPECT_TRUE(peer.send.empty());
    ASSERT_EQ(tlsGetAlert(second.handle, &level, &description), 0);
    EXPECT_EQ(description, 40);
}

TEST(FlatTexts, AlertTexts) {
    // The texts are compared byte for byte, so any change of wording has to be made in the library
    // and here together. Levels other than 1 and 2 and descriptions without a text, such as 109
    // and -1, read UNKNOWN.
    const struct {
        int level, description;
        const char *text;
    } rows[] = {
        {2, 48, "Level: FATAL, Description: UNKNOWN CA"},
        {1, 0, "Level: WARNING, Description: CLOSE NOTIFY"},
        {3, 10, "Level: UNKNOWN, Description: UNEXPECTED MESSAGE"},
        {0, 20, "Level: UNKNOWN, Description: BAD RECORD MAC"},
        {2, 21, "Level: FATAL, Description: DECRYPTION FAILED"},
        {2, 22, "Level: FATAL, Description: RECORD OVERFLOW"},
        {2, 30, "Level: FATAL, Description: DECOMPRESION FAILURE"},
        {2, 40, "Level: FATAL, Description: HANDSHAKE FAILURE"},
        {2, 42, "Level: FATAL, Description: BAD CERTIFICATE"},
        {2, 43, "Level: FATAL, Description: UNSUPPORTED CERTIFICATE"},
        {2, 44, "Level: FATAL, Description: CERTIFICATE REVOKED"},
        {2, 45, "Level: FATAL, Description: CERTIFICATE EXPIRED"},
        {2, 46, "Level: FATAL, Description: CERTIFICATE UNKNOWN"},
        {2, 47, "Level: FATAL, Description: ILLEGAL PARAMETER"},
        {2, 49, "Level: FATAL, Description: ACCESS DENIDED"},
        {2, 50, "Level: FATAL, Description: DECODE ERROR"},
        {2, 51, "Level: FATAL, Description: DECRYPT ERROR"},
        {2, 60, "Level: FATAL, Description: EXPORT RESTRICTION"},
        {2, 70, "Level: FATAL, Description: PROTOCOL VERSION"},
        {2, 71, "Level: FATAL, Description: INSUFFICIENT SECURITY"},
        {2, 80, "Level: FATAL, Description: INTERNAL ERROR"},
        {1, 90, "Level: WARNING, Description: USER CANCELED"},
        {1, 100, "Level: WARNING, Description: NO RENEGOTIATION"},
        {2, 109, "Level: FATAL, Description: UNKNOWN"},
        {2, -1, "Level: FATAL, Description: UNKNOWN"},
    };
    for (const auto &row : rows) {
        char *text = nullptr;
        int length = 0;
        tlsGetAlertText(row.level, row.description, &text, &length);
        ASSERT_NE(text, nullptr);
        // The reported length leaves out the terminator, in contrast to the length with which a
        // server name is released.
        EXPECT_EQ(length, static_cast<int>(std::strlen(row.text))) << row.text;
        EXPECT_EQ(takeText(text, length), row.text);
    }
    int length = 0;
    tlsGetAlertText(2, 48, nullptr, &length);
    EXPECT_EQ(length, 0) << "nothing without the text pointer";
}

TEST(FlatTexts, InternalErrorTextAndBufferRelease) {
    char *text = nullptr;
    int length = 0;
    // A null session is no crash and no empty answer: the function hands out a fixed text of 40
    // characters, which must be released like any other.
    tlsGetIntErrorDesc(nullptr, &text, &length);
    EXPECT_EQ(length, 40);
    EXPECT_EQ(takeText(text, length), "tlsGetIntErrorDesc. (TLSSession == NULL)");

    tls_test::EngineContext engine;
    Configuration configuration(true);
    Session session(configuration, engine.get());
    // Neither variable starts out null or 0, so the checks below prove that the call overwrote
    // both. The pointer value is never dereferenced.
    text = reinterpret_cast<char *>(1);
    length = 5;
    tlsGetIntErrorDesc(session.handle, &text, &length);
    EXPECT_EQ(text, nullptr) << "an empty description";
    EXPECT_EQ(length, 0);

    // A length below 1 releases nothing: the buffer stays readable (and is
    // released afterwards, or the leak check fails).
    char *name = nullptr;
    ASSERT_EQ(tlsSetServerNameIndication(session.handle, "abc"), 0);
    ASSERT_EQ(tlsGetServerNameIndication(session.handle, &name), 0);
    tlsFreeBuffer(name, 0);
    tlsFreeBuffer(name, -1);
    EXPECT_STREQ(name, "abc");
    tlsFreeBuffer(name, 4);
    tlsFreeBuffer(nullptr, 4);
}

// Through the flat functions against openssl s_server: a full handshake,
// data both ways, the new resumption parameters (result 10 for a TLS 1.3
// ticket) and a second session resumed with them.
TEST_F(FlatInterface, HandshakeDataAndResumptionAgainstOpenssl) {
    // A TLS 1.3 ticket comes as a message of its own after the handshake and shows up as result
    // 10. A TLS 1.2 session id is part of the handshake, so its parameters are there without that
    // result.
    const struct {
        const char *name;
        std::vector<std::string> flags;
        bool ticket;  // parameters arrive after the handshake
    } rows[] = {
        {"TLS 1.3", {"-tls1_3"}, true},
        {"TLS 1.2 session id", {"-tls1_2", "-no_ticket"}, false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        int port = 0;
        std::vector<std::string> flags = row.flags;
        // The same server process has to accept both connections, because the session id row
        // resumes a session which that process remembers.
        flags.insert(flags.end(), {"-naccept", "2"});
        auto server = opensslServer(TestPki::get().ecServer, flags, port);
        Configuration configuration(true);
        configuration.handle->setKeyServices(caVerifier());
        Bytes parameters;
        {
            Session session(configuration, engine.get());
            ASSERT_EQ(tlsSetServerNameIndication(session.handle, "localhost"), 0);
            const int fd = connectTo(port);
            // Asks for the clean close, without which the peer might not keep the session for the
            // second connection.
            const Outcome run = drive(session.handle, fd, true);
            EXPECT_EQ(run.result, 0) << run.description;
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.closed, 0) << "close_notify is result 4";
            EXPECT_EQ(run.echoed, "gnip\n");
            EXPECT_EQ(run.newParameters, row.ticket);
            std::uint8_t *buffer = nullptr;
            int length = 0;
            // Fetched while the session is still alive, then copied into a vector declared outside
            // this block so that the bytes outlive it.
            ASSERT_EQ(tlsGetResumeParams(session.handle, &buffer, &length), 0);
            parameters = take(buffer, length);
            ::close(fd);
        }
        Session resumed(configuration, engine.get());
        ASSERT_EQ(tlsSetServerNameIndication(resumed.handle, "localhost"), 0);
        // Has to come before drive, whose first step writes the ClientHello that offers the old
        // session.
        ASSERT_EQ(tlsSetResumeParams(resumed.handle, parameters.data(), static_cast<int>(parameters.size())), 0);
        const int fd = connectTo(port);
        const Outcome run = drive(resumed.handle, fd);
        EXPECT_EQ(run.result, 0) << run.description;
        EXPECT_EQ(run.status, 2) << "resumed";
        EXPECT_EQ(run.echoed, "gnip\n");
        ::close(fd);
    }
}

// Option 8 is read from the configuration when the server asks for a
// certificate, not copied at session creation.
TEST_F(FlatInterface, AllowEmptyUserCertIsReadWhenUsed) {
    for (const bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        int port = 0;
        // With -verify s_server asks for a client certificate but carries on without one, so the
        // outcome depends on the client's option alone.
        auto server = opensslServer(TestPki::get().rsaServer, {"-tls1_2", "-verify", "1"}, port);
        Configuration configuration(true);
        configuration.handle->setKeyServices(caVerifier());
        Session session(configuration, engine.get());
        ASSERT_EQ(tlsSetServerNameIndication(session.handle, "localhost"), 0);
        // Set after the session was created, on purpose: a session that copied its options at
        // creation would fail the run with allow set.
        ASSERT_EQ(setOption(configuration.handle, TLS_ALLOW_EMPTY_USER_CERT, allow ? 1 : 0), 0);
        const int fd = connectTo(port);
        const Outcome run = drive(session.handle, fd);
        if (allow) {
            EXPECT_EQ(run.result, 0);
            EXPECT_EQ(run.echoed, "gnip\n");
        } else {
            // Without the option the client gives up itself: result 3, with handshake_failure, 40,
            // as its alert.
            EXPECT_EQ(run.result, 3);
            EXPECT_EQ(run.description, 40);
        }
        ::close(fd);
    }
}

namespace {

// A verifier that fails inside.
class ThrowingVerifier : public tls_test::OpensslKeyServices {
public:
    ThrowingVerifier() : OpensslKeyServices("", "") {}
    // Overrides the certificate check, which the library calls in the middle of the handshake, so
    // the exception starts deep inside tlsUnprotect and not in an argument check.
    void verifyCertificate(const SignedCertificate &, const std::vector<const SignedCertificate *> &, bool, bool,
                           TLSAPI::TLSCertificateVerdict &) override {
        throw VididException("weryfikator: awaria");
    }
};

}  // namespace

TEST_F(FlatInterface, AnExceptionInsideIsResult7WithItsText) {
    int port = 0;
    auto server = opensslServer(TestPki::get().ecServer, {"-tls1_3"}, port);
    Configuration configuration(true);
    configuration.handle->setKeyServices(std::make_shared<ThrowingVerifier>());
    Session session(configuration, engine.get());
    ASSERT_EQ(tlsSetServerNameIndication(session.handle, "localhost"), 0);
    const int fd = connectTo(port);
    const Outcome run = drive(session.handle, fd);
    ::close(fd);
    // The exception does not cross the flat interface. It becomes result 7, and the session stays
    // usable enough to be asked for the text.
    EXPECT_EQ(run.result, 7);
    char *text = nullptr;
    int length = 0;
    tlsGetIntErrorDesc(session.handle, &text, &length);
    EXPECT_EQ(takeText(text, length), "weryfikator: awaria");
    std::string last;
    // The same text is also left in LastErrorText, where it can be read without the session
    // handle.
    LastErrorText::instance().get(last);
    EXPECT_EQ(last, "weryfikator: awaria");
}

namespace {

// What a server session needs: the private key, its certificate in DER form, and the test CA.
std::shared_ptr<tls_test::UserKeyServices> serverKeys(const ot::OpensslCert &cert) {
    return std::make_shared<tls_test::UserKeyServices>(cert.keyPem, cert.der, TestPki::get().ca.certPem);
}

// Moves the bytes of a client and a server session between them until
// neither has anything to send; false when a call fails.
struct Pair {
    // Holds the handles without owning them; the Session objects they came from must outlive the
    // pair.
    Pair(TLSSession client, TLSSession server) : client(client), server(server) {}

    TLSSession client, server;
    // Results and statuses are those of the last call on each side, while the texts and the ticket
    // flag accumulate over every pump.
    int clientResult = 0, serverResult = 0;
    int clientStatus = 0, serverStatus = 0;
    bool clientNewParameters = false;
    std::string atClient, atServer;

    // Each round gives the server the client's bytes and the client the server's answer. The
    // parameter is taken by value because it is replaced with the client's next output.
    bool pump(Bytes toServer) {
        // The bound turns two sides that keep answering each other into a false return instead of
        // an endless loop.
        for (int round = 0; round < 20; ++round) {
            if (toServer.empty()) return true;
            const Step atS = unprotect(server, toServer);
            serverResult = atS.result;
            serverStatus = atS.status;
            atServer.append(atS.application.begin(), atS.application.end());
            // Results 0 and 1 count as success, and a server with nothing to send ends the
            // exchange. When the server fails, its alert is not passed on, so clientResult still
            // shows the step before.
            if (atS.result > 1 || atS.send.empty()) return atS.result <= 1;
            const Step atC = unprotect(client, atS.send);
            clientResult = atC.result;
            clientStatus = atC.status;
            if (atC.result == TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS) clientNewParameters = true;
            atClient.append(atC.application.begin(), atC.application.end());
            // A new ticket, result 10, is above 1 but no failure, so the exchange goes on after
            // it.
            if (atC.result > 1 && atC.result != TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS) return false;
            toServer = atC.send;
        }
        return false;
    }
    bool handshake() { return pump(unprotect(client, {}).send); }
};

// Protects one text and returns its records as bytes that the caller can deliver, or damage first.
Bytes protect(TLSSession session, const std::string &text) {
    std::uint8_t *records = nullptr;
    int length = 0;
    EXPECT_EQ(tlsProtect(session, reinterpret_cast<const std::uint8_t *>(text.data()), static_cast<int>(text.size()),
                         &records, &length),
              0);
    return take(records, length);
}

}  // namespace

TEST_F(FlatInterface, ServerSessions) {
    Configuration configuration(false);
    TLSSession session = nullptr;
    // A server needs its private key as soon as a session is created, so the lack of one is
    // reported here with 5 and not during the handshake.
    EXPECT_EQ(tlsCreateSession(configuration.handle, engine.get(), &session), 5) << "the stand-in has no key";
    EXPECT_EQ(session, nullptr);

    // The same configuration is used again: the refused creation did not spoil it.
    configuration.handle->setKeyServices(serverKeys(TestPki::get().rsaServer));
    Session server(configuration, engine.get());
    ASSERT_NE(server.handle, nullptr);
    const std::uint8_t parameters[] = {1, 2, 3};
    EXPECT_EQ(tlsSetResumeParams(server.handle, parameters, 3), 6);
    std::uint8_t *buffer = nullptr;
    int length = 0;
    EXPECT_EQ(tlsGetResumeParams(server.handle, &buffer, &length), 6);
    EXPECT_EQ(buffer, nullptr);
    const Step nothing = unprotect(server.handle, {});
    EXPECT_EQ(nothing.result, 1) << "a server waits for the hello";
    EXPECT_TRUE(nothing.send.empty());
}

// Our client and our server through the flat functions alone: each TLS 1.3
// ticket the server sends is one result 10 at the client, and a second
// session resumes with it; under TLS 1.2 with the server's session id.
TEST_F(FlatInterface, OurClientWithOurServer) {
    // The TLS 1.2 row switches TLS 1.3 off at the client only. The server still has every version
    // enabled, so the version is settled by negotiation.
    const struct {
        const char *name;
        int tls13;
        const ot::OpensslCert *cert;
    } rows[] = {
        {"TLS 1.3 ECDSA", 1, &TestPki::get().ecServer},
        {"TLS 1.2 RSA", 0, &TestPki::get().rsaServer},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        Configuration serverConfiguration(false), clientConfiguration(true);
        serverConfiguration.handle->setKeyServices(serverKeys(*row.cert));
        clientConfiguration.handle->setKeyServices(caVerifier());
        ASSERT_EQ(setOption(serverConfiguration.handle, 3, 7200), 0);
        ASSERT_EQ(setOption(serverConfiguration.handle, 10, 1), 0);
        ASSERT_EQ(setOption(clientConfiguration.handle, TLS_USE_VERSION_13, row.tls13), 0);
        Bytes parameters;
        {
            // Both sessions end with this block, while the configurations live on. What the server
            // remembers about the session is therefore kept by its configuration.
            Session client(clientConfiguration, engine.get()), server(serverConfiguration, engine.get());
            ASSERT_EQ(tlsSetServerNameIndication(client.handle, "localhost"), 0);
            Pair pair(client.handle, server.handle);
            ASSERT_TRUE(pair.handshake()) << pair.clientResult << " " << pair.serverResult;
            EXPECT_EQ(pair.clientStatus, 1);
            EXPECT_EQ(pair.serverStatus, 1);
            ASSERT_TRUE(pair.pump(protect(client.handle, "ping")));
            EXPECT_EQ(pair.atServer, "ping");
            // Unprotected directly because pump starts with bytes for the server, and these are
            // for the client.
            const Step answer = unprotect(client.handle, protect(server.handle, "pong"));
            EXPECT_EQ(std::string(answer.application.begin(), answer.application.end()), "pong");
            // The ticket may be reported during one of the pumps or by the same call that delivers
            // "pong", so either place counts. Under TLS 1.2 neither may happen.
            EXPECT_EQ(pair.clientNewParameters || answer.result == TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS,
                      row.tls13 == 1);
            std::uint8_t *buffer = nullptr;
            int length = 0;
            ASSERT_EQ(tlsGetResumeParams(client.handle, &buffer, &length), 0);
            parameters = take(buffer, length);
        }
        Session client(clientConfiguration, engine.get()), server(serverConfiguration, engine.get());
        ASSERT_EQ(tlsSetServerNameIndication(client.handle, "localhost"), 0);
        ASSERT_EQ(tlsSetResumeParams(client.handle, parameters.data(), static_cast<int>(parameters.size())), 0);
        Pair pair(client.handle, server.handle);
        ASSERT_TRUE(pair.handshake()) << pair.clientResult << " " << pair.serverResult;
        // Both sides must report 2. A server that did not accept the parameters would fall back to
        // a full handshake and status 1.
        EXPECT_EQ(pair.clientStatus, 2);
        EXPECT_EQ(pair.serverStatus, 2);
    }
}

// tlsClose: the close_notify record of a connected session, once; the peer
// reads it as alert (1, 0) and may still answer before closing its side.
// Nothing is protected after it, and a session that is not connected or
// that a fatal alert ended has nothing to close.
TEST_F(FlatInterface, CloseHandsOutCloseNotifyOnce) {
    for (const int tls13 : {1, 0}) {
        SCOPED_TRACE(tls13 ? "TLS 1.3" : "TLS 1.2");
        Configuration serverConfiguration(false), clientConfiguration(true);
        serverConfiguration.handle->setKeyServices(serverKeys(TestPki::get().rsaServer));
        clientConfiguration.handle->setKeyServices(caVerifier());
        ASSERT_EQ(setOption(clientConfiguration.handle, TLS_USE_VERSION_13, tls13), 0);
        Session client(clientConfiguration, engine.get()), server(serverConfiguration, engine.get());
        ASSERT_EQ(tlsSetServerNameIndication(client.handle, "localhost"), 0);
        std::uint8_t *records = nullptr;
        // Starts at -1 so that the 0 expected after the refused call shows that tlsClose wrote it.
        int length = -1;
        EXPECT_EQ(tlsClose(client.handle, &records, &length), 2) << "before the handshake";
        EXPECT_EQ(length, 0);
        EXPECT_EQ(tlsClose(nullptr, &records, &length), 2);
        EXPECT_EQ(tlsClose(client.handle, nullptr, &length), 2);
        Pair pair(client.handle, server.handle);
        ASSERT_TRUE(pair.handshake()) << pair.clientResult << " " << pair.serverResult;

        ASSERT_EQ(tlsClose(client.handle, &records, &length), 0);
        const Bytes closeNotify = take(records, length);
        ASSERT_GE(closeNotify.size(), 5u);
        // TLS 1.3 hides the real type of an encrypted record behind 23, application data. TLS 1.2
        // encrypts the content but leaves the type 21 visible.
        EXPECT_EQ(closeNotify[0], tls13 ? 23 : 21) << "an alert record, in TLS 1.3 under the traffic key";
        const Step atServer = unprotect(server.handle, closeNotify);
        EXPECT_EQ(atServer.result, 4);
        // The description starts at -1 because the expected close_notify is 0 and has to be told
        // apart from an unwritten value.
        int level = 0, description = -1;
        ASSERT_EQ(tlsGetAlert(server.handle, &level, &description), 0);
        EXPECT_EQ(level, 1);
        EXPECT_EQ(description, 0);

        // The pointer still refers to the buffer that take released, so it is cleared before it is
        // passed on again.
        records = nullptr;
        EXPECT_EQ(tlsClose(client.handle, &records, &length), 2) << "a second time";
        EXPECT_EQ(tlsProtect(client.handle, reinterpret_cast<const std::uint8_t *>("late"), 4, &records, &length), 2);
        // The server answers with its own and its side is closed too.
        ASSERT_EQ(tlsClose(server.handle, &records, &length), 0);
        // The client's own close ended its sending direction only: it can still read the server's
        // close_notify.
        const Step atClient = unprotect(client.handle, take(records, length));
        EXPECT_EQ(atClient.result, 4);
        ASSERT_EQ(tlsGetAlert(client.handle, &level, &description), 0);
        EXPECT_EQ(description, 0);
    }

    // A fatal alert received ends the session: no close_notify after it.
    Configuration serverConfiguration(false), clientConfiguration(true);
    serverConfiguration.handle->setKeyServices(serverKeys(TestPki::get().rsaServer));
    clientConfiguration.handle->setKeyServices(caVerifier());
    Session client(clientConfiguration, engine.get()), server(serverConfiguration, engine.get());
    ASSERT_EQ(tlsSetServerNameIndication(client.handle, "localhost"), 0);
    Pair pair(client.handle, server.handle);
    ASSERT_TRUE(pair.handshake());
    Bytes damaged = protect(client.handle, "ping");
    // Flipping one bit in the last byte is enough, since TLS 1.3 records end with the
    // authentication tag and the check of the whole record then fails.
    damaged.back() ^= 1;
    const Step refused = unprotect(server.handle, damaged);
    EXPECT_EQ(refused.result, 3);
    // The server's fatal alert is delivered by hand, so that both ends of the session are over
    // before tlsClose is tried on each.
    EXPECT_EQ(unprotect(client.handle, refused.send).result, 4);
    std::uint8_t *records = nullptr;
    int length = 0;
    EXPECT_EQ(tlsClose(server.handle, &records, &length), 2) << "after the fatal alert it sent";
    EXPECT_EQ(tlsClose(client.handle, &records, &length), 2) << "after the fatal alert it received";
}
