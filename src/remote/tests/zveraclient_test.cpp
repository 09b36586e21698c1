/*
 * Drives ZVeraClient against local HTTP stubs and compares result codes, parsed signatures, log
 * lines and recorded requests with tables of expected values. A test sets a route on a stub,
 * points a client at it with init, calls sign and reads back what the stub received. The last test
 * goes one layer up and signs through KeyManager, which adds the digest encoding and the decoding
 * of the signature.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "libutils/src/memfile.h"
#include "libx509/certificate.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/msgprocessctx.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/remote/remotetext.h"
#include "src/remote/tests/rest_stub.h"
#include "src/remote/zveraclient.h"
#include "testsupport/peer_process.h"

using nlohmann::json;
using resttest::RestStub;

namespace {

// The colons follow the member names directly because the readers look for that form; with a space
// before the colon, signData would read as empty and give 93.
const char kSigned[] = R"({"signData":"QUJD","sessionValidUntil":"2030-01-01T00:00:00","remainingSignatures":17})";

ZVeraResult signAt(const std::string &url, const std::string &session = "hsm-session-01") {
    ZVeraClient client;
    client.init(url);
    return client.sign("MDEw", session);
}

TEST(ZVeraClient, PostsEscapedJsonAndReadsTheSignature) {
    RestStub stub;
    stub.route("/api/sign", 200, kSigned);
    ZVeraClient client;
    client.init(stub.url("/api/sign"));
    // Both values hold characters that JSON must escape. Left as it is, the quote in the session
    // would end the string early and spoil the body.
    const std::string data = "MD\"Ew\\\n";
    const std::string session = "hsm \"7\"\\\t\x01";
    const ZVeraResult result = client.sign(data, session);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(result.httpStatus, 200);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.signature.signData, "QUJD");
    EXPECT_EQ(result.signature.sessionValidUntil, "2030-01-01T00:00:00");
    EXPECT_TRUE(result.signature.hasRemainingSignatures);
    EXPECT_EQ(result.signature.remainingSignatures, 17);
    const json request = stub.last();
    EXPECT_EQ(request["method"], "POST");
    EXPECT_EQ(request["path"], "/api/sign");
    EXPECT_EQ(request["headers"]["content-type"], "application/json");
    // The stub gives the JSON object as a list of name and value pairs, so this also fixes the
    // member order: data first, then sessionHsmId.
    EXPECT_EQ(request["json"], json::parse(R"([["data", "MD\"Ew\\\n"], ["sessionHsmId", "hsm \"7\"\\\t\u0001"]])"));
    // The handle keeps its options: a second signature is a second POST.
    EXPECT_EQ(client.sign("MDEx", "s").code, 0);
    EXPECT_EQ(stub.requests().size(), 2u);
    EXPECT_EQ(stub.last()["json"][0][1], "MDEx");
}

// A 401 is decided by the status alone, so KEY_BLOCKED gives 13 there but 83 under a 400.
// Otherwise the code member decides, compared with its case, and an unknown or absent code gives
// 93, as with key_blocked or an empty 204.
TEST(ZVeraClient, StatusesAndServiceCodesBecomeKeyManagerResults) {
    RestStub stub;
    ZVeraClient client;
    client.init(stub.url("/sign"));
    const struct {
        int status;
        const char *body;
        int code;
    } rows[] = {
        {401, R"({"code":"KEY_BLOCKED"})", 13},
        {401, "", 13},
        {400, R"({"code":"KEY_BLOCKED"})", 83},
        {400, R"({"code":"key_blocked"})", 93},
        {400, R"({"error":"x"})", 93},
        {403, R"({"code":"NO_KEY_TO_SIGN"})", 37},
        {409, R"({"message":"m","code":"IMPROPER_SIGN_SESSION_STATUS"})", 81},
        {500, R"({"code":"SIGN_SERVICE_ERROR"})", 82},
        {404, R"({"code":"SESSION_NOT_FOUND"})", 92},
        {500, R"({"code":"INTERNAL_ERROR"})", 93},
        {204, "", 93},
        // A 200 answer without a signature is no success.
        {200, R"({"sessionValidUntil":"2030"})", 93},
        {200, R"({"signData" : "X"})", 93},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::to_string(row.status) + " " + row.body);
        stub.route("/sign", row.status, row.body);
        const ZVeraResult result = client.sign("MDEw", "s");
        EXPECT_EQ(result.code, row.code);
        EXPECT_EQ(result.httpStatus, row.status);
        EXPECT_EQ(result.message, row.body);
        EXPECT_EQ(result.signature.signData, "");
    }
}

// The readers search text and do not parse JSON. The next quoted text after the name and its colon
// is the value, so a null signData yields the following member's name, next. An escaped quote
// still ends the value, and an unclosed string yields nothing.
TEST(ZVeraClient, ValueReadersSearchThePlainText) {
    const struct {
        const char *body;
        const char *signData;
    } strings[] = {
        {kSigned, "QUJD"},
        {R"({"signData" : "X"})", ""},
        {R"({"signData":  "A B"})", "A B"},
        {R"({"signData":null,"next":"y"})", "next"},
        {R"({"signData":"a\"b"})", "a\\"},
        {R"({"signData":"open)", ""},
        {R"({"signData":)", ""},
        {R"({"other":"signData"})", ""},
    };
    for (const auto &row : strings) EXPECT_EQ(jsonStringMember(row.body, "signData"), row.signData) << row.body;
    // Null counts as absent, while a quoted number counts as present with value 0. Numbers beyond
    // the int range are clamped, so 99999999999 gives INT_MAX. White space may follow the colon.
    const struct {
        const char *body;
        bool present;
        int value;
    } integers[] = {
        {kSigned, true, 17},
        {R"({"remainingSignatures": null})", false, 0},
        {R"({"signData":"x"})", false, 0},
        {R"({"remainingSignatures": -5})", true, -5},
        {R"({"remainingSignatures": "7"})", true, 0},
        {"{\"remainingSignatures\":\n\t 42,", true, 42},
        {R"({"remainingSignatures":99999999999})", true, INT_MAX},
        {R"({"remainingSignatures":-99999999999})", true, INT_MIN},
        {R"({"remainingSignatures" : 3})", false, 0},
    };
    for (const auto &row : integers) {
        int value = 0;
        EXPECT_EQ(jsonIntMember(row.body, "remainingSignatures", value), row.present) << row.body;
        EXPECT_EQ(value, row.value) << row.body;
    }
}

TEST(ZVeraClient, TheLogShowsTheSessionMasked) {
    // Nothing listens on this port, so the transfer fails with curl's code 7. The request line is
    // logged all the same, because sign writes it before the transfer.
    const int port = orvalis::test::freeLoopbackPort();
    // Sessions of 3 and 8 characters are starred out whole. The one of 10 keeps its first and last
    // four, and its two middle characters become four stars, so the masked text does not give the
    // real length.
    const struct {
        const char *session, *shown;
    } rows[] = {{"abc", "***"}, {"12345678", "********"}, {"0123456789", "0123****6789"}};
    for (const auto &row : rows) {
        netmgrtest::LogCapture log;
        EXPECT_EQ(signAt("http://127.0.0.1:" + std::to_string(port) + "/sign", row.session).code,
                  ZVeraClient::kUnreachable);
        const std::string lines = log.text();
        EXPECT_NE(lines.find(std::string("ZVeraClient sign : request: {\"data\": \"MDEw\",\"sessionHsmId\": \"") +
                             row.shown + "\"}"),
                  std::string::npos)
            << lines;
        if (std::string(row.session).size() > 3) EXPECT_EQ(lines.find(row.session), std::string::npos) << lines;
        EXPECT_NE(lines.find("ZVeraClient::analyzeResult ERROR : curl return value: 7 description:"),
                  std::string::npos);
    }
}

TEST(ZVeraClient, TransportFailuresRedirectsAndLimits) {
    RestStub stub;
    RestStub untrusted(false, &tls_test::TestPki::get().untrustedServer);
    RestStub plain(true);
    stub.route("/sign", 200, kSigned);
    untrusted.route("/sign", 200, kSigned);
    plain.route("/sign", 200, kSigned);
    stub.route("/to-http", 302, "", {{"Location", plain.url("/sign")}});
    stub.route("/big", 200, "x", {}, 2000);
    stub.route("/big-unsized", 200, R"({"signData":"QUJD"})", {}, 100, true);
    // The misnamed row reaches the accepted server by an address its certificate does not cover.
    // Ten redirects are followed and the eleventh ends the transfer. A redirect from https down to
    // http is refused, while http to http is followed. The bodies over the limit of 1000 fail with
    // or without an announced length.
    const struct {
        const char *name;
        std::string url;
        int code;
    } rows[] = {
        {"unreachable", "https://127.0.0.1:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/sign", 97},
        {"untrusted", untrusted.url("/sign"), 94},
        {"misnamed", stub.url("/sign", "127.0.0.1"), 94},
        {"malformed", "http://[::1/sign", 96},
        {"ten hops", stub.url("/hop/10/sign"), 0},
        {"eleven hops", stub.url("/hop/11/sign"), 99},
        {"https to http", stub.url("/to-http"), 99},
        {"http to http", plain.url("/hop/2/sign"), 0},
        {"sized body over the limit", stub.url("/big"), 99},
        {"unsized body over the limit", stub.url("/big-unsized"), 99},
    };
    for (const auto &row : rows) {
        ZVeraClient client;
        client.setMaxBodySize(1000);
        client.init(row.url);
        const ZVeraResult result = client.sign("MDEw", "s");
        EXPECT_EQ(result.code, row.code) << row.name << ": " << result.message;
        // analyzeResult returns before it reads the status of a failed transfer, so this stays 0
        // even where the server sent one, as with the refused redirects.
        if (row.code != 0) EXPECT_EQ(result.httpStatus, 0) << row.name;
    }
    // Without init there is no handle, and sign returns before it sends anything.
    ZVeraClient idle;
    EXPECT_EQ(idle.sign("MDEw", "s").code, ZVeraClient::kMalformedUrl);
}

TEST(ZVeraClient, GoesThroughAProxyWithCredentials) {
    RestStub stub;
    stub.route("/sign", 200, kSigned);
    netmgrtest::TinyProxy proxy("pelnomocnik", "haslo-proxy");
    const struct {
        const char *name;
        bool beforeInit;
        const char *user, *password;
        bool signs;
    } rows[] = {
        {"set before init", true, "pelnomocnik", "haslo-proxy", true},
        {"set after init", false, "pelnomocnik", "haslo-proxy", true},
        {"wrong password", true, "pelnomocnik", "zle", false},
        {"no credentials", true, "", "", false},
    };
    for (const auto &row : rows) {
        ZVeraClient client;
        // Before init the proxy is just stored, and init applies it to the new handle; after init
        // it goes straight onto the existing one.
        if (row.beforeInit) client.setProxy("127.0.0.1", proxy.port(), row.user, row.password);
        client.init(stub.url("/sign"));
        if (!row.beforeInit) client.setProxy("127.0.0.1", proxy.port(), row.user, row.password);
        // An empty proxy leaves the one in force.
        client.setProxy("", 0, "", "");
        netmgrtest::LogCapture log;
        EXPECT_EQ(client.sign("MDEw", "s").code == 0, row.signs) << row.name;
        EXPECT_EQ(log.text().find("haslo-proxy"), std::string::npos) << row.name;
    }
    // Two rows sign, so two requests arrive: the refused ones did not fall back to a direct
    // connection.
    EXPECT_EQ(stub.requests().size(), 2u);
}

// The key manager's remote signature device over this client: the Base64
// DigestInfo and the session go to the service, its results come back
// unchanged, and a signature is decoded.
TEST(ZVeraClient, TheKeyManagerSignsThroughTheService) {
    RestStub stub;
    ORVctx ctx;
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_ZVERA)), 0);
    KeyManager &keys = ctx.keyManager;
    keys.setContext(&ctx);
    const auto &der = tls_test::TestPki::get().rsaServer.der;
    MemFile encoded(const_cast<std::uint8_t *>(der.data()), static_cast<std::int32_t>(der.size()), false);
    keys.sgnCert = std::make_shared<SignedCertificate>();
    ASSERT_GT(keys.sgnCert->read(encoded, static_cast<int>(der.size())), 0);
    keys.zVeraClient->init(stub.url("/sign"));
    keys.zVeraSession = "hsm-session-0042";
    const std::vector<std::uint8_t> digest(32, 0x5a);
    // AQIDBA== is the Base64 of the octets 1 to 4. The last two rows reach 93 by different ways:
    // without signData the client reports it, whereas !!!! is a non-empty signature to the client
    // and fails when the key manager decodes it.
    const struct {
        int status;
        const char *body;
        int result;
    } rows[] = {
        {200, R"({"signData":"AQIDBA==","remainingSignatures":3})", 0},
        {400, R"({"code":"KEY_BLOCKED"})", 83},
        {401, "", 13},
        {200, R"({"remainingSignatures":3})", 93},
        {200, R"({"signData":"!!!!"})", 93},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.body);
        stub.route("/sign", row.status, row.body);
        MsgProcessCtx state;
        std::uint8_t out[512];
        // The capacity of the buffer on entry, the length of the decoded signature on success,
        // here 4.
        std::int32_t length = sizeof out;
        EXPECT_EQ(keys.createMsgSignature(&state, digest.data(), 32, out, &length, 3, nullptr), row.result);
        if (row.result == 0) EXPECT_EQ(std::vector<std::uint8_t>(out, out + length), (std::vector<std::uint8_t>{1, 2, 3, 4}));
    }
    const json request = stub.last();
    EXPECT_EQ(request["json"][1], json::array({"sessionHsmId", "hsm-session-0042"}));
    // The SHA-256 DigestInfo of 32 bytes 0x5a.
    EXPECT_EQ(request["json"][0][1], "MDEwDQYJYIZIAWUDBAIBBQAEIFpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpaWlpa");
}

}  // namespace
