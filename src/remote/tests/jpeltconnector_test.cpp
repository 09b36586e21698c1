/*
 * Tests the connector that sends a DigestInfo to a seal service and brings back the signature,
 * from address parsing and fault decoding without a network up to signing through KeyManager. The
 * stub service picks its answer from the session id, so the session in a table row names the
 * scenario. sign() returns 0 on success and otherwise a code for a service fault or a transport
 * failure, which KeyManager translates into codes of its own. Several tests also read the captured
 * log, either for facts the return code hides or to see that secrets stay out of it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/base/api/orvpin.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/jpeltserviceconnector.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/soapcryptctx.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/remote/sealservice/sealserviceconfig.h"
#include "src/remote/tests/seal_service_stub.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using netmgrtest::LogCapture;
using orvalis::test::PeerProcess;
using tls_test::TestPki;
using sealtest::kAlertScript;
using sealtest::ScriptPeer;
using sealtest::SealServiceStub;
using sealtest::SealSettings;

namespace {


// The server's certificate is checked against the test CA.
void trustTestCa(JPeltServiceConnector &connector) {
    // The transport is there once init has run, so call this after it.
    SoapCryptCtx *transport = connector.transport();
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_NE(transport, nullptr);
    // Only an https address has a TLS configuration; for plain http there is nothing to set.
    if (transport->configuration())
        transport->configuration()->setKeyServices(
            std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
}

// A connector set up for `address` on an engine context of its own.
struct Sealer {
    // init comes first because it sets up the transport and its TLS configuration, to which the
    // trusted CA is then added.
    explicit Sealer(const std::string &address, const RemoteProxy &proxy = {}) {
        connector.init(engine.get(), address, proxy);
        trustTestCa(connector);
    }
    int sign(std::string &out, const std::string &session, const std::string &password = "haslo") {
        return connector.sign(out, session, password, digestInfo.data(), static_cast<int>(digestInfo.size()));
    }
    // Declared before the connector and so destroyed after it, as init hands the connector a
    // pointer to this context.
    tls_test::EngineContext engine;
    JPeltServiceConnector connector;
    const std::vector<std::uint8_t> digestInfo{0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                               0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};
};

// The signature the stub makes up: "SIG" and then the bytes it was sent. The 15 bytes of Sealer's
// digestInfo thus give 18, the size expected in the log test. The iterator constructor keeps zero
// bytes, which a C string would stop at.
std::string signedBy(const std::vector<std::uint8_t> &digest) {
    return "SIG" + std::string(digest.begin(), digest.end());
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    // The search resumes one character after each match, so overlapping matches count too: "aa"
    // occurs twice in "aaa".
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(JPeltConnector, AddressNormalisationAndTls) {
    const struct {
        const char *address, *endpoint;
        bool tls;
    } rows[] = {
        {"https://seal.example/services/signService", "http://seal.example:443/services/signService", true},
        {"https://seal.example:8443/services/signService", "http://seal.example:8443/services/signService", true},
        {"https://seal.example/", "http://seal.example:443/", true},
        // Digits between a colon and a slash count as a port also in the path.
        {"https://seal.example/a:12/b", "http://seal.example/a:12/b", true},
        {"HTTPS://seal.example/x", "HTTPS://seal.example/x", false},
        {"http://seal.example/services/signService", "http://seal.example/services/signService", false},
        {"http://seal.example", "http://seal.example", false},
    };
    for (const auto &row : rows) {
        JPeltServiceConnector connector;
        // Only the address is worked on and no connection is made, so a null engine context will
        // do.
        connector.init(nullptr, row.address, {});
        EXPECT_EQ(connector.address(), row.endpoint) << row.address;
        EXPECT_EQ(connector.usesTls(), row.tls) << row.address;
        ASSERT_NE(connector.transport(), nullptr);
        EXPECT_EQ(connector.transport()->configuration() != nullptr, row.tls) << row.address;
    }
    // No slash after the host: refused, the earlier set-up kept.
    JPeltServiceConnector connector;
    // A valid set-up first, so that the loop can show that a refused address changes neither the
    // endpoint nor the TLS flag.
    connector.init(nullptr, "https://seal.example/x", {});
    for (const char *address : {"https://seal.example", "https://seal.example:8443", "https://"}) {
        try {
            connector.init(nullptr, address, {});
            // Reached only when init accepts the address.
            ADD_FAILURE() << address;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "invalid address");
        }
        EXPECT_EQ(connector.address(), "http://seal.example:443/x");
        EXPECT_TRUE(connector.usesTls());
    }
}

TEST(JPeltConnector, ConnectTimeoutOnlyAfterInitAndProxyOnlyWithHostAndPort) {
    JPeltServiceConnector connector;
    // Before init the value is dropped, not kept for later, so the getter still gives 0.
    connector.setConnectTimeout(30);
    EXPECT_EQ(connector.connectTimeout(), 0);
    RemoteProxy proxy;
    proxy.assign("proxy.example", 3128, "jan", "tajne");
    connector.init(nullptr, "http://seal.example/x", proxy);
    connector.setConnectTimeout(30);
    EXPECT_EQ(connector.connectTimeout(), 30);
    // A later init starts from the runtime's defaults.
    connector.init(nullptr, "http://seal.example/x", {});
    // The 30 seconds set before do not carry over: whoever calls init again has to set the timeout
    // again.
    EXPECT_EQ(connector.connectTimeout(), 0);
}

TEST(JPeltConnector, FaultDetailText) {
    // A code may be a name or a number, and the result for a number is one higher: 18 gives 19,
    // just as IncorrectKeyCrtStatus does, while 19 is out of range. The first code counts, so
    // SignError before KeyError gives 1, and namespace prefixes do not matter. 7 is the result for
    // InternalError and also for whatever cannot be read: a missing or unknown code, another
    // element, broken XML, empty text or null.
    const struct {
        const char *detail;
        int result;
    } rows[] = {
        {"<ns1:WSSignException><code>WrongPswd</code></ns1:WSSignException>", 6},
        {"<a:WSSignException xmlns:a=\"urn:x\"><a:code>KeyError</a:code></a:WSSignException>", 2},
        {"<WSSignException><code>SignError</code><code>KeyError</code></WSSignException>", 1},
        {"<WSSignException><code>IncorrectKeyCrtStatus</code></WSSignException>", 19},
        {"<WSSignException><code>18</code></WSSignException>", 19},
        {"<WSSignException><code>InternalError</code></WSSignException>", 7},
        {"<WSSignException><message>m</message></WSSignException>", 7},
        {"<WSSignException><code>19</code></WSSignException>", 7},
        {"<WSSignException><code>NoSuchCode</code></WSSignException>", 7},
        {"<OtherException><code>WrongPswd</code></OtherException>", 7},
        {"<WSSignException><code>WrongPswd</code>", 7},
        {"nie XML", 7},
        {"", 7},
        {nullptr, 7},
    };
    for (const auto &row : rows)
        EXPECT_EQ(JPeltServiceConnector::readFaultDetail(row.detail), row.result) << (row.detail ? row.detail : "null");
}

TEST(JPeltConnector, AnswersAndFaultsOfTheService) {
    SealSettings settings;
    SealServiceStub service;
    // One connector serves all the rows, so a fault in one call must not disturb the next.
    Sealer sealer(service.address());
    const std::string digest(sealer.digestInfo.begin(), sealer.digestInfo.end());
    // The stub builds a fault from a session of the form fault|prefix|code. "none" gives 1 and no
    // signature, and a fault without a detail gives 20, unlike one whose detail cannot be read,
    // which gives 7.
    const struct {
        const char *session, *password;
        int result;
        bool signature;
    } rows[] = {
        {"sign-1", "haslo", 0, true},
        {"sign-2", "", 0, true},
        {"extra", "haslo", 0, true},
        {"none", "haslo", 1, false},
        {"fault|ns1|WrongPswd", "haslo", 6, false},
        {"fault|ax21|SignError", "haslo", 1, false},
        {"fault|foreign|InternalError", "haslo", 7, false},
        {"fault|-|5", "haslo", 6, false},
        {"fault|ns1|-", "haslo", 7, false},
        {"nodetail", "haslo", 20, false},
        {"soap12", "haslo", 7, false},
    };
    std::string expectedRequests;
    for (const auto &row : rows) {
        // A marker text: sign() may write to its output only on success, so each failing row must
        // leave it as it is.
        std::string out = "bez zmian";
        EXPECT_EQ(sealer.sign(out, row.session, row.password), row.result) << row.session;
        EXPECT_EQ(out, row.signature ? signedBy(sealer.digestInfo) : "bez zmian") << row.session;
        // The stub prints a line for each request. An empty password shows up there as None.
        expectedRequests += std::string("REQUEST session=") + row.session +
                            " password=" + (*row.password ? row.password : "None") + " hash=" +
                            "300d06096086480165030402010500 problems=none\n";
    }
    // Comparing the whole output also proves that each call sent exactly one request, in order and
    // without a retry.
    EXPECT_EQ(service.out(), expectedRequests);
}

TEST(JPeltConnector, LogShowsResultsButNoSecrets) {
    SealSettings settings;
    SealServiceStub service;
    Sealer sealer(service.address());
    // Started after the set-up, so that only the lines of the two calls are counted.
    LogCapture log;
    std::string out;
    ASSERT_EQ(sealer.sign(out, "sign-0123456789abcdef", "Tajne-Haslo1"), 0);
    ASSERT_EQ(sealer.sign(out, "nodetail"), 20);
    const std::string lines = log.text();
    // Both calls log BEGIN, while the other lines belong to one of them. 12 is gSOAP's SOAP_FAULT,
    // which becomes the returned 20 because the fault has no detail. The session id is logged with
    // its first and last four characters only: sign****cdef.
    const struct {
        const char *line;
        std::size_t times;
    } expected[] = {{"JPeltServiceConnector::sign. BEGIN", 2},
                    {"JPeltServiceConnector::sign  Success. SignedData size: 18", 1},
                    {"JPeltServiceConnector::sign Error ret: 12", 1},
                    {"JPeltServiceConnector soap error 12", 1},
                    {"JPeltServiceConnector::sign. END. return: 0", 1},
                    {"JPeltServiceConnector::sign. END. return: 20", 1},
                    {"<sessionId>sign****cdef</sessionId>", 1}};
    for (const auto &row : expected) EXPECT_EQ(count(lines, row.line), row.times) << row.line << "\n" << lines;
    // Searches the whole log, so a secret in a dumped message would be found as well.
    for (const char *secret : {"Tajne-Haslo1", "sign-0123456789abcdef"}) EXPECT_EQ(lines.find(secret), std::string::npos);
}

TEST(JPeltConnector, FailedConnectionsAreTransportFailures) {
    // Nothing listens: the runtime's own fault record is no service fault.
    {
        // A port that was free a moment ago, so the connection is expected to fail before any TLS
        // handshake.
        Sealer sealer("https://localhost:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/services/signService");
        std::string out = "bez zmian";
        EXPECT_EQ(sealer.sign(out, "sign"), 20);
        EXPECT_EQ(out, "bez zmian");
    }
    // A plain HTTP address answered by a TLS server's alert.
    ScriptPeer alert(kAlertScript, {});
    // The http address makes the client speak plain HTTP to a peer that answers with a TLS alert.
    Sealer sealer(alert.address("http"));
    std::string out = "bez zmian";
    EXPECT_EQ(sealer.sign(out, "sign"), 20);
    EXPECT_EQ(out, "bez zmian");
    // The result 20 is shared with other transport failures; only this text tells that the server
    // wanted TLS.
    EXPECT_EQ(sealer.connector.transport()->lastError, "Orvalis wymaga bezpiecznego połączenia TLS!");
}

// An error status announcing a huge body fails as that status, the body
// never allocated (the allocation would fail or abort the test).
TEST(JPeltConnector, HugeAnnouncedLengthIsRefused) {
    SealSettings settings;
    SealServiceStub service;
    Sealer sealer(service.address());
    LogCapture log;
    std::string out = "bez zmian";
    // The number after the bar is the length the stub announces, here the largest signed 64-bit
    // value.
    EXPECT_EQ(sealer.sign(out, "length|9223372036854775807"), 20);
    EXPECT_EQ(out, "bez zmian");
    const std::string lines = log.text();
    // The caller sees only the general 20, so the log is the place to check that the status 508
    // was the cause.
    EXPECT_EQ(count(lines, "JPeltServiceConnector::sign Error ret: 508"), 1u) << lines;
}

TEST(JPeltConnector, ThroughATinyproxyTunnel) {
    SealSettings settings;
    SealServiceStub service;
    netmgrtest::TinyProxy proxy("jan", "Tajne-Haslo1");
    // init gets no proxy; setProxy gives it before the call.
    Sealer sealer(service.address());
    // The connector is already initialised without a proxy, so this shows that a proxy set
    // afterwards is used by the next call.
    sealer.connector.setProxy("127.0.0.1", proxy.port(), "jan", "Tajne-Haslo1");
    LogCapture log;
    std::string out;
    ASSERT_EQ(sealer.sign(out, "sign-proxy"), 0) << sealer.connector.transport()->lastError;
    EXPECT_EQ(out, signedBy(sealer.digestInfo));
    const std::string lines = log.text();
    // A direct connection would give the same signature; this line proves that the call went
    // through the proxy.
    EXPECT_EQ(count(lines, "SoapCryptCtx::connectToProxy. OK END"), 1u) << lines;
    EXPECT_EQ(lines.find("Tajne-Haslo1"), std::string::npos);
}

TEST(JPeltConnector, KeyManagerSealsThroughTheConnector) {
    SealSettings settings;
    SealServiceStub service;
    tls_test::EngineContext engine;
    ORVctx ctx;
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_JPELT)), 0);
    KeyManager &keys = ctx.keyManager;
    // The key manager needs its context before signing, since the profile and the stored PIN
    // belong to ctx.
    keys.setContext(&ctx);
    keys.sgnCert = std::make_shared<SignedCertificate>();
    const auto &der = TestPki::get().ecServer.der;
    ASSERT_GT(keys.sgnCert->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    // The key manager's own connector is set up here, in the same order as in Sealer: init first,
    // then the trusted CA.
    keys.jPeltConnector->init(engine.get(), service.address(), {});
    trustTestCa(*keys.jPeltConnector);
    // The last argument is the length of "haslo". The PIN stored here is the password the stub
    // reports in the final check.
    ctx.storePin(ORV_PIN_JPELT, "haslo", 5);
    const std::vector<std::uint8_t> digest(32, 0xab);
    // The DER DigestInfo of the SHA-256 digest goes to the service.
    std::vector<std::uint8_t> info{0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                   0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    // 19 bytes of prefix and 32 of digest make 51, so the signature has 54 bytes and fits well
    // into out.
    info.insert(info.end(), digest.begin(), digest.end());
    std::uint8_t out[256];
    MsgProcessCtx mctx;
    // The connector's results come back as KeyManager's own codes: WrongPswd, 6 in the connector,
    // becomes 13 here, a missing signature 1 becomes 102, and the 20 of "nodetail" becomes 82.
    const struct {
        const char *session;
        int result;
    } rows[] = {{"sign-km", EKM_OK}, {"fault|ns1|WrongPswd", 13}, {"fault|ns1|KeyCrtExpired", 90},
                {"none", 102}, {"nodetail", 82}};
    for (const auto &row : rows) {
        keys.jPeltSession = row.session;
        // Holds the buffer's capacity going in and the signature's length coming out, so it has to
        // be set again for each row.
        std::int32_t outLen = sizeof out;
        EXPECT_EQ(keys.createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 3, nullptr), row.result)
            << row.session;
        // The stub echoes what it was sent, so this also proves that the whole DigestInfo was sent
        // and not the bare digest.
        if (row.result == EKM_OK) EXPECT_EQ(std::string(out, out + outLen), signedBy(info));
    }
    EXPECT_NE(service.out().find("REQUEST session=sign-km password=haslo hash="), std::string::npos) << service.out();
}

}  // namespace
