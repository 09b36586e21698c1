// The configuration program's service clients: the address rewrite, the
// proxy settings and the fault decoding on contexts made by hand, then both
// clients against the python3-spyne stubs of the device-activation and key
// services over the engine's TLS (the TLS tests' PKI): the activation from a
// new device id to GENERATED, the end states, faults, the certificate record,
// answers without their result, the body limit, a server certificate for
// another host, a refused connection and the HTTP proxy.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "envH.h"

#include "src/base/api/orvapi.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/soapcryptctx.h"
#include "src/engine/soaptlschannel.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/orvalis-zVeraConfiguration/services/activatormanager.h"
#include "src/orvalis-zVeraConfiguration/services/cloudmessages.h"
#include "src/orvalis-zVeraConfiguration/services/keyidmanager.h"
#include "src/orvalis-zVeraConfiguration/services/tests/zvera_stub.h"
#include "src/quenzellibs/abs_connection.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/silent_listener.h"
#include "testsupport/tempdir.h"

using orvalis::test::PeerProcess;
namespace A = ActivationService;
namespace K = KeysService;

namespace {

// A private registry for the whole program, before any setting is read.
class RegistryEnvironment : public testing::Environment {
public:
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", dir_.path().c_str(), 1); }

private:
    // The directory is a member so that it lasts as long as the environment, which GoogleTest
    // keeps until all tests have run.
    orvalis::test::TempDir dir_;
};
// Initialising this constant registers the environment before main runs the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const testing::Environment *const kRegistry = testing::AddGlobalTestEnvironment(new RegistryEnvironment);

// An engine context whose only trusted root is `caPem`, as the program makes
// one per service.
struct TrustContext {
    explicit TrustContext(const std::string &caPem) {
        OrvProfile *profile = orvCreateProfile(7);
        // The 9 is the length of "w pamieci" without its terminator and has to follow any change
        // of the text.
        if (!profile || orvSetProfileAttr(profile, 17, "w pamieci", 9) != 0) throw std::runtime_error("profile");
        // The engine calls for initialising, authenticating and installing count as failed above
        // 10 and may return lower non-zero values. The attribute and file calls must return
        // exactly 0.
        if (orvInitEx(&ctx, profile) > 10 || !ctx || orvAuthenticateEx(ctx, 0) > 10) throw std::runtime_error("init");
        SignedCertificate *root = nullptr;
        if (orvAllocateCertFromFile(caPem.c_str(), &root) != 0 || !root) throw std::runtime_error("root");
        const int installed = orvInstallRoot(ctx, root, 1, 0);
        // The loaded certificate is released before the install result is looked at, so the throw
        // below doesn't leave it behind.
        orvDeleteObject(reinterpret_cast<ASNobject *>(root));
        if (installed > 10) throw std::runtime_error("install");
    }
    ~TrustContext() {
        if (ctx) orvDeinit(ctx);
    }
    ORVctx *ctx = nullptr;
};

TEST(ServiceAddress, RewrittenForTheTransport) {
    const struct {
        const char *address;
        const char *rewritten;  // null: "invalid address"
        bool tls;
    } rows[] = {
        {"https://host/zvera/ws/activation", "http://host:443/zvera/ws/activation", true},
        {"HTTPS://host/zvera/ws/keys", "http://host:443/zvera/ws/keys", true},
        {"Https://host:8443/zvera/ws", "http://host:8443/zvera/ws", true},
        {"https://host/", "http://host:443/", true},
        {"https://host/ws?a=1#b", "http://host:443/ws?a=1#b", true},
        {"https://host:8443", nullptr, true},
        {"https://host", nullptr, true},
        {"https://", nullptr, true},
        {"http://host/zvera/ws", "http://host/zvera/ws", false},
        {"http://host", "http://host", false},
        {"ftp://host/x", "ftp://host/x", false},
        {"https:/", "https:/", false},
        {"", "", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.address);
        // The flag starts as the opposite of the expected value, which proves that the function
        // writes it for true and for false alike.
        bool tls = !row.tls;
        if (!row.rewritten) {
            try {
                ServiceManager::rewriteAddress(row.address, tls);
                // Reached when the call returns normally, which is itself the failure for a row
                // without a rewritten address.
                ADD_FAILURE() << "no exception";
            } catch (const std::runtime_error &e) {
                EXPECT_STREQ(e.what(), "invalid address");
            }
            continue;
        }
        EXPECT_EQ(ServiceManager::rewriteAddress(row.address, tls), row.rewritten);
        EXPECT_EQ(tls, row.tls);
    }
}

// The engine context is shared by the tests of a suite, so a test that changes a setting in it has
// to put the old value back.
class ServiceManagers : public testing::Test {
public:
    static void SetUpTestSuite() {
        const tls_test::TestPki &pki = tls_test::TestPki::get();
        // The root is the CA of the test PKI, the one that also signs the stubs' certificates.
        trust_ = new TrustContext(pki.ca.certPem.string());
    }
    static void TearDownTestSuite() {
        delete trust_;
        // The pointer is cleared because a derived suite calls these two functions again and makes
        // its own context.
        trust_ = nullptr;
    }
    static TrustContext *trust_;
};
TrustContext *ServiceManagers::trust_ = nullptr;

// A proxy needs both a host and a port above zero. With one of them missing the user name and
// password don't matter, and proxy_host stays null, which gSOAP takes as a direct connection.
TEST_F(ServiceManagers, ProxyOnlyWithHostAndPort) {
    const struct {
        ProxySettings proxy;
        bool used;
    } rows[] = {
        {{"proxy.test", 3128, "user", "secret"}, true},
        {{"", 3128, "user", "secret"}, false},
        {{"proxy.test", 0, "user", "secret"}, false},
        {{"proxy.test", -1, "", ""}, false},
    };
    for (const auto &row : rows) {
        // A new manager for each row keeps the proxy of the first row from showing up in the later
        // ones.
        KeyIdManager manager(trust_->ctx, "https://keys.test/zvera/ws/keys", row.proxy);
        struct soap *soap = manager.soapContext();
        EXPECT_EQ(soap->proxy_host != nullptr, row.used) << row.proxy.host << ":" << row.proxy.port;
        if (!row.used) continue;
        EXPECT_STREQ(soap->proxy_host, "proxy.test");
        EXPECT_EQ(soap->proxy_port, 3128);
        EXPECT_STREQ(soap->proxy_userid, "user");
        EXPECT_STREQ(soap->proxy_passwd, "secret");
    }
}

// Checks what the constructor leaves on the gSOAP context before any call: the rewritten address,
// the link to the transport, the callbacks, the body limit and the XML modes.
TEST_F(ServiceManagers, ContextTransportAndAddress) {
    ActivatorManager manager(trust_->ctx, "HTTPS://activation.test/zvera/ws/activation", {});
    struct soap *soap = manager.soapContext();
    EXPECT_TRUE(manager.usesTls());
    EXPECT_EQ(manager.address(), "http://activation.test:443/zvera/ws/activation");
    // gSOAP connects to the endpoint held by the proxy object, so it has to agree with address()
    // here and again after setUrl below.
    EXPECT_STREQ(manager.proxy().soap_endpoint, manager.address().c_str());
    EXPECT_EQ(manager.proxy().soap, soap);
    // The user pointer ties the context to its transport. processFault depends on it too: without
    // it a TLS failure gives 2 instead of 1, as FaultsBecomeResultsAndTexts shows.
    EXPECT_EQ(soap->user, manager.transport());
    EXPECT_EQ(soap->fsend, &SoapCryptCtx::cryptSend);
    EXPECT_EQ(soap->frecv, &SoapCryptCtx::cryptRecv);
    EXPECT_EQ(soap->fclose, &SoapCryptCtx::cryptClose);
    EXPECT_EQ(soap->recv_maxlength, QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody);
    // With this flag gSOAP keeps strings as UTF-8, which the Polish names and fault texts need to
    // come through unchanged.
    EXPECT_TRUE(soap->imode & SOAP_C_UTFSTRING);
    // Strict XML is set for output and left off for input, so requests follow the schema while
    // gSOAP's strict validation isn't applied to the answers.
    EXPECT_TRUE(soap->omode & SOAP_XML_STRICT);
    EXPECT_FALSE(soap->imode & SOAP_XML_STRICT);
    // Entries 0 to 3 of a gSOAP namespace table are the two SOAP and the two XML Schema ones, so
    // the service's own namespace is at index 4. It must equal the configured one for requests and
    // answers to match.
    EXPECT_STREQ(soap->namespaces[4].ns, A::activationServiceConfig().targetNamespace().c_str());
    // setUrl keeps the address as given.
    manager.setUrl(manager.address());
    EXPECT_EQ(manager.address(), "http://activation.test:443/zvera/ws/activation");
    manager.setUrl("http://other.test:8080/a");
    EXPECT_EQ(manager.address(), "http://other.test:8080/a");
    EXPECT_STREQ(manager.proxy().soap_endpoint, "http://other.test:8080/a");

    // The constructor uses the same address rule as rewriteAddress: https without a path throws,
    // so no manager exists with an unusable address.
    EXPECT_THROW(KeyIdManager(trust_->ctx, "https://keys.test", {}), std::runtime_error);
    KeyIdManager plain(trust_->ctx, "http://keys.test/zvera/ws/keys", {});
    EXPECT_FALSE(plain.usesTls());
    EXPECT_EQ(plain.address(), "http://keys.test/zvera/ws/keys");
}

// Both clients end their calls to a service that never answers after the
// engine context's network time-out, plain and over TLS.
TEST_F(ServiceManagers, ASilentServiceEndsTheCallAfterTheConfiguredTimeOut) {
    orvalis::test::SilentListener silent;
    const std::string base = "://127.0.0.1:" + std::to_string(silent.port()) + "/zvera/ws/";
    // The time-out belongs to the context shared by the suite, so it is saved here and put back at
    // the end for the tests that follow.
    const std::int32_t saved = trust_->ctx->netManager.timeoutMs;
    // Set before the managers are made, since the checks right after their construction already
    // expect it in the gSOAP context.
    trust_->ctx->netManager.timeoutMs = 700;
    for (const char *scheme : {"http", "https"}) {
        KeyIdManager keys(trust_->ctx, (scheme + base + "keys").c_str(), {});
        ActivatorManager activation(trust_->ctx, (scheme + base + "activation").c_str(), {});
        EXPECT_EQ(keys.soapContext()->recv_timeout, soapTimeoutOf(700));
        EXPECT_EQ(activation.soapContext()->connect_timeout, soapTimeoutOf(700));
        const auto started = std::chrono::steady_clock::now();
        std::string pem, error;
        // An unanswered call gives 2, the general failure, under both schemes; result 1 isn't used
        // for a time-out even when TLS is on.
        EXPECT_EQ(keys.getCertificateById("K1", pem, &error), 2) << scheme;
        EXPECT_FALSE(error.empty()) << scheme;
        const std::string key = "K1";
        std::string internal;
        error.clear();
        EXPECT_EQ(activation.activate(internal, &key, nullptr, nullptr, &error), 2) << scheme;
        const auto elapsed = std::chrono::steady_clock::now() - started;
        // Two calls run one after the other and each waits about 700 ms, so roughly 1400 ms is
        // expected. The bound of 1200 leaves room for timers and still shows that both calls
        // waited; the upper bound catches a time-out that is ignored.
        EXPECT_GE(elapsed, std::chrono::milliseconds(1200)) << scheme;
        EXPECT_LT(elapsed, std::chrono::seconds(10)) << scheme;
    }
    trust_->ctx->netManager.timeoutMs = saved;
}

// One failed call's state, made by hand on the manager's own context.
struct FaultRow {
    const char *name;
    int error;
    // False leaves the context's fault pointer null, so that an error code without any fault can
    // be tested.
    bool fault;
    const char *faultString;
    const char *detail;
    // Stored as the transport's last error; an empty text means that the transport has nothing to
    // report.
    const char *transportError;
    int activationResult;
    // The text passed in starts as "keep:". An expected value that still begins with it means that
    // the client appended, one without it that the client replaced the text.
    const char *activationText;  // from "keep:"
    int keysResult;
    const char *keysText;
};

// Brings the manager's context into the state of one row. Each call first frees what the previous
// row allocated, so it can be repeated on the same manager.
void makeState(ServiceManager &manager, const FaultRow &row) {
    struct soap *soap = manager.soapContext();
    soap_destroy(soap);
    soap_end(soap);
    // The old fault was allocated in the context and has just been freed, so the pointer has to be
    // cleared before anything reads it.
    soap->fault = nullptr;
    soap->error = row.error;
    // Written for every row, also with an empty text, so that an earlier row's transport error
    // can't leak into this one.
    manager.transport()->lastError = row.transportError;
    if (!row.fault) return;
    // The -1 asks gSOAP for a single object instead of an array. The fault and the strings below
    // belong to the context and live until the next soap_destroy and soap_end.
    soap->fault = soap_new_SOAP_ENV__Fault(soap, -1);
    soap->fault->faultcode = soap_strdup(soap, "SOAP-ENV:Server");
    soap->fault->faultstring = row.faultString ? soap_strdup(soap, row.faultString) : nullptr;
    if (row.detail) {
        soap->fault->detail = soap_new_SOAP_ENV__Detail(soap, -1);
        soap->fault->detail->__any = soap_strdup(soap, row.detail);
    }
}

// Result 1 is kept for TLS failures and 2 stands for the others. The activation client prefers the
// fault string, the key client the first error code in the detail. Where neither is found, a
// numbered text is appended, with the transport's last error on a second line if there is one.
// With no error at all the activation client returns 0 and the key client still returns 2.
TEST_F(ServiceManagers, FaultsBecomeResultsAndTexts) {
    // Two errors in one detail: the rows expect ACCOUNT_LOCKED alone, so the first code is taken
    // and SECOND is ignored.
    const char *errors = "<ns1:WSSignException><problem><errors><code>ACCOUNT_LOCKED</code><message>m</message>"
                         "</errors><errors><code>SECOND</code><message>n</message></errors></problem>"
                         "</ns1:WSSignException>";
    const FaultRow rows[] = {
        {"nothing failed", 0, false, nullptr, nullptr, "", 0, "keep:", 2, "keep:[Z_VERA_KEYS SERVER RETURN CODE:0]"},
        {"fault string and errors", 2, true, "Odmowa", errors, "", 2, "Odmowa", 2, "keep:ACCOUNT_LOCKED"},
        {"errors, no fault string", 2, true, nullptr, errors, "", 2, "keep:ACCOUNT_LOCKED", 2, "keep:ACCOUNT_LOCKED"},
        {"detail without errors", 2, true, nullptr, "<x/>", "", 2, "keep:[Z_VERA_ACTIVATION SERVER RETURN CODE:2]", 2,
         "keep:[Z_VERA_KEYS SERVER RETURN CODE:2]"},
        {"TLS failure", SOAP_SSL_ERROR, true, nullptr, nullptr, "", 1, nullptr, 1, nullptr},
        {"fault without detail", 2, true, "Serwer", nullptr, "", 2, "Serwer", 2, "Serwer"},
        {"refused connection", SOAP_TCP_ERROR, false, nullptr, nullptr, "connect failed", 2,
         "keep:[Z_VERA_ACTIVATION SERVER RETURN CODE:28]\nLast soapCryptCtx error : connect failed", 2,
         "keep:[Z_VERA_KEYS SERVER RETURN CODE:28]\nLast soapCryptCtx error : connect failed"},
    };
    ActivatorManager activation(trust_->ctx, "https://a.test/zvera/ws/activation", {});
    KeyIdManager keys(trust_->ctx, "https://k.test/zvera/ws/keys", {});
    for (const FaultRow &row : rows) {
        SCOPED_TRACE(row.name);
        std::string text = "keep:";
        // The state is built anew before each processFault call, so no check depends on what the
        // call before it left in the context.
        makeState(activation, row);
        EXPECT_EQ(activation.processFault(activation.soapContext(), &text), row.activationResult);
        // gSOAP's own text where the row names none.
        if (row.activationText) {
            EXPECT_EQ(text, row.activationText);
        } else {
            EXPECT_FALSE(text.empty() || text == "keep:") << text;
        }
        text = "keep:";
        makeState(keys, row);
        EXPECT_EQ(keys.processFault(keys.soapContext(), &text), row.keysResult);
        if (row.keysText) {
            EXPECT_EQ(text, row.keysText);
        } else {
            EXPECT_FALSE(text.empty() || text == "keep:") << text;
        }
        // Without a text to fill.
        makeState(activation, row);
        // A null text is allowed and must not change the result.
        EXPECT_EQ(activation.processFault(activation.soapContext(), nullptr), row.activationResult);
        makeState(keys, row);
        EXPECT_EQ(keys.processFault(keys.soapContext(), nullptr), row.keysResult);
    }
    // A TLS failure on a context that is not this manager's transport's.
    FaultRow tls = rows[4];
    // rows[4] is the "TLS failure" row, so a row added above it shifts this index.
    makeState(activation, tls);
    activation.soapContext()->user = nullptr;
    // The same error gave 1 while the context pointed to the transport. Without that link it
    // counts as a general failure, 2.
    EXPECT_EQ(activation.processFault(activation.soapContext(), nullptr), 2);
    // Put back before the manager is destroyed, as its gSOAP callbacks work with this pointer.
    activation.soapContext()->user = activation.transport();
}

// Both services on one stub over TLS, its certificate for localhost.
class ZVeraServices : public ServiceManagers {
public:
    static void SetUpTestSuite() {
        // The static function here hides the one of the base class, so the base has to be called
        // by name, and first, as the tests need its trust context.
        ServiceManagers::SetUpTestSuite();
        dir_ = new orvalis::test::TempDir();
        std::ofstream(dir_->file("stub.py")) << zveratest::zveraStubScript();
        const tls_test::TestPki &pki = tls_test::TestPki::get();
        // Signed by the trusted CA but issued for other.example, so the host name is the one thing
        // a client can refuse about it.
        other_ = orvalis::test::opensslIssueEc(dir_->path(), "other",
                                               "subjectAltName=DNS:other.example\nextendedKeyUsage=serverAuth", 7,
                                               &pki.ca);
        try {
            stub_ = start(pki.rsaServer, port_);
            otherStub_ = start(other_, otherPort_);
        } catch (const std::exception &e) {
            // A stub that can't start is remembered instead of thrown: SetUp then skips each test
            // with this reason, for example on a machine without python3-spyne.
            skip_ = std::string("the python3-spyne stub did not start: ") + e.what();
        }
    }
    static void TearDownTestSuite() {
        // The stubs are stopped before their directory is deleted, because their script, the
        // second certificate and the recorded requests are in it.
        stub_.reset();
        otherStub_.reset();
        delete dir_;
        dir_ = nullptr;
        ServiceManagers::TearDownTestSuite();
    }
    // Starts one stub on a free port and reports that port through the reference. The arguments
    // are positional: port, namespace, directory for the records, the server's certificate and
    // key, and last the certificate that the key service hands out, the same one for both stubs.
    static std::unique_ptr<PeerProcess> start(const orvalis::test::OpensslCert &server, int &port) {
        return PeerProcess::onFreePort(
            [&server](int p) {
                return std::vector<std::string>{"/usr/bin/python3",
                                                dir_->file("stub.py").string(),
                                                std::to_string(p),
                                                A::activationServiceConfig().targetNamespace(),
                                                dir_->path().string(),
                                                server.certPem.string(),
                                                server.keyPem.string(),
                                                tls_test::TestPki::get().rsaServer.certPem.string()};
            },
            port);
    }
    void SetUp() override {
        if (!skip_.empty()) GTEST_SKIP() << skip_;
    }

    // The default argument is evaluated at every call, so it gives the port chosen in
    // SetUpTestSuite and not the initial 0.
    static std::string activationUrl(int port = port_) {
        return "https://localhost:" + std::to_string(port) + "/zvera/ws/activation";
    }
    static std::string keysUrl(int port = port_) { return "https://localhost:" + std::to_string(port) + "/zvera/ws/keys"; }
    // Reads what the stub recorded about a request, by operation name with .xml for the body and
    // .path for the address. A later request of the same operation replaces the record, so read it
    // right after the call. A file that isn't there gives an empty string.
    static std::string read(const std::string &name) {
        std::ifstream in(dir_->file(name));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string stubErrors() const { return stub_ ? stub_->err() : std::string(); }

    static orvalis::test::TempDir *dir_;
    static orvalis::test::OpensslCert other_;
    static std::unique_ptr<PeerProcess> stub_;
    static std::unique_ptr<PeerProcess> otherStub_;
    static int port_;
    static int otherPort_;
    static std::string skip_;
};
orvalis::test::TempDir *ZVeraServices::dir_ = nullptr;
orvalis::test::OpensslCert ZVeraServices::other_;
std::unique_ptr<PeerProcess> ZVeraServices::stub_;
std::unique_ptr<PeerProcess> ZVeraServices::otherStub_;
int ZVeraServices::port_ = 0;
int ZVeraServices::otherPort_ = 0;
std::string ZVeraServices::skip_;

TEST_F(ZVeraServices, ActivationWaitsUntilTheDeviceIdIsGenerated) {
    ActivatorManager manager(trust_->ctx, activationUrl().c_str(), {});
    // The name has a letter outside ASCII and the description has XML's special characters, to
    // check both the encoding and the escaping in the request.
    const std::string key = "K1", name = "Mój komputer", description = "opis <&>";
    std::string internal, error;
    ASSERT_EQ(manager.activate(internal, &key, &name, &description, &error), 0) << error << stubErrors();
    EXPECT_EQ(internal, "INT-K1");
    const std::string sent = read("createNewDeviceId.xml");
    // The whole request is compared as one piece, which also fixes the order of the elements:
    // description, deviceName, keyId.
    for (const char *part : {"<ns1:createNewDeviceId><request><description>opis &lt;&amp;&gt;</description>"
                             "<deviceName>Mój komputer</deviceName><keyId>K1</keyId></request></ns1:createNewDeviceId>"})
        EXPECT_NE(sent.find(part), std::string::npos) << sent;
    EXPECT_EQ(read("createNewDeviceId.path"), "/zvera/ws/activation");

    // The stub moves on with each query for INT-K1: two answers say waiting and the third brings
    // the id. An extra query before the loop would shift this sequence.
    const int expected[] = {ActivatorManager::AwaitingAcceptance, ActivatorManager::AwaitingAcceptance,
                            ActivatorManager::Generated};
    std::string devId;
    for (int want : expected) {
        int state = -1;
        ASSERT_EQ(manager.getDeviceIdByInternalId(state, devId, internal, &error), 0) << error;
        EXPECT_EQ(state, want);
        if (want != ActivatorManager::Generated) {
            // While the acceptance is pending the query succeeds with 0, so a caller has to look
            // at the state and not at the result to know whether the id is there.
            EXPECT_EQ(devId, "");
        }
    }
    EXPECT_EQ(devId, "DEV-K1");
    EXPECT_NE(read("getDeviceIdByInternalId.xml").find("<deviceInternalId>INT-K1</deviceInternalId>"), std::string::npos);

    // Null arguments leave their elements out.
    ASSERT_EQ(manager.activate(internal, &key, nullptr, nullptr, &error), 0);
    EXPECT_EQ(read("createNewDeviceId.xml").find("deviceName"), std::string::npos);
}

// Rejected and timed-out activations are valid answers: result 0 with the state filled in. An
// answer that lacks its device id or its whole record gives 2. In all four rows devId stays as it
// was, and the failed ones leave the state at -1.
TEST_F(ZVeraServices, EndStatesAndAnswersWithoutTheirResult) {
    ActivatorManager manager(trust_->ctx, activationUrl().c_str(), {});
    const struct {
        const char *internal;
        int result;
        int state;  // -1: left as it was
    } rows[] = {
        {"INT-REJECT", 0, ActivatorManager::TransactionRejected},
        {"INT-TIMEOUT", 0, ActivatorManager::TransactionTimedOut},
        {"INT-NODEVID", 2, -1},
        {"INT-NODTO", 2, -1},
    };
    // An empty name gives the help line hint. Comparing with it proves that the error text of an
    // incomplete answer isn't taken for one of the service's error names.
    const std::string hint = serviceErrorText("");
    for (const auto &row : rows) {
        SCOPED_TRACE(row.internal);
        int state = -1;
        std::string devId = "before", error;
        EXPECT_EQ(manager.getDeviceIdByInternalId(state, devId, row.internal, &error), row.result) << error;
        EXPECT_EQ(state, row.state);
        EXPECT_EQ(devId, "before");
        if (row.result) {
            EXPECT_EQ(serviceErrorText(error), hint) << error;
        }
    }
    const std::string noResult = "NORESULT";
    std::string internal = "before", error;
    EXPECT_EQ(manager.activate(internal, &noResult, nullptr, nullptr, &error), 2);
    // A failed activation leaves the caller's id alone, so an earlier value isn't lost.
    EXPECT_EQ(internal, "before");
    EXPECT_EQ(serviceErrorText(error), hint) << error;

    KeyIdManager keys(trust_->ctx, keysUrl().c_str(), {});
    std::string pem = "before";
    error.clear();
    EXPECT_EQ(keys.getCertificateById(noResult, pem, &error), 2);
    EXPECT_EQ(pem, "before");
    EXPECT_EQ(serviceErrorText(error), hint) << error;
}

TEST_F(ZVeraServices, FaultsCarryTheServiceErrors) {
    // The binding alone: the fault's code and its detail as literal XML.
    ActivatorManager manager(trust_->ctx, activationUrl().c_str(), {});
    // The stub turns such a key into a fault whose first error code is the part after "FAULT-".
    std::string key = "FAULT-ACCOUNT_LOCKED";
    A::ns1__createNewDeviceIdRequest request;
    request.soap_default(manager.soapContext());
    // The request only points to the local string and the local objects, which therefore have to
    // outlive the call.
    request.keyId = &key;
    A::ns1__createNewDeviceId call;
    call.soap_default(manager.soapContext());
    call.request = &request;
    A::ns1__createNewDeviceIdResponse response;
    // gSOAP reports every fault it reads as SOAP_FAULT.
    EXPECT_EQ(manager.proxy().createNewDeviceId(&call, response), SOAP_FAULT);
    EXPECT_STREQ(manager.proxy().soap_fault_subcode(), "SOAP-ENV:Server");
    EXPECT_STREQ(manager.proxy().soap_fault_string(), "Odmowa usługi");
    // Copied into a string because the fault's own text is released with the context's data by
    // destroy() below.
    const std::string detail = manager.proxy().soap_fault_detail() ? manager.proxy().soap_fault_detail() : "";
    EXPECT_NE(detail.find("WSSignException"), std::string::npos) << detail;
    EXPECT_NE(detail.find("<errors><code>ACCOUNT_LOCKED</code><message>pierwszy błąd</message></errors>"),
              std::string::npos);
    EXPECT_NE(detail.find("<violations><field>keyId</field>"), std::string::npos);
    // The detail isn't decoded into a typed object; it stays literal XML, and that is where the
    // clients look for the error codes.
    EXPECT_EQ(manager.soapContext()->fault->detail->fault, nullptr);
    manager.proxy().destroy();

    // The activation client's text is the fault string, the key client's the
    // first error's code, which names the user's message.
    std::string internal, error;
    EXPECT_EQ(manager.activate(internal, &key, nullptr, nullptr, &error), 2);
    EXPECT_EQ(error, "Odmowa usługi");
    int state = -1;
    std::string devId;
    error.clear();
    EXPECT_EQ(manager.getDeviceIdByInternalId(state, devId, "INT-FAULT-DEVICE_NOT_FOUND", &error), 2);
    EXPECT_EQ(error, "Odmowa usługi");
    EXPECT_EQ(state, -1);

    KeyIdManager keys(trust_->ctx, keysUrl().c_str(), {});
    std::string pem;
    error.clear();
    EXPECT_EQ(keys.getCertificateById(key, pem, &error), 2);
    EXPECT_EQ(error, "ACCOUNT_LOCKED");
    // The full path of an error: the stub's code becomes the client's text, and that text is the
    // name for which serviceErrorText finds the user's message.
    EXPECT_EQ(serviceErrorText(error), "Konto jest obecnie zablokowane, proszę spróbować później!");
    EXPECT_EQ(pem, "");
}

TEST_F(ZVeraServices, KeyServiceGivesTheCertificateRecord) {
    KeyIdManager keys(trust_->ctx, keysUrl().c_str(), {});
    std::string pem, error;
    ASSERT_EQ(keys.getCertificateById("K7", pem, &error), 0) << error << stubErrors();
    // The stub got this certificate as its last argument, so the PEM text must come back without
    // any change.
    EXPECT_EQ(pem, tls_test::TestPki::get().rsaServer.pem);
    EXPECT_NE(read("getCertificateByKeyId.xml").find("<ns1:getCertificateByKeyId><keyId>K7</keyId>"), std::string::npos);
    EXPECT_EQ(read("getCertificateByKeyId.path"), "/zvera/ws/keys");

    // The whole record as the binding reads it; an empty key still sends its element.
    K::ns1__getCertificateByKeyId call;
    // soap_default leaves the key id an empty string, and the call is sent with it on purpose.
    call.soap_default(keys.soapContext());
    K::ns1__getCertificateByKeyIdResponse response;
    ASSERT_EQ(keys.proxy().getCertificateByKeyId(&call, response), SOAP_OK);
    const std::string empty = read("getCertificateByKeyId.xml");
    EXPECT_TRUE(empty.find("<keyId></keyId>") != std::string::npos || empty.find("<keyId/>") != std::string::npos)
        << empty;
    // The assertion guards the reference taken on the next line, as the record is an optional
    // element and may be null.
    ASSERT_NE(response.certificateDto, nullptr);
    const K::ns1__certificateDto &record = *response.certificateDto;
    EXPECT_EQ(record.id, "C-");
    EXPECT_EQ(record.installed, 1);
    EXPECT_EQ(record.notBefore, "2026-01-01");
    EXPECT_EQ(record.notAfter, "2028-01-01");
    EXPECT_EQ(record.serialNumberHex, "0A1B");
    ASSERT_NE(record.subjectCN, nullptr);
    EXPECT_EQ(*record.subjectCN, "Jan Kowalski");
    // Optional elements are pointers: null means that the element was missing from the answer,
    // which differs from an empty text.
    EXPECT_EQ(record.subjectOrganization, nullptr);
    ASSERT_NE(record.signServiceInstalled, nullptr);
    EXPECT_TRUE(*record.signServiceInstalled);
    // Frees the record together with the rest of the answer, so the reference to it must not be
    // used after this.
    keys.proxy().destroy();
}

TEST_F(ZVeraServices, AnswersOverTheBodyLimitAreTransportFailures) {
    ActivatorManager manager(trust_->ctx, activationUrl().c_str(), {});
    ASSERT_EQ(manager.soapContext()->recv_maxlength, QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody);
    // The same rule under a limit the stub's long internal id exceeds.
    manager.soapContext()->recv_maxlength = 100000;
    const std::string key = "BIG";
    std::string internal = "before", error;
    EXPECT_EQ(manager.activate(internal, &key, nullptr, nullptr, &error), 2);
    EXPECT_EQ(internal, "before");
    // Which gSOAP error the limit causes is left open; the call just has to end with one.
    EXPECT_NE(manager.soapContext()->error, SOAP_OK);
    EXPECT_EQ(serviceErrorText(error), serviceErrorText("")) << error;
    // The id alone has 200000 characters: too much for the limit of 100000, while 300000 also
    // leaves room for the envelope. The same manager is used again, so the failed call must leave
    // its context usable.
    manager.soapContext()->recv_maxlength = 300000;
    EXPECT_EQ(manager.activate(internal, &key, nullptr, nullptr, &error), 0) << error;
    EXPECT_EQ(internal.size(), 200000u);
}

TEST_F(ZVeraServices, UpperCaseSchemeGoesOverTls) {
    std::string url = keysUrl();
    // Replaces the five characters of "https" and nothing else, so host, port and path stay the
    // same.
    url.replace(0, 5, "HTTPS");
    KeyIdManager keys(trust_->ctx, url.c_str(), {});
    EXPECT_TRUE(keys.usesTls());
    std::string pem, error;
    EXPECT_EQ(keys.getCertificateById("K8", pem, &error), 0) << error;
    EXPECT_FALSE(pem.empty());
}

TEST_F(ZVeraServices, ServerCertificateForAnotherHostIsRefused) {
    KeyIdManager keys(trust_->ctx, keysUrl(otherPort_).c_str(), {});
    std::string pem, error;
    EXPECT_NE(keys.getCertificateById("K9", pem, &error), 0);
    EXPECT_EQ(pem, "");
    EXPECT_FALSE(error.empty());
    // The same trust and stub answer under the localhost certificate.
    KeyIdManager good(trust_->ctx, keysUrl().c_str(), {});
    // Also shows that the shared trust context still works after the refusal above, and that a
    // text left in error doesn't disturb a successful call.
    EXPECT_EQ(good.getCertificateById("K9", pem, &error), 0) << error;
}

// gSOAP records a refused connection as a fault without detail: its text.
TEST_F(ZVeraServices, RefusedConnectionIsAnOtherFailure) {
    int closed = 0;
    {
        // A port that was free a moment ago.
        auto peer = PeerProcess::onFreePort(
            [](int p) { return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", std::to_string(p),
                                                        "--bind", "127.0.0.1"}; },
            closed);
    }
    ActivatorManager manager(trust_->ctx, activationUrl(closed).c_str(), {});
    const std::string key = "K1";
    std::string internal, error;
    // The address is https, but the connection fails before TLS starts, so the result is 2 and not
    // the 1 of a TLS failure.
    EXPECT_EQ(manager.activate(internal, &key, nullptr, nullptr, &error), 2);
    EXPECT_EQ(manager.soapContext()->error, SOAP_TCP_ERROR);
    EXPECT_EQ(error, "Connection refused");
}

TEST_F(ZVeraServices, ThroughTheHttpProxy) {
    std::unique_ptr<netmgrtest::TinyProxy> proxy;
    try {
        proxy = std::make_unique<netmgrtest::TinyProxy>();
    } catch (const std::exception &e) {
        // Without a working tinyproxy there is nothing to test, so the test is skipped and not
        // failed.
        GTEST_SKIP() << "tinyproxy did not start: " << e.what();
    }
    // An empty user and password are fine, since the host and port alone decide whether the proxy
    // is used.
    ActivatorManager manager(trust_->ctx, activationUrl().c_str(), {"127.0.0.1", proxy->port(), "", ""});
    const std::string key = "KPROXY";
    std::string internal, error;
    ASSERT_EQ(manager.activate(internal, &key, nullptr, nullptr, &error), 0) << error;
    EXPECT_EQ(internal, "INT-KPROXY");
    // The activation would also succeed on a direct connection, so the proxy's own log has to name
    // the stub's host and port.
    EXPECT_NE(proxy->connections().find("localhost:" + std::to_string(port_)), std::string::npos)
        << proxy->connections();
}

TEST_F(ZVeraServices, StateQueryThatThrowsReturns12) {
    ActivatorManager manager(trust_->ctx, activationUrl().c_str(), {});
    // A lambda without captures converts to the plain function pointer that gSOAP calls for
    // sending, so the exception starts in the middle of the call.
    manager.soapContext()->fsend = [](struct soap *, const char *, std::size_t) -> int {
        throw std::runtime_error("przerwane wysyłanie");
    };
    int state = 7;
    std::string devId, error;
    // An exception must not leave the client: it becomes result 12 with the exception's text,
    // while the state keeps its 7.
    EXPECT_EQ(manager.getDeviceIdByInternalId(state, devId, "INT-K1", &error), 12);
    EXPECT_EQ(error, "przerwane wysyłanie");
    EXPECT_EQ(state, 7);
    // The real callback is put back before the manager goes out of scope, so nothing done on its
    // context afterwards can throw from here.
    manager.soapContext()->fsend = &SoapCryptCtx::cryptSend;
}

}  // namespace
