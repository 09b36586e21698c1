/*
 * Drives NetworkManager's HTTPS GET against openssl s_server, either directly, through a relay
 * that stalls or rewrites the server's bytes, or through a proxy. A test starts a FileServer,
 * builds an Engine that trusts the test CA or keeps the engine's own verifier, calls httpGet and
 * checks the return code, body and report. The byte helpers split a recorded TLS 1.2 server flight
 * into handshake messages and shorten one of them, and the damage test plays such changes back
 * through the relay. Engine::report() empties the buffer, so a call just before a fetch limits the
 * next report to that fetch.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "libx509/certificate.h"
#include "src/validation/certmgr.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/netmgr_tls.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/validation/sgcrtdsc.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/engine/tests/tls_relay.h"
#include "src/engine/tls_socket.h"
#include "src/stores/crtstore.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/issued_cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using orvalis::test::PeerProcess;
using orvalis::test::TempDir;
using tls_test::TestPki;

namespace {

// The count 12 takes in the NUL after "CRL" and the eight characters behind it, so a body handled
// as a C string would come back short.
const std::string kCrl = std::string("CRL\0over TLS", 12);

// openssl s_server serving the files of its own folder (-WWW) or its
// status page (-www).
class FileServer {
public:
    // s_server looks up files in its working folder, which a child process inherits, so the test
    // process moves into dir_ while the server starts and back afterwards. That folder is shared
    // by the whole process: other code using relative paths must not run meanwhile, and the
    // certificate and key paths have to be absolute.
    explicit FileServer(const orvalis::test::OpensslCert &cert, const char *mode = "-WWW",
                        const std::vector<std::string> &flags = {}) {
        std::ofstream(dir_.file("x.crl"), std::ios::binary) << kCrl;
        char previous[4096];
        if (!getcwd(previous, sizeof previous) || chdir(dir_.path().c_str()) != 0) throw std::runtime_error("chdir");
        // The command is built from the port handed to the lambda, and port_ receives the port in
        // use, which url() and port() depend on.
        peer_ = PeerProcess::onFreePort(
            [&](int port) {
                std::vector<std::string> argv{"openssl", "s_server", "-quiet", mode, "-accept",
                                              "127.0.0.1:" + std::to_string(port), "-cert", cert.certPem.string(),
                                              "-key", cert.keyPem.string()};
                argv.insert(argv.end(), flags.begin(), flags.end());
                return argv;
            },
            port_);
        if (chdir(previous) != 0) throw std::runtime_error("chdir");
    }
    std::string url(const std::string &path) const { return "https://localhost:" + std::to_string(port_) + path; }
    int port() const { return port_; }

private:
    // Members are destroyed in reverse order, so standing before peer_ keeps the folder in place
    // until the process object serving from it is gone.
    TempDir dir_;
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

// An initialised engine context whose manager checks HTTPS peers against
// the test CA when `trusting`, else with the engine's verifier, for which
// no root of the test CA is trusted.
struct Engine {
    explicit Engine(bool trusting) {
        ORVctx *ctx = engine.get();
        // Without this the machine's proxy settings could apply; a test that wants a proxy sets
        // one in the profile itself.
        ctx->cfgManager.currentProfile()->setUseSystemProxySettings(false);
        // The socket is not used. Creating one for HTTPS first ensures that tlsFactory exists
        // before the key services are set on its configuration, and later fetches keep that same
        // factory and so those services.
        std::unique_ptr<QUENZELLIBS::Abs_Socket> first(ctx->netManager.createSocket(kUrlHttps));
        if (trusting)
            ctx->netManager.tlsFactory->configuration()->setKeyServices(
                std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    }
    NetworkManager &net() { return engine.get()->netManager; }
    // Takes the text out of the buffer, so a second call in a row returns an empty string.
    // GetPointer is reached only when the buffer holds something.
    std::string report() {
        MemFile &buffer = engine.get()->reportBuffer;
        std::string text;
        if (buffer.GetSize() > 0) text.assign(reinterpret_cast<const char *>(buffer.GetPointer(0)), buffer.GetSize());
        buffer.Clear();
        return text;
    }
    tls_test::EngineContext engine;
};

TEST(HttpsFetch, GetsAFileFromOpensslOnceThePeerVerifies) {
    FileServer server(TestPki::get().rsaServer);
    Engine engine(true);
    std::vector<std::uint8_t> body;
    ASSERT_EQ(engine.net().httpGet(server.url("/x.crl"), body), 0) << engine.report();
    EXPECT_EQ(std::string(body.begin(), body.end()), kCrl);
    // The factory stays, with its suites and versions, for the context's life.
    const QUENZELLIBS::Tls_Socket_Factory *factory = engine.net().tlsFactory.get();
    // A second fetch on the same context must find the same factory object; a rebuilt one would
    // have lost the key services set in Engine's constructor.
    ASSERT_EQ(engine.net().httpGet(server.url("/x.crl"), body), 0);
    EXPECT_EQ(engine.net().tlsFactory.get(), factory);
    // Vector equality covers order as well as content, so a suite added, dropped or moved in the
    // configuration has to be changed here too.
    const std::vector<std::uint32_t> suites = {0x000A, 0x0016, 0x002F, 0x0035, 0xFF33, 0xC014, 0xC013,
                                               0xC023, 0xC024, 0xC027, 0xC028, 0x003C, 0x003D, 0x0067,
                                               0x006B, 0xC02B, 0xC02C, 0xC030, 0xC02F, 0x1301, 0x1302};
    EXPECT_EQ(factory->configuration()->cipherSuites, suites);
    for (int option : {TLS_USE_VERSION_12, TLS_USE_VERSION_13, TLS_ALLOW_EMPTY_USER_CERT})
        EXPECT_EQ(factory->configuration()->getOption(option), 1) << option;
    for (int option : {TLS_USE_VERSION_10, TLS_USE_VERSION_11})
        EXPECT_EQ(factory->configuration()->getOption(option), 0) << option;
}

// RFC 8996: a server that speaks nothing newer than TLS 1.1 is refused, one
// pinned to TLS 1.2 is reached.
TEST(HttpsFetch, OffersOnlyTls12AndTls13) {
    // Recent OpenSSL does not negotiate TLS 1.1 at its default security level, so the first row
    // lowers the level. Otherwise the server's own policy could end the handshake, whatever the
    // client offers.
    const struct {
        std::vector<std::string> flags;
        int result;
    } rows[] = {
        {{"-tls1_1", "-cipher", "DEFAULT:@SECLEVEL=0"}, 25},
        {{"-tls1_2"}, 0},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.flags[0]);
        FileServer server(TestPki::get().rsaServer, "-WWW", row.flags);
        Engine engine(true);
        engine.report();
        std::vector<std::uint8_t> body;
        // The streamed report() runs only if the expectation fails. When the code is right the
        // entries are still there for the search below; when it is wrong they have gone into this
        // message, and the search fails as well.
        EXPECT_EQ(engine.net().httpGet(server.url("/x.crl"), body), row.result) << engine.report();
        if (row.result == 0) {
            EXPECT_EQ(std::string(body.begin(), body.end()), kCrl);
        } else {
            const std::string report = engine.report();
            EXPECT_NE(report.find("<E>Błąd protokołu TLS: " + tlsAlertText(2, 70) + "</E>"), std::string::npos)
                << report;
        }
    }
}

TEST(HttpsFetch, TheProductVerifierFailsClosed) {
    FileServer server(TestPki::get().rsaServer);
    // The false is the only difference from the setup of the successful fetch in the first test,
    // so the refusal comes from the check of the peer's certificate.
    Engine engine(false);
    engine.report();
    std::vector<std::uint8_t> body;
    EXPECT_EQ(engine.net().httpGet(server.url("/x.crl"), body), 25);
    EXPECT_TRUE(body.empty());
    const std::string report = engine.report();
    EXPECT_NE(report.find("<E>Błąd klienta HTTP: 15</E>"), std::string::npos) << report;
    EXPECT_NE(report.find("<E>Błąd protokołu TLS: " + tlsAlertText(2, 48) + "</E>"), std::string::npos) << report;
}

// A server whose intermediate CA only the server itself sends
// (s_server -cert_chain): the engine's verifier, trusting the root alone,
// builds the path through it, and the intermediate is kept nowhere.
TEST(HttpsFetch, ThePeersIntermediateServesThisCheckOnly) {
    namespace ot = orvalis::test;
    TempDir dir;
    const std::vector<std::string> rsa{"RSA", "-pkeyopt", "rsa_keygen_bits:2048"};
    // The root signs the intermediate, which signs the leaf. The key identifiers tie each
    // certificate to its issuer, and CA:TRUE with keyCertSign is what entitles the intermediate to
    // sign the leaf.
    const ot::OpensslCert root = ot::opensslSelfSigned(dir.path(), "root", ot::opensslGenKey(dir.path(), "root", rsa), {});
    const ot::OpensslCert intermediate = ot::opensslIssued(
        dir.path(), "intermediate", ot::opensslGenKey(dir.path(), "intermediate", rsa), "Intermediate TLS CA", "41",
        root,
        "basicConstraints = critical, CA:TRUE\nkeyUsage = critical, keyCertSign, cRLSign\n"
        "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid");
    const ot::OpensslCert leaf = ot::opensslIssued(
        dir.path(), "leaf", ot::opensslGenKey(dir.path(), "leaf", rsa), "localhost", "42", intermediate,
        "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth\n"
        "subjectKeyIdentifier = hash\nauthorityKeyIdentifier = keyid");
    // ASSERT macros return without a value and so cannot stand in a lambda that returns one. A
    // failed read is therefore recorded, and the certificate is still returned.
    auto decoded = [](const ot::Bytes &der) {
        auto certificate = std::make_shared<SignedCertificate>();
        EXPECT_GT(certificate->readFrom(der, 0), 0);
        return certificate;
    };
    const std::shared_ptr<SignedCertificate> intermediateCertificate = decoded(intermediate.der);

    // Both rounds use the same certificates and differ only in whether the server sends the
    // intermediate. Each has its own server and Engine, so nothing held in the first engine's
    // memory can complete the path in the second round.
    for (const bool sendsChain : {true, false}) {
        SCOPED_TRACE(sendsChain ? "with -cert_chain" : "leaf alone");
        std::vector<std::string> flags;
        if (sendsChain) flags = {"-cert_chain", intermediate.certPem.string()};
        FileServer server(leaf, "-WWW", flags);
        Engine engine(false);
        ORVctx *ctx = engine.engine.get();
        // The root alone is added. With the intermediate in this list as well, the leaf-only round
        // could build its path and would no longer have to fail.
        ctx->keyManager.certificateList.AddTail(new SignedCertificateWithDesc(decoded(root.der), 1));
        engine.report();
        std::vector<std::uint8_t> body;
        EXPECT_EQ(engine.net().httpGet(server.url("/x.crl"), body), sendsChain ? 0 : 25) << engine.report();
        EXPECT_EQ(std::string(body.begin(), body.end()), sendsChain ? kCrl : "");

        ASNsequenceList<SignedCertificate> found;
        // Asked of the same engine that has just checked the peer, and in the first round
        // successfully with this very intermediate: the search by its subject must still find
        // nothing.
        EXPECT_EQ(ctx->certManager.findBySubject(found, intermediateCertificate->tbsCertificate.subject, nullptr,
                                                 false, false),
                  CertificateStore::kNotFound);
        EXPECT_EQ(found.GetCount(), 0);
    }
}

// Servers that stall the exchange at every stage: each exchange ends with
// the network time-out within that time-out and a second, however the
// server paces its bytes.
TEST(HttpsFetch, AStallingServerEndsWithTheNetworkTimeout) {
    FileServer server(TestPki::get().rsaServer, "-WWW", {"-tls1_2"});
    netmgrtest::TlsRelay relay(server.port());
    // SIZE_MAX puts a limit out of reach, so each row turns on one fault only. The third row
    // passes 600 bytes and then holds the rest, and the last lets the handshake through and slows
    // down only what follows the client's data.
    const struct {
        const char *name;
        std::size_t holdAfter, trickleFrom;
        bool trickleAfterClientData;
    } rows[] = {
        {"accepts and never answers", 0, SIZE_MAX, false},
        {"one byte a second", SIZE_MAX, 0, false},
        {"half a handshake, then nothing", 600, SIZE_MAX, false},
        {"the answer one byte a second", SIZE_MAX, SIZE_MAX, true},
    };
    // One engine serves all the rows and the final good fetch, which also shows that a timed-out
    // exchange does not spoil the following ones.
    Engine engine(true);
    constexpr auto kTimeout = std::chrono::milliseconds(2000);
    // The limit has to cover the whole exchange. In the rows with one byte a second, a 2000 ms
    // limit on each single read would start anew with every byte and not run out. Accepted
    // durations run from 1900 ms to just under 3000 ms.
    engine.net().timeoutMs = static_cast<std::int32_t>(kTimeout.count());
    const std::string url = "https://localhost:" + std::to_string(relay.port()) + "/x.crl";
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        netmgrtest::RelayPlan plan;
        plan.holdAfter = row.holdAfter;
        plan.trickleFrom = row.trickleFrom;
        plan.trickleAfterClientData = row.trickleAfterClientData;
        relay.setPlan(plan);
        engine.report();
        std::vector<std::uint8_t> body;
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(engine.net().httpGet(url, body), 21);
        const auto took = std::chrono::steady_clock::now() - begin;
        EXPECT_GE(took, kTimeout - std::chrono::milliseconds(100));
        EXPECT_LT(took, kTimeout + std::chrono::seconds(1));
        const std::string report = engine.report();
        EXPECT_NE(report.find("<E>Wystąpił timeout</E>"), std::string::npos) << report;
    }
    // The same relay passing everything: the file arrives.
    relay.setPlan({});
    std::vector<std::uint8_t> body;
    ASSERT_EQ(engine.net().httpGet(url, body), 0) << engine.report();
    EXPECT_EQ(std::string(body.begin(), body.end()), kCrl);
}

// The handshake messages of the plaintext records of a TLS 1.2 flight:
// their offsets (of the 4-byte header) and body lengths.
struct FlightMessage {
    // Counted from the start of the flight, not of the record, so cutting an earlier message would
    // make the later offsets wrong.
    std::size_t at;
    std::uint8_t type;
    std::size_t body;
};

// Example: the bytes 01 00 read with count 2 give 256. The cast to an unsigned byte matters where
// char is signed, since 0xFF would otherwise turn into -1 and set all the higher bits. The caller
// has to make sure that at + count lies within the string.
std::size_t bigEndian(const std::string &bytes, std::size_t at, int count) {
    std::size_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

// Fills from the last byte backwards, so 0x10000 with count 3 becomes 01 00 00. Bits that do not
// fit into count bytes are dropped.
void putBigEndian(std::string &bytes, std::size_t at, int count, std::size_t value) {
    for (int i = count - 1; i >= 0; --i, value >>= 8) bytes[at + i] = static_cast<char>(value & 0xFF);
}

// Walks the records by their 5-byte headers, whose last two bytes are the length, and steps
// through the messages inside each record of type 22, so several messages in one record are all
// found. It expects whole records and messages that do not run over into the next record; the
// damage test checks the result before relying on it.
std::vector<FlightMessage> handshakeMessages(const std::string &flight) {
    std::vector<FlightMessage> messages;
    for (std::size_t record = 0; record + 5 <= flight.size();) {
        const std::size_t end = record + 5 + bigEndian(flight, record + 3, 2);
        for (std::size_t at = record + 5; flight[record] == 22 && at + 4 <= end;) {
            messages.push_back({at, static_cast<std::uint8_t>(flight[at]), bigEndian(flight, at + 1, 3)});
            at += 4 + messages.back().body;
        }
        record = end;
    }
    return messages;
}

// `flight` with the message at `message.at` cut to `body` bytes, its
// length and its record's length told so: complete, yet short.
std::string cutMessage(std::string flight, const FlightMessage &message, std::size_t body) {
    std::size_t record = 0;
    while (message.at >= record + 5 + bigEndian(flight, record + 3, 2)) record += 5 + bigEndian(flight, record + 3, 2);
    const std::size_t cut = message.body - body;
    // The bytes go from the tail of the message, behind both length fields, so the offsets used
    // for the two updates below still hold.
    flight.erase(message.at + 4 + body, cut);
    putBigEndian(flight, message.at + 1, 3, body);
    putBigEndian(flight, record + 3, 2, bigEndian(flight, record + 3, 2) - cut);
    return flight;
}

// A damaged server message (found by sweeping one-byte changes and cuts
// over the server's flight): the client ends the handshake at once with the
// alert of a message that does not parse, never waiting for the time-out.
TEST(HttpsFetch, ADamagedServerMessageEndsTheHandshakeAtOnce) {
    FileServer server(TestPki::get().rsaServer, "-WWW", {"-tls1_2"});
    netmgrtest::TlsRelay relay(server.port());
    const std::string url = "https://localhost:" + std::to_string(relay.port()) + "/x.crl";
    std::string flight;
    {
        // An undamaged fetch comes first, because the relay's recording of it supplies the offsets
        // for the damage below.
        Engine clean(true);
        std::vector<std::uint8_t> body;
        ASSERT_EQ(clean.net().httpGet(url, body), 0) << clean.report();
        flight = relay.serverFlight();
    }
    const std::vector<FlightMessage> messages = handshakeMessages(flight);
    ASSERT_EQ(messages.size(), 4u);  // ServerHello, Certificate, ServerKeyExchange, ServerHelloDone
    ASSERT_EQ(messages.back().type, 14);
    // The last message ends the flight right after its 4-byte header, so its body is empty and
    // nothing follows it.
    ASSERT_EQ(messages.back().at + 4, flight.size());

    struct Row {
        std::string name;
        // Gets the flight of a new handshake, not the recorded one, so the recorded offsets fit
        // only as long as the server's messages keep their lengths.
        std::function<std::string(const std::string &)> rewrite;
        int alert;
    };
    std::vector<Row> rows;
    // A body of 300 bytes gives cuts to 0, 1, 150 and 299. For the empty ServerHelloDone,
    // message.body - 1 wraps to a huge number, and the test for a body above 0 discards it. The
    // lambdas capture by value because they run after these loops have ended.
    for (const FlightMessage &message : messages)
        for (std::size_t body : {std::size_t{0}, std::size_t{1}, message.body / 2, message.body - 1})
            if (message.body > 0 && body < message.body)
                rows.push_back({"message " + std::to_string(message.type) + " cut to " + std::to_string(body),
                                [message, body](const std::string &f) { return cutMessage(f, message, body); }, 50});
    // A ServerHelloDone is empty: a length in its header is malformed by itself.
    const std::size_t done = messages.back().at;
    // The three lengths set each byte of the length field in turn: 00 00 01, 00 01 00 and 01 00
    // 00. The record length stays as it was, so the announced bytes do not come, and a client that
    // waited for them would run into the time-out.
    for (std::size_t length : {std::size_t{1}, std::size_t{0x100}, std::size_t{0x10000}})
        rows.push_back({"ServerHelloDone of length " + std::to_string(length),
                        [done, length](const std::string &f) {
                            std::string g = f;
                            putBigEndian(g, done + 1, 3, length);
                            return g;
                        },
                        50});
    // A type no server sends, with a body still to come.
    const std::size_t keyExchange = messages[2].at;
    // The header announces 65536 bytes that are not in the flight. The client must therefore
    // refuse on the type alone, before collecting the body, and does so with a different alert
    // from the rows above.
    rows.push_back({"unknown type 3 announcing 64 KiB",
                    [keyExchange](const std::string &f) {
                        std::string g = f;
                        g[keyExchange] = 3;
                        putBigEndian(g, keyExchange + 1, 3, 0x10000);
                        return g;
                    },
                    10});

    Engine engine(true);
    // Far above the one second allowed below, so a client that waits for more bytes cannot be
    // mistaken for one that stops at once.
    engine.net().timeoutMs = 5000;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        netmgrtest::RelayPlan plan;
        // Tells the relay how many server bytes make up the flight to be rewritten.
        plan.flightLength = flight.size();
        plan.rewrite = row.rewrite;
        relay.setPlan(plan);
        engine.report();
        std::vector<std::uint8_t> body;
        const auto begin = std::chrono::steady_clock::now();
        EXPECT_EQ(engine.net().httpGet(url, body), 25);
        EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(1));
        const std::string report = engine.report();
        EXPECT_NE(report.find("<E>Błąd protokołu TLS: " + tlsAlertText(2, row.alert) + "</E>"), std::string::npos)
            << report;
    }
}

TEST(HttpsFetch, GetThroughAnAuthenticatingTinyproxyTunnel) {
    // Through the tunnel the request line holds the absolute URL, which
    // only the status page of s_server answers.
    FileServer server(TestPki::get().ecServer, "-www");
    netmgrtest::TinyProxy proxy("jan", "Tajne-Haslo1");
    Engine engine(true);
    // Set after Engine's constructor, which turns off only the system's proxy settings; a proxy
    // named in the profile still applies.
    engine.engine.get()->cfgManager.currentProfile()->setProxy("127.0.0.1", proxy.port(), "jan", "Tajne-Haslo1");
    std::vector<std::uint8_t> body;
    ASSERT_EQ(engine.net().httpGet(server.url("/"), body), 0) << engine.report();
    EXPECT_NE(std::string(body.begin(), body.end()).find("s_server"), std::string::npos);
    const std::string report = engine.report();
    EXPECT_NE(report.find("login: jan, hasło: ******"), std::string::npos) << report;
    // The password reached the proxy, as the successful fetch shows, and yet must not appear in
    // the report, where asterisks replace it.
    EXPECT_EQ(report.find("Tajne-Haslo1"), std::string::npos);
}

}  // namespace

