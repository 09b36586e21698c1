/*
 * Checks how the TLS client builds its ClientHello and judges the server's first answer, with no
 * socket and no server process. A Client sends its hello on construction and parses it back; a
 * test can then build a ServerHello from that hello, spoil one part of it and feed it through
 * Client::answer as a plain handshake record. The verdict is read from the returned result, the
 * recorded alert and the handshake step. A message whose size changes after it was built needs
 * updateLength again before it is fed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "src/tls/tls_tables.h"
#include "src/tls/tls_client.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_reader.h"

using namespace TLSAPI;

namespace {

// Type, version and 16-bit length form the 5-octet header that Client::parse skips. The cast keeps
// just the low 16 bits of the size, so a fragment must stay under 65536 octets.
ByteVector record(std::uint8_t type, std::uint16_t version, const ByteVector &fragment) {
    ByteVector out{type};
    appendUint16(out, version);
    appendUint16(out, static_cast<std::uint16_t>(fragment.size()));
    appendVector(out, fragment);
    return out;
}

std::map<int, int> versions(bool v10, bool v11, bool v12, bool v13) {
    return {{TLS_OPTION_USE_VERSION_10, v10}, {TLS_OPTION_USE_VERSION_11, v11}, {TLS_OPTION_USE_VERSION_12, v12},
            {TLS_OPTION_USE_VERSION_13, v13}};
}

// A client that has sent its hello; the hello is parsed back.
struct Client {
    // keys must stay declared before connection, which is given its address during construction.
    // hello stays null when the client refuses to start, so result has to be TLS_OK before hello
    // is used.
    Client(std::vector<std::uint32_t> suites, std::map<int, int> options)
        : connection(&keys, std::move(suites), std::move(options)) {
        connection.init();
        connection.setServerName("orvalis.test");
        int length = 0;
        ByteVector data;
        result = connection.unprotect(nullptr, length, sent, data);
        if (result == TLS_OK) hello = parse(sent);
    }

    std::unique_ptr<ClientHelloMsg> parse(const ByteVector &bytes) {
        // bytes has to be a record holding a ClientHello: its first 5 octets are dropped unread,
        // and the cast below takes the message type for granted. Null means that no message could
        // be read.
        InputBuffer in;
        in.append(bytes.data() + 5, bytes.size() - 5);
        std::unique_ptr<HandshakeMsg> message;
        std::uint16_t version = TLS_VERSION_33;
        if (readHandshakeMessage(255, 0, &keys, &version, 0, in, message) != IO_OK) return nullptr;
        return std::unique_ptr<ClientHelloMsg>(static_cast<ClientHelloMsg *>(message.release()));
    }

    // Feeds `message` as a handshake record.
    int answer(const HandshakeMsg &message) {
        ByteVector bytes;
        message.write(bytes);
        const ByteVector wire = record(TLS_CT_HANDSHAKE, TLS_VERSION_33, bytes);
        int length = static_cast<int>(wire.size());
        // Emptied so that out holds just the reply to this message; the HelloRetryRequest test
        // parses the second hello from it.
        out.clear();
        ByteVector data;
        return connection.unprotect(wire.data(), length, out, data);
    }

    int alert() const {
        int level = 0, description = 0;
        connection.getAlert(level, description);
        return description;
    }

    TLSSoftwareKeyServices keys;
    TLSClientConnection connection;
    int result = -1;
    ByteVector sent, out;
    std::unique_ptr<ClientHelloMsg> hello;
};

// A server's hello answering `hello`.
std::unique_ptr<ServerHelloMsg> serverHello(TLSKeyServices &keys, const ClientHelloMsg &hello, std::uint16_t version,
                                            std::uint16_t suite) {
    auto answer = std::make_unique<ServerHelloMsg>(&keys, 0);
    answer->setVersion(version);
    answer->generateRandom();
    // TLS 1.3 requires this echo. A test that wants a mismatch passes in a hello with another id.
    answer->setSessionId(hello.getSessionId());
    answer->setCipherSuite(suite);
    answer->extensionsPresent = true;
    // A TLS 1.3 hello gives its real version in supported_versions; older versions get an empty
    // renegotiation_info, the form for a first handshake.
    if (version == TLS_VERSION_34) {
        answer->extensions.setSupportedVersion(TLS_VERSION_34);
    } else {
        answer->extensions.setRenegotiationInfo({});
    }
    answer->updateLength();
    return answer;
}

// A TLS 1.3 key share for `group` in the server's hello (a fresh key pair).
void addServerShare(TLSKeyServices &keys, ServerHelloMsg &answer, std::uint16_t group) {
    // The suite object only serves to make the key pair, so 0x1301 does even for an answer that
    // names 0x1302. A failed ASSERT leaves just this function, and the caller goes on with an
    // answer that has no share.
    auto suite = TLSCipherSuiteBase::create(&keys, 0x1301, 1, TLS_VERSION_34);
    TLS13KeyShare share;
    share.setDomain(group);
    ASSERT_EQ(suite->generateExchangeKey(&share), IO_OK);
    answer.extensions.setServerKeyShare(share);
    answer.updateLength();
}

// 0x1301 works only with TLS 1.3, 0xC02F only with TLS 1.2, and 0xC013 with TLS 1.0 to 1.2. Rows
// where the server picks TLS 1.1 therefore name 0xC013.
const std::vector<std::uint32_t> kSuites = {0x1301, 0xC02F, 0xC013};

}  // namespace

TEST(TlsClientHello, OfferFollowsTheEnabledVersions) {
    Client only13({0x1301, 0xC02F}, versions(false, false, false, true));
    ASSERT_EQ(only13.result, TLS_OK);
    ASSERT_TRUE(only13.hello);
    EXPECT_EQ(only13.hello->legacyVersion, TLS_VERSION_33);
    // 0xC02F was configured, but no enabled version can use it, so it is not offered. The legacy
    // version above stays at TLS 1.2, and the 32-octet session id below is the TLS 1.3
    // compatibility form.
    EXPECT_EQ(only13.hello->cipherSuites, std::vector<std::uint16_t>{0x1301});
    EXPECT_EQ(only13.hello->getSessionId().size(), 32u);
    EXPECT_EQ(only13.hello->extensions.find(TLS_EXT_RENEGOTIATION_INFO), nullptr);
    std::vector<std::uint16_t> offered;
    ASSERT_TRUE(only13.hello->extensions.getSupportedVersions(offered));
    EXPECT_EQ(offered, std::vector<std::uint16_t>{TLS_VERSION_34});
    std::vector<TLS13KeyShare> shares;
    ASSERT_TRUE(only13.hello->extensions.getClientKeyShares(shares));
    ASSERT_EQ(shares.size(), 1u);
    // 23 is P-256, the one group sent with a key at first; the tests that answer with group 24,
    // P-384, rely on this.
    EXPECT_EQ(shares[0].group, 23);

    Client legacy(kSuites, versions(true, true, true, false));
    ASSERT_EQ(legacy.result, TLS_OK);
    EXPECT_EQ(legacy.hello->legacyVersion, TLS_VERSION_33);
    EXPECT_EQ(legacy.hello->cipherSuites, (std::vector<std::uint16_t>{0xC02F, 0xC013}));
    EXPECT_TRUE(legacy.hello->getSessionId().empty());
    EXPECT_NE(legacy.hello->extensions.find(TLS_EXT_RENEGOTIATION_INFO), nullptr);
    EXPECT_EQ(legacy.hello->extensions.find(TLS_EXT_SUPPORTED_VERSIONS), nullptr);

    // Failures before anything is sent.
    Client none(kSuites, versions(false, false, false, false));
    EXPECT_EQ(none.result, TLS_ALERT_RECORDED);
    // 70 is protocol_version. Below, a version is enabled but the list has no suite for it, which
    // gives internal_error, 80.
    EXPECT_EQ(none.alert(), 70);
    Client no13Suite({0xC02F}, versions(false, false, false, true));
    EXPECT_EQ(no13Suite.result, TLS_ALERT_RECORDED);
    EXPECT_EQ(no13Suite.alert(), 80);
}

TEST(TlsClientHello, ServerVersionChecks) {
    struct Case {
        const char *what;
        std::map<int, int> options;
        std::uint16_t version;
        std::uint16_t suite;
        // A TLS 1.3 server that settles for less ends its random with DOWNGRD and 1 for TLS 1.2,
        // or 0 for older versions. 1 tells of a lost TLS 1.3, so a client whose highest offer is
        // TLS 1.2 accepts it at TLS 1.1.
        int sentinel;  // -1 none, else the last byte after "DOWNGRD"
        int result;
        int alert;
    } cases[] = {
        {"TLS 1.2 from a TLS 1.3 offer", versions(false, false, true, true), TLS_VERSION_33, 0xC02F, -1, TLS_OK, 0},
        {"TLS 1.2 with the TLS 1.2 sentinel", versions(false, false, true, true), TLS_VERSION_33, 0xC02F, 1,
         TLS_ALERT_RECORDED, 47},
        {"TLS 1.1 with the TLS 1.1 sentinel", versions(false, true, true, true), TLS_VERSION_32, 0xC013, 0,
         TLS_ALERT_RECORDED, 47},
        {"TLS 1.1 with the sentinel 01 under a TLS 1.2 offer", versions(false, true, true, false), TLS_VERSION_32,
         0xC013, 1, TLS_OK, 0},
        {"TLS 1.0 not enabled", versions(false, true, true, false), TLS_VERSION_31, 0xC013, -1, TLS_ALERT_RECORDED, 70},
        {"a suite not offered", versions(false, false, true, false), TLS_VERSION_33, 0xC030, -1, TLS_ALERT_RECORDED,
         40},
        {"a TLS 1.3 suite under TLS 1.2", versions(false, false, true, true), TLS_VERSION_33, 0x1301, -1,
         TLS_ALERT_RECORDED, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Client client(kSuites, c.options);
        ASSERT_EQ(client.result, TLS_OK);
        auto answer = serverHello(client.keys, *client.hello, c.version, c.suite);
        if (c.sentinel >= 0) {
            // Octets 24 to 30 take the text and 31 the marker, the last eight of the 32. The size
            // stays the same, so updateLength is not needed.
            std::memcpy(answer->random.bytes + 24, "DOWNGRD", 7);
            answer->random.bytes[31] = static_cast<std::uint8_t>(c.sentinel);
        }
        EXPECT_EQ(client.answer(*answer), c.result);
        if (c.result == TLS_OK) {
            EXPECT_EQ(client.connection.getCurrentStep(), HS_WAIT_FLIGHT);
            EXPECT_EQ(client.connection.getVersion(), c.version);
        } else {
            EXPECT_EQ(client.alert(), c.alert);
        }
    }
    Client notOffered(kSuites, versions(false, false, true, false));
    auto answer = serverHello(notOffered.keys, *notOffered.hello, TLS_VERSION_33, 0xC030);
    notOffered.answer(*answer);
    // The text is compared in full, so rewording it in the client means changing it here.
    EXPECT_EQ(notOffered.connection.getIntErrorDesc(), "Nie udało się uzgodnić algorytmu szyfrowania");
}

TEST(TlsClientHello, RenegotiationInfoRequiredByOption11) {
    std::map<int, int> options = versions(false, false, true, false);
    options[TLS_OPTION_REQUIRE_SECURE_RENEGOTIATION] = 1;
    for (bool withInfo : {true, false}) {
        SCOPED_TRACE(withInfo ? "with renegotiation_info" : "without");
        Client client(kSuites, options);
        auto answer = serverHello(client.keys, *client.hello, TLS_VERSION_33, 0xC02F);
        if (!withInfo) {
            answer->extensions = TLSExtensionList();
            answer->updateLength();
        }
        EXPECT_EQ(client.answer(*answer), withInfo ? TLS_OK : TLS_ALERT_RECORDED);
        if (!withInfo) {
            EXPECT_EQ(client.alert(), 40);
        }
    }
}

TEST(TlsClientHello, HelloRetryRequestOnce) {
    Client client(kSuites, versions(false, false, true, true));
    ASSERT_EQ(client.result, TLS_OK);
    ServerHelloMsg retry(&client.keys, 0);
    retry.setVersion(TLS_VERSION_34);
    // A HelloRetryRequest is a ServerHello with one fixed random, hence the same class. Its key
    // share is a bare group without key octets.
    retry.setHelloRetryRandom();
    retry.setSessionId(client.hello->getSessionId());
    retry.setCipherSuite(0x1301);
    retry.extensionsPresent = true;
    retry.extensions.setSupportedVersion(TLS_VERSION_34);
    TLS13KeyShare bare;
    bare.group = 24;
    bare.bareGroup = true;
    retry.extensions.setServerKeyShare(bare);
    retry.extensions.setCookie({1, 2, 3});
    retry.updateLength();

    ASSERT_EQ(client.answer(retry), TLS_OK);
    // The step does not advance, as the real ServerHello is yet to come. The new hello must repeat
    // random and session id and replace the P-256 share by one for group 24.
    EXPECT_EQ(client.connection.getCurrentStep(), HS_WAIT_HELLO);
    auto second = client.parse(client.out);
    ASSERT_TRUE(second);
    EXPECT_EQ(std::memcmp(second->random.bytes, client.hello->random.bytes, 32), 0);
    EXPECT_EQ(second->getSessionId(), client.hello->getSessionId());
    std::vector<TLS13KeyShare> shares;
    ASSERT_TRUE(second->extensions.getClientKeyShares(shares));
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(shares[0].group, 24);
    ByteVector cookie;
    ASSERT_TRUE(second->extensions.getCookie(cookie));
    EXPECT_EQ(cookie, (ByteVector{1, 2, 3}));

    // A second HelloRetryRequest is refused.
    Client twice(kSuites, versions(false, false, true, true));
    // retry is reused, but each client has its own session id, which the answer has to echo.
    retry.setSessionId(twice.hello->getSessionId());
    retry.updateLength();
    ASSERT_EQ(twice.answer(retry), TLS_OK);
    EXPECT_EQ(twice.answer(retry), TLS_ALERT_RECORDED);
    EXPECT_EQ(twice.alert(), 10);

    // The ServerHello after it may not change the suite.
    Client changed(kSuites, versions(false, false, true, true));
    retry.setSessionId(changed.hello->getSessionId());
    retry.updateLength();
    ASSERT_EQ(changed.answer(retry), TLS_OK);
    // The retry named 0x1301, and the share for group 24 is the right one. The changed suite thus
    // draws illegal_parameter, 47, not the 40 that a suite outside the offer gets in
    // ServerVersionChecks.
    auto answer = serverHello(changed.keys, *changed.hello, TLS_VERSION_34, 0x1302);
    addServerShare(changed.keys, *answer, 24);
    EXPECT_EQ(changed.answer(*answer), TLS_ALERT_RECORDED);
    EXPECT_EQ(changed.alert(), 47);
}

TEST(TlsClientHello, Tls13ServerHelloChecks) {
    struct Case {
        const char *what;
        bool echoSessionId;
        // 0 leaves the extension out, which draws missing_extension, 109. 24 is a valid group, but
        // the client sent a key for 23 only, so that answer is refused.
        int shareGroup;  // 0: no key_share
        int result;
        int alert;
    } cases[] = {
        {"a good hello installs the handshake keys", true, 23, TLS_OK, 0},
        {"legacy session id not echoed", false, 23, TLS_ALERT_RECORDED, 47},
        {"no key_share", true, 0, TLS_ALERT_RECORDED, 109},
        {"a group without a key share of ours", true, 24, TLS_ALERT_RECORDED, 47},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Client client(kSuites, versions(false, false, true, true));
        ASSERT_EQ(client.result, TLS_OK);
        ClientHelloMsg echoed(*client.hello);
        if (!c.echoSessionId) echoed.setSessionId(ByteVector(32, 0xEE));
        auto answer = serverHello(client.keys, echoed, TLS_VERSION_34, 0x1301);
        if (c.shareGroup) addServerShare(client.keys, *answer, static_cast<std::uint16_t>(c.shareGroup));
        EXPECT_EQ(client.answer(*answer), c.result);
        if (c.result == TLS_OK) {
            EXPECT_EQ(client.connection.getCurrentStep(), HS_WAIT_FLIGHT);
        } else {
            EXPECT_EQ(client.alert(), c.alert);
        }
    }
}

TEST(TlsClientHello, ResumeParameters) {
    Client client(kSuites, versions(false, false, true, false));
    ByteVector out;
    EXPECT_EQ(client.connection.getResumeParams(out), TLS_NOT_APPLICABLE);
    // 33 is one more than the 32 octets a TLS session id may have; cut starts with 4 but brings
    // just 2 more octets.
    const std::uint8_t tooLong[] = {33, 0};
    EXPECT_EQ(client.connection.setResumeParams(tooLong, sizeof tooLong), TLS_NOT_APPLICABLE);
    const std::uint8_t cut[] = {4, 1, 2};
    EXPECT_EQ(client.connection.setResumeParams(cut, sizeof cut), TLS_NOT_APPLICABLE);
}
