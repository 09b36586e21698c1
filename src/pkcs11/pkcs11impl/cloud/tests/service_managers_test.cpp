#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "cloud/jpelt_service_manager.h"
#include "cloud/seal_auth_token.h"
#include "cloud/soap_tls_transport.h"
#include "cloud/tests/cloud_service_stubs.h"
#include "cloud/zvera_service_manager.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/remote/soapruntime.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"
#include "stdsoap2.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

using namespace quenzelcloud;

namespace {

using Bytes = std::vector<std::uint8_t>;

const char *namespaceOf(struct soap *soap, const char *prefix) {
    for (const struct Namespace *entry = soap->namespaces; entry && entry->id; ++entry)
        if (std::strcmp(entry->id, prefix) == 0) return entry->ns;
    return "";
}

std::string httpAnswer(int status, const std::string &body) {
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Internal Server Error") +
           "\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

std::string envelope(struct soap *soap, const std::string &content) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><S:Envelope "
                       "xmlns:S=\"http://schemas.xmlsoap.org/soap/envelope/\" xmlns:ns1=\"") +
           namespaceOf(soap, "ns1") + "\" xmlns:ns2=\"" + namespaceOf(soap, "ns2") + "\"><S:Body>" + content +
           "</S:Body></S:Envelope>";
}

std::string faultWith(const std::string &detail) {
    return "<S:Fault><faultcode>S:Server</faultcode><faultstring>blad</faultstring>" + detail + "</S:Fault>";
}

// A manager whose context reads its answers from memory and keeps what it
// sends; nothing touches the network.
template <class Manager>
struct OnMemory {
    OnMemory() : manager(nullptr, "http://service.test/x", {}) { io.attach(manager.soapContext()); }
    void answer(const std::string &content, int status = 200) {
        io.setInput(httpAnswer(status, envelope(manager.soapContext(), content)));
        io.sent.clear();
    }
    void fault(const std::string &detail) { answer(faultWith(detail), 500); }
    Manager manager;
    remote::SoapMemoryTransport io;
};

// The part of what was sent after the HTTP header.
std::string sentBody(const remote::SoapMemoryTransport &io) {
    const std::size_t at = io.sent.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : io.sent.substr(at + 4);
}

}  // namespace

TEST(ServiceManagers, AddressNormalisedForTheTransport) {
    const struct {
        const char *address, *endpoint;
        bool tls;
    } rows[] = {
        {"https://zvera.test/ws/zVera", "http://zvera.test:443/ws/zVera", true},
        {"https://zvera.test:9443/ws/zVera", "http://zvera.test:9443/ws/zVera", true},
        // Any letter case of the scheme is TLS: nothing goes out in clear.
        {"HTTPS://zvera.test/ws", "http://zvera.test:443/ws", true},
        {"HttpS://zvera.test:8443/", "http://zvera.test:8443/", true},
        // A colon, digits and a slash in the path count as a port.
        {"https://zvera.test/a:12/b", "http://zvera.test/a:12/b", true},
        {"http://zvera.test/ws/zVera", "http://zvera.test/ws/zVera", false},
        {"http://zvera.test", "http://zvera.test", false},
    };
    for (const auto &row : rows) {
        ZVeraServiceManager manager(nullptr, row.address, {});
        EXPECT_EQ(manager.address(), row.endpoint) << row.address;
        EXPECT_EQ(manager.usesTls(), row.tls) << row.address;
        EXPECT_EQ(manager.transport().configuration() != nullptr, row.tls) << row.address;
        EXPECT_TRUE(manager.isValid());
    }
    for (const char *address : {"https://zvera.test", "HTTPS://zvera.test", "https://"}) {
        try {
            JPeltServiceManager manager(nullptr, address, {});
            ADD_FAILURE() << address;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "invalid address") << address;
        }
    }
    // setAddress takes the text as it is.
    ZVeraServiceManager manager(nullptr, "https://a.test/x", {});
    manager.setAddress("http://b.test:81/y");
    EXPECT_EQ(manager.address(), "http://b.test:81/y");
}

TEST(ServiceManagers, ProxyOnlyWithHostAndPort) {
    ProxySettings proxy;
    proxy.assign("proxy.test", 3128, "jan", "tajne");
    JPeltServiceManager manager(nullptr, "http://seal.test/x", proxy);
    struct soap *soap = manager.soapContext();
    ASSERT_NE(soap->proxy_host, nullptr);
    EXPECT_STREQ(soap->proxy_host, "proxy.test");
    EXPECT_EQ(soap->proxy_port, 3128);
    EXPECT_STREQ(soap->proxy_userid, "jan");
    EXPECT_STREQ(soap->proxy_passwd, "tajne");
    for (const auto &[host, port] : {std::pair<const char *, int>{"", 3128}, {"proxy.test", 0}}) {
        manager.setProxy(proxy);
        ProxySettings none;
        none.assign(host, port, "u", "p");
        manager.setProxy(none);
        EXPECT_EQ(soap->proxy_host, nullptr);
        EXPECT_EQ(soap->proxy_userid, nullptr);
        EXPECT_EQ(soap->proxy_passwd, nullptr);
        EXPECT_TRUE(manager.proxy().host.empty());
        EXPECT_EQ(manager.proxy().port, 0);
    }
}

TEST(ServiceManagers, SealFaultsMapped) {
    const struct {
        const char *detail;
        RemoteServiceResult result;
        const char *text;
    } rows[] = {
        {"<detail><ns1:WSSignException><code>WrongPswd</code><message>zle haslo</message></ns1:WSSignException>"
         "</detail>",
         14, "zle haslo"},
        {"<detail><ns1:WSSignException><code>IncorrectKeyCrtStatus</code></ns1:WSSignException></detail>", 29,
         "before"},
        {"<detail><ns1:WSSignException><code>NoKeyToSign</code><message></message></ns1:WSSignException>"
         "</detail>",
         11, "before"},
        // Found by its local name, whatever the prefix says.
        {"<detail><x:WSSignException xmlns:x=\"urn:elsewhere\"><code>KeyIdNotFound</code></x:WSSignException>"
         "</detail>",
         15, "before"},
        {"<detail><WSSignException xmlns=\"urn:elsewhere\"><code>WrongKeyType</code></WSSignException></detail>", 22,
         "before"},
        {"<detail><ns1:WSSignException><message>bez kodu</message></ns1:WSSignException></detail>", 9,
         "bez kodu"},
        {"<detail><ns1:WSSignException><code>19</code><message>m19</message></ns1:WSSignException></detail>", 9,
         "m19"},
        {"<detail><ns1:WSSignException><code>NoSuchCode</code></ns1:WSSignException></detail>", 9, "before"},
        {"<detail><ns1:WSSignException><code>5</code></ns1:WSSignException></detail>", 14, "before"},
        {"<detail><ns1:OtherException><code>WrongPswd</code></ns1:OtherException></detail>", 2, "blad"},
        {"", 2, "blad error_code=12"},
        {"<detail/>", 2, "blad error_code=12"},
    };
    for (const auto &row : rows) {
        OnMemory<JPeltServiceManager> service;
        service.fault(row.detail);
        std::string text = "before";
        EXPECT_EQ(service.manager.closeSignSession("s1", text), row.result) << row.detail;
        EXPECT_EQ(text, row.text) << row.detail;
    }
}

TEST(ServiceManagers, SignSessionFaultsMapped) {
    const std::string noCrt = "<errors><code>NO_CRT</code><message>brak certyfikatu</message></errors>";
    const std::string blocked = "<errors><code>KEY_BLOCKED</code><message>klucz zablokowany</message></errors>";
    const auto exception = [](const std::string &problem) {
        return "<detail><ns2:WSSignException><ignored1>ACCOUNT_NOT_FOUND</ignored1>" + problem +
               "<message>m</message></ns2:WSSignException></detail>";
    };
    const struct {
        std::string detail;
        RemoteServiceResult result;
        std::string text;
    } rows[] = {
        // The last entry with a code wins; the text is appended.
        {exception("<problem>" + noCrt + blocked + "</problem>"), 54,
         "before:error : [brak certyfikatu]error : [klucz zablokowany]"},
        {exception("<problem>" + blocked + "<errors><message>bez kodu</message></errors></problem>"), 54,
         "before:error : [klucz zablokowany]error : [bez kodu]"},
        {exception("<problem><violations><field>devId</field><message>puste</message></violations>"
                   "<violations><field>signPin</field></violations><errors><code>WRONG_REQUEST</code></errors>"
                   "</problem>"),
         60, "before:error : [] violation : [devId:puste] violation : [signPin]"},
        // Names outside the table, and no code at all, fall to the default.
        {exception("<problem><errors><code>WRONG_SUBSCRIBER_DATA</code></errors></problem>"), 2,
         "before:error : []"},
        {exception("<problem/>"), 2, "before:"},
        // Without a problem, or with another element, the text stays.
        {exception(""), 2, "before:"},
        {"<detail><ns2:Other><problem/></ns2:Other></detail>", 2, "before:"},
        {"", 2, "blad error_code=12"},
    };
    for (const auto &row : rows) {
        OnMemory<ZVeraServiceManager> service;
        service.fault(row.detail);
        std::string text = "before:";
        EXPECT_EQ(service.manager.closeSignSession("hsm-1", text), row.result) << row.detail;
        EXPECT_EQ(text, row.text) << row.detail;
    }
}

TEST(ServiceManagers, SignSessionStates) {
    const struct {
        const char *dto;
        RemoteServiceResult result;
        std::int32_t status, ttl;
        std::int64_t validUntil;
        const char *hsmId, *text;
    } rows[] = {
        {"<signSessionDto><internalId>i</internalId><sessionHsmId>hsm-9</sessionHsmId><status>OPEN</status>"
         "<validUntil>1900000000</validUntil><sessionTtlAfterSignSeconds>300</sessionTtlAfterSignSeconds>"
         "</signSessionDto>",
         0, kSignSessionOpen, 300, 1900000000, "hsm-9", ""},
        // OPEN without a time-to-live keeps the caller's values.
        {"<signSessionDto><sessionHsmId>hsm-9</sessionHsmId><status>OPEN</status><validUntil>5</validUntil>"
         "</signSessionDto>",
         0, kSignSessionOpen, 11, 22, "hsm-9", ""},
        {"<signSessionDto><status>3</status><validUntil>5</validUntil><sessionTtlAfterSignSeconds>60"
         "</sessionTtlAfterSignSeconds></signSessionDto>",
         0, kSignSessionOpen, 60, 5, "", ""},
        {"<signSessionDto><status>AWAITING_ACCEPTANCE</status><validUntil>5</validUntil>"
         "<sessionTtlAfterSignSeconds>60</sessionTtlAfterSignSeconds></signSessionDto>",
         0, kSignSessionAwaitingAcceptance, 11, 22, "", ""},
        {"<signSessionDto><status>WRONG_PIN</status></signSessionDto>", 0, kSignSessionWrongPin, 11, 22, "", ""},
        {"<signSessionDto><status>TRANSACTION_REJECTED</status></signSessionDto>", 0, kSignSessionRejected, 11,
         22, "", ""},
        {"", 0, kSignSessionError, 11, 22, "", " out.signSessionDto missing"},
        // A status the binding does not know fails the call (never 0).
        {"<signSessionDto><status>NEW_STATUS</status></signSessionDto>", 2, kSignSessionError, 11, 22, "",
         " out.signSessionDto missing"},
    };
    for (const auto &row : rows) {
        OnMemory<ZVeraServiceManager> service;
        service.answer(std::string("<ns2:getSignSessionResponse>") + row.dto + "</ns2:getSignSessionResponse>");
        SignSessionState state;
        state.sessionHsmId = "old";
        state.status = 99;
        state.ttlAfterUseSeconds = 11;
        state.validUntil = 22;
        EXPECT_EQ(service.manager.getSignSession("internal-1", state), row.result) << row.dto;
        EXPECT_EQ(state.status, row.status) << row.dto;
        EXPECT_EQ(state.ttlAfterUseSeconds, row.ttl) << row.dto;
        EXPECT_EQ(state.validUntil, row.validUntil) << row.dto;
        if (*row.text == '\0') {
            EXPECT_EQ(state.sessionHsmId, row.hsmId) << row.dto;
        }
        EXPECT_EQ(state.errorText, row.text) << row.dto;
    }
}

TEST(ServiceManagers, SuccessWithoutSignatureIsNone) {
    OnMemory<JPeltServiceManager> seal;
    seal.answer("<ns1:CSSignDigestResponse/>");
    Bytes signature{1, 2, 3};
    std::string text;
    EXPECT_EQ(seal.manager.sign("s1", nullptr, Bytes(32, 7), nullptr, signature, text), kRemoteTransportError);
    EXPECT_EQ(signature, (Bytes{1, 2, 3}));
    EXPECT_FALSE(text.empty());

    OnMemory<ZVeraServiceManager> zvera;
    zvera.answer("<ns2:signNoVerifyResponse/>");
    text.clear();
    EXPECT_EQ(zvera.manager.sign("hsm-1", Bytes(32, 7), signature, text), kRemoteTransportError);
    EXPECT_EQ(signature, (Bytes{1, 2, 3}));

    // A signature with a validity that carries nothing readable.
    zvera.answer("<ns2:signNoVerifyResponse><signDataResponse><signData>AQID</signData><sessionValidUntil>"
                 "<epochSecond>1</epochSecond></sessionValidUntil></signDataResponse></ns2:signNoVerifyResponse>");
    signature.clear();
    EXPECT_EQ(zvera.manager.sign("hsm-1", Bytes(32, 7), signature, text), kRemoteOk);
    EXPECT_EQ(signature, (Bytes{1, 2, 3}));
}

TEST(ServiceManagers, OversizedInputRefusedBeforeAnyCall) {
    orvalis::test::TempDir folder;
    OnMemory<ZVeraServiceManager> zvera;
    OnMemory<JPeltServiceManager> seal;
    Bytes signature;
    std::string text;
    EXPECT_EQ(zvera.manager.sign("hsm-1", Bytes(ZVeraServiceManager::kMaxDataBytes + 1, 1), signature, text),
              kRemoteSoapError);
    EXPECT_EQ(seal.manager.sign("s1", nullptr, Bytes(JPeltServiceManager::kMaxDigestBytes + 1, 1), nullptr,
                                signature, text),
              kRemoteSoapError);
    // A token of 10002 bytes (13336 Base64 characters).
    std::ofstream(folder.file(kCloudSharedName)) << std::string(13332, 'A') + "AAA=";
    std::string password = "haslo", session = "old";
    EXPECT_EQ(seal.manager.createSignSession("key", password, session, folder.path().string(), text),
              kRemoteSoapError);
    EXPECT_EQ(session, "old");
    EXPECT_TRUE(zvera.io.sent.empty());
    EXPECT_TRUE(seal.io.sent.empty());

    // The largest ones go out.
    zvera.answer("<ns2:signNoVerifyResponse><signDataResponse><signData>AQID</signData></signDataResponse>"
                 "</ns2:signNoVerifyResponse>");
    EXPECT_EQ(zvera.manager.sign("hsm-1", Bytes(ZVeraServiceManager::kMaxDataBytes, 1), signature, text),
              kRemoteOk);
    std::ofstream(folder.file(kCloudSharedName)) << std::string(13332, 'A') + "AA==";
    seal.answer("<ns1:CSCreateSignSessionResponse><return><sessionId>s2</sessionId></return>"
                "</ns1:CSCreateSignSessionResponse>");
    EXPECT_EQ(seal.manager.createSignSession("key", password, session, folder.path().string(), text), kRemoteOk);
    EXPECT_EQ(session, "s2");
}

TEST(ServiceManagers, SealLogin) {
    orvalis::test::TempDir folder, empty;
    OnMemory<JPeltServiceManager> seal;
    std::string session = "old", text = "before";

    // No token: 10 and nothing sent, the outputs untouched.
    std::string password = "Haslo";
    EXPECT_EQ(seal.manager.createSignSession("key-1", password, session, empty.path().string(), text),
              kRemoteNoAuthToken);
    EXPECT_TRUE(seal.io.sent.empty());
    EXPECT_EQ(session, "old");
    EXPECT_EQ(text, "before");
    EXPECT_EQ(password, "haslo");

    // The password goes out lower-cased with the token.
    std::ofstream(folder.file(kCloudSharedName)) << "AAECAw==";
    password = "MiXeD-Case1";
    seal.answer("<ns1:CSCreateSignSessionResponse><return><sessionId>seal-7</sessionId></return>"
                "</ns1:CSCreateSignSessionResponse>");
    EXPECT_EQ(seal.manager.createSignSession("key-1", password, session, folder.path().string(), text), kRemoteOk);
    EXPECT_EQ(password, "mixed-case1");
    EXPECT_EQ(session, "seal-7");
    const std::string body = sentBody(seal.io);
    EXPECT_NE(body.find("<password>mixed-case1</password>"), std::string::npos) << body;
    EXPECT_NE(body.find("<signedAuthToken>AAECAw==</signedAuthToken>"), std::string::npos) << body;

    // Without a password neither password nor token is sent.
    password.clear();
    seal.answer("<ns1:CSCreateSignSessionResponse/>");
    EXPECT_EQ(seal.manager.createSignSession("key-1", password, session, empty.path().string(), text), kRemoteOk);
    EXPECT_EQ(session, "");
    EXPECT_EQ(sentBody(seal.io).find("password"), std::string::npos);
    EXPECT_EQ(sentBody(seal.io).find("signedAuthToken"), std::string::npos);

    // A failed login clears the session id.
    session = "old";
    password = "haslo";
    seal.fault("<detail><ns1:WSSignException><code>KeyIdNotFound</code></ns1:WSSignException></detail>");
    EXPECT_EQ(seal.manager.createSignSession("key-1", password, session, folder.path().string(), text), 15);
    EXPECT_EQ(session, "");
}

// A Content-Length that is no decimal within the receive limit fails the
// call before gSOAP allocates the body it announces (which it does at once
// for an error status).
TEST(ServiceManagers, AnnouncedLengthIsChecked) {
    // gSOAP takes any name that matches "Content-Length" with "-" for any character.
    for (const char *header : {"Content-Length: -293", "content)length: -293", "Content-Length: 268435457",
                               "Content-Length: 99999999999999999999999", "Content-Length: 12abc",
                               "Content-Length: "}) {
        OnMemory<JPeltServiceManager> seal;
        seal.io.setInput(std::string("HTTP/1.1 508 Loop Detected\r\n") + header + "\r\n\r\n<x/>");
        std::string text;
        EXPECT_EQ(seal.manager.closeSignSession("s1", text), kRemoteSoapError) << header;
    }
}

TEST(ServiceManagers, EachCallStartsWithoutTheLastFault) {
    OnMemory<JPeltServiceManager> seal;
    std::string text;
    seal.fault("");
    EXPECT_EQ(seal.manager.closeSignSession("s1", text), kRemoteSoapError);
    EXPECT_EQ(text, "blad error_code=12");
    // No answer at all: a failure without a fault, the text untouched.
    seal.io.setInput("");
    text.clear();
    EXPECT_EQ(seal.manager.closeSignSession("s1", text), kRemoteSoapError);
    EXPECT_EQ(text, "");

    // After a call the context holds nothing of it: no decoded data, and
    // the output buffer no longer holds the request with its PIN.
    OnMemory<ZVeraServiceManager> zvera;
    zvera.answer("<ns2:openSignSessionResponse><signSessionResponse><signSessionInternalId>i-1"
                 "</signSessionInternalId><timeoutSeconds>60</timeoutSeconds></signSessionResponse>"
                 "</ns2:openSignSessionResponse>");
    OpenSignSessionResult opened;
    ASSERT_EQ(zvera.manager.openSignSession("dev-1", "PIN-740213", nullptr, opened), kRemoteOk);
    EXPECT_EQ(opened.sessionInternalId, "i-1");
    ASSERT_NE(zvera.io.sent.find("PIN-740213"), std::string::npos) << "the request carried the PIN";
    struct soap *soap = zvera.manager.soapContext();
    EXPECT_EQ(soap->alist, nullptr);
    EXPECT_EQ(soap->clist, nullptr);
    EXPECT_EQ(soap->fault, nullptr);
    EXPECT_EQ(std::string(soap->buf, sizeof soap->buf).find("PIN-740213"), std::string::npos);
}

namespace {

// A manager of `Manager` on an engine context, trusting the test CA;
// `timeoutMs` is the engine's network time-out the manager takes.
template <class Manager>
struct OverTls {
    explicit OverTls(const std::string &address, std::int32_t timeoutMs = 0) {
        if (timeoutMs > 0) engine.get()->netManager.timeoutMs = timeoutMs;
        manager = std::make_unique<Manager>(engine.get(), address.c_str(), ProxySettings{});
        if (auto *configuration = manager->transport().configuration())
            configuration->setKeyServices(
                std::make_shared<tls_test::OpensslKeyServices>("", cloudtest::CloudServiceStub::caCertPem()));
    }
    tls_test::EngineContext engine;
    std::unique_ptr<Manager> manager;
};

bool opensslVerifies(const cloudtest::StubAccountKey &key, const Bytes &data, const Bytes &signature, bool ec) {
    orvalis::test::TempDir dir;
    Bytes der = signature;
    if (ec) {
        // r || s to an ECDSA-Sig-Value.
        const auto integer = [](Bytes value) {
            while (value.size() > 1 && value[0] == 0 && !(value[1] & 0x80)) value.erase(value.begin());
            if (value[0] & 0x80) value.insert(value.begin(), 0);
            value.insert(value.begin(), {0x02, static_cast<std::uint8_t>(value.size())});
            return value;
        };
        Bytes r = integer(Bytes(signature.begin(), signature.begin() + 32));
        Bytes s = integer(Bytes(signature.begin() + 32, signature.end()));
        der = {0x30, static_cast<std::uint8_t>(r.size() + s.size())};
        der.insert(der.end(), r.begin(), r.end());
        der.insert(der.end(), s.begin(), s.end());
    }
    std::ofstream(dir.file("data"), std::ios::binary).write(reinterpret_cast<const char *>(data.data()), data.size());
    std::ofstream(dir.file("sig"), std::ios::binary).write(reinterpret_cast<const char *>(der.data()), der.size());
    return orvalis::test::runCommand({"openssl", "pkeyutl", "-verify", "-certin", "-inkey", key.certPem.string(),
                                      "-in", dir.file("data").string(), "-sigfile", dir.file("sig").string()})
        .ok();
}

}  // namespace

TEST(ServiceManagers, SignSessionOverTls) {
    std::string why;
    auto stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why, cloudtest::StubKey::P256);
    if (!stub) GTEST_SKIP() << why;
    stub->set("statuses", "AWAITING_ACCEPTANCE,OPEN");
    stub->set("pin", "1234");
    // The scheme in capitals is TLS too.
    OverTls<ZVeraServiceManager> service("HTTPS://localhost:" + std::to_string(stub->port()) + "/ws/zVera");
    ASSERT_TRUE(service.manager->usesTls());

    OpenSignSessionResult opened;
    ASSERT_EQ(service.manager->openSignSession("device-1", "1234", nullptr, opened), kRemoteOk) << opened.errorText;
    EXPECT_EQ(opened.timeoutSeconds, 120);
    SignSessionState state;
    for (std::int32_t expected : {kSignSessionAwaitingAcceptance, kSignSessionOpen}) {
        ASSERT_EQ(service.manager->getSignSession(opened.sessionInternalId, state), kRemoteOk) << state.errorText;
        EXPECT_EQ(state.status, expected);
    }
    EXPECT_EQ(state.sessionHsmId, "hsm-" + opened.sessionInternalId);
    EXPECT_EQ(state.ttlAfterUseSeconds, 300);

    const Bytes digest(32, 0x5a);
    Bytes signature;
    std::string text;
    ASSERT_EQ(service.manager->sign(state.sessionHsmId, digest, signature, text), kRemoteOk) << text;
    EXPECT_TRUE(opensslVerifies(stub->accountKey(), digest, signature, true));
    EXPECT_EQ(service.manager->closeSignSession(state.sessionHsmId, text), kRemoteOk) << text;

    const auto open = stub->requests("openSignSession");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_EQ(open[0].field("request/signPin"), "1234");
    EXPECT_FALSE(open[0].has("request/description"));

    // A service error comes back mapped with its text.
    stub->set("fault.signNoVerify", "KEY_BLOCKED");
    text.clear();
    EXPECT_EQ(service.manager->sign(state.sessionHsmId, digest, signature, text), 54);
    EXPECT_EQ(text, "error : [komunikat KEY_BLOCKED]");
}

TEST(ServiceManagers, SealOverTls) {
    std::string why;
    auto stub = cloudtest::startStub<cloudtest::SealServiceStub>(why);
    if (!stub) GTEST_SKIP() << why;
    stub->set("password", "haslo");
    orvalis::test::TempDir folder;
    std::ofstream(folder.file(kCloudSharedName)) << "dG9rZW4=";
    OverTls<JPeltServiceManager> service(stub->address());

    std::string password = "HASLO", session, text;
    ASSERT_EQ(service.manager->createSignSession("key-1", password, session, folder.path().string(), text),
              kRemoteOk)
        << text;
    EXPECT_EQ(session, "seal-session-1");
    const Bytes digestInfo{0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02,
                           0x01, 0x05, 0x00, 0x04, 0x20, 1,    2,    3,    4,    5,    6,    7,    8,    9,
                           10,   11,   12,   13,   14,   15,   16,   17,   18,   19,   20,   21,   22,   23,
                           24,   25,   26,   27,   28,   29,   30,   31,   32};
    Bytes signature;
    const std::string description = "umowa.pdf";
    ASSERT_EQ(service.manager->sign(session, &password, digestInfo, &description, signature, text), kRemoteOk)
        << text;
    EXPECT_TRUE(opensslVerifies(stub->accountKey(), digestInfo, signature, false));
    EXPECT_EQ(service.manager->closeSignSession(session, text), kRemoteOk) << text;

    const auto login = stub->requests("CSCreateSignSession");
    ASSERT_EQ(login.size(), 1u);
    EXPECT_EQ(login[0].field("password"), "haslo");
    EXPECT_EQ(login[0].field("signedAuthToken"), "dG9rZW4=");
    const auto signing = stub->requests("CSSignDigest");
    ASSERT_EQ(signing.size(), 1u);
    EXPECT_EQ(signing[0].field("description"), "umowa.pdf");

    // A closed session: the service's NoSignContext.
    text.clear();
    EXPECT_EQ(service.manager->sign(session, nullptr, digestInfo, nullptr, signature, text), 11);
    EXPECT_EQ(text, "komunikat NoSignContext");
}

TEST(ServiceManagers, TlsFailureIsTransportError) {
    std::string why;
    auto stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why, cloudtest::StubKey::Rsa2048,
                                                                        cloudtest::StubTransport::Plain);
    if (!stub) GTEST_SKIP() << why;
    // A TLS address at a service without TLS.
    OverTls<ZVeraServiceManager> service(stub->address("https"));
    std::string text = "before";
    EXPECT_EQ(service.manager->closeSignSession("hsm-1", text), kRemoteTransportError);
    EXPECT_EQ(text, "before");
    EXPECT_FALSE(service.manager->transport().lastErrorText().empty());
    EXPECT_EQ(stub->requestCount(), 0u);
}

TEST(ServiceManagers, ThroughProxyTheServiceSeesNoProxyCredentials) {
    std::string why;
    auto stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why);
    if (!stub) GTEST_SKIP() << why;
    std::unique_ptr<netmgrtest::TinyProxy> tinyproxy;
    try {
        tinyproxy = std::make_unique<netmgrtest::TinyProxy>("jan", "tajne");
    } catch (const std::exception &e) {
        GTEST_SKIP() << "tinyproxy did not start: " << e.what();
    }
    OverTls<ZVeraServiceManager> service(stub->address());
    ProxySettings proxy;
    proxy.assign("127.0.0.1", tinyproxy->port(), "jan", "tajne");
    service.manager->setProxy(proxy);
    OpenSignSessionResult opened;
    ASSERT_EQ(service.manager->openSignSession("device-1", "1234", nullptr, opened), kRemoteOk)
        << opened.errorText << service.manager->transport().lastErrorText();
    const auto open = stub->requests("openSignSession");
    ASSERT_EQ(open.size(), 1u);
    EXPECT_FALSE(open[0].headers.count("proxy-authorization"));
    EXPECT_FALSE(open[0].headers.count("authorization"));

    // The call went through the proxy: with a wrong password it fails there.
    OverTls<ZVeraServiceManager> refused(stub->address());
    proxy.assign("127.0.0.1", tinyproxy->port(), "jan", "zle");
    refused.manager->setProxy(proxy);
    EXPECT_NE(refused.manager->openSignSession("device-1", "1234", nullptr, opened), kRemoteOk);
    EXPECT_EQ(stub->requestCount("openSignSession"), 1u);
}

TEST(ServiceManagers, SilentServiceEndsTheCall) {
    std::string why;
    auto stub = cloudtest::startStub<cloudtest::SignSessionServiceStub>(why);
    if (!stub) GTEST_SKIP() << why;
    stub->set("silent.getSignSession", "1");
    // The engine's network time-out bounds the wait for the answer.
    OverTls<ZVeraServiceManager> service(stub->address(), 1000);
    SignSessionState state;
    EXPECT_NE(service.manager->getSignSession("internal-1", state), kRemoteOk);
    EXPECT_EQ(state.status, kSignSessionError);
    EXPECT_EQ(stub->requestCount("getSignSession"), 1u);
}
