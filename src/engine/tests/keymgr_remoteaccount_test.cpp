// Remote signature and seal accounts: the account's own engine context, the
// proxy given to it and to the clients, the proxy refresh before a seal, the
// connector's time-out, cloning and release.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "libx509/certificate.h"
#include "src/base/api/orvapi.h"
#include "src/base/orvresultcodes.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

using namespace orvalis::test;
using netmgrtest::LogCapture;
using netmgrtest::levelOf;

namespace {

constexpr const char *kService = "https://remote.example/sign";
// What the seal connector sends to: plain HTTP under its own TLS.
constexpr const char *kServiceEndpoint = "http://remote.example:443/sign";

struct ProxyRow {
    std::string host;
    int port;
    std::string user, password;
};

// A profile of `kind` with its account attributes and the proxy settings.
std::unique_ptr<OrvProfile> accountProfile(int kind, const ProxyRow &proxy, bool useSystem = false,
                                           const std::string &bypass = "") {
    auto profile = createProfile(kind);
    const bool zVera = kind == ORVPROFILE_ZVERA;
    profile->setAttr(zVera ? ORVPROFILE_ATTR_ZVERA_URL : ORVPROFILE_ATTR_JPELT_URL, std::string(kService));
    profile->setAttr(zVera ? ORVPROFILE_ATTR_ZVERA_ID : ORVPROFILE_ATTR_JPELT_ID, std::string("session-42"));
    profile->proxyAddress = proxy.host;
    profile->proxyPort = proxy.port;
    profile->proxyLogin = proxy.user;
    profile->proxyPassword = proxy.password;
    profile->useSystemProxySettings = useSystem;
    profile->proxyAutoConfig = false;
    profile->proxyBypass = bypass;
    return profile;
}

ProxyRow proxyOf(const RemoteProxy &proxy) { return {proxy.host, proxy.port, proxy.user, proxy.password}; }

ProxyRow proxyOf(const OrvProfile &profile) {
    return {profile.proxyAddress, profile.proxyPort, profile.proxyLogin, profile.proxyPassword};
}

bool operator==(const ProxyRow &a, const ProxyRow &b) {
    return a.host == b.host && a.port == b.port && a.user == b.user && a.password == b.password;
}

std::ostream &operator<<(std::ostream &out, const ProxyRow &row) {
    return out << row.host << ":" << row.port << " " << row.user << "/" << row.password;
}

// Counts the proxies the key manager hands to the seal connector; its
// signatures fail as an unreachable service's.
class RecordingConnector : public JPeltServiceConnector {
public:
    int sign(std::string &, const std::string &, const std::string &, const std::uint8_t *, int) override {
        return kTransportFailure;
    }
    void setProxy(const std::string &host, std::int32_t port, const std::string &user,
                  const std::string &password) override {
        ++proxyCalls;
        JPeltServiceConnector::setProxy(host, port, user, password);
    }
    int proxyCalls = 0;
};

class RemoteAccounts : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
    }
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }
    // A bound context over `profile`, its device not set up.
    std::unique_ptr<ORVctx> bound(std::unique_ptr<OrvProfile> profile) {
        auto ctx = std::make_unique<ORVctx>();
        ctx->cfgManager.setContext(ctx.get());
        EXPECT_EQ(ctx->cfgManager.setProfile(std::move(profile)), 0);
        EXPECT_EQ(ctx->keyManager.bind(ctx.get()), EKM_OK);
        return ctx;
    }
    // The in-memory profile of the account's own context.
    static const OrvProfile &accountContextProfile(KeyManager &keys) {
        return *keys.remoteAccount->remoteCtx->cfgManager.currentProfile();
    }

    TempDir runtime;
    TempDir registry;
};

// Side by side: the module build asks for no system proxy, logs no proxy
// line and gives the proxy to the account context only.
TEST_F(RemoteAccounts, AccountContextAndClientsTakeTheProxy) {
    ORV_IN_EACH_BUILD();
    using buildchild::pick;
    const ProxyRow none{"", 0, "", ""};
    const ProxyRow own{"proxy.example", 3128, "jan", "tajne"};
    const ProxyRow system{"sys-proxy.example", 8080, "", ""};
    const struct {
        const char *name;
        int kind;
        ProxyRow profile;
        bool useSystem;
        std::string bypass;
        // What the account context gets in each build, and the client in
        // the application build (the module build's client gets none).
        ProxyRow context, moduleContext, client;
    } rows[] = {
        {"own proxy with credentials, remote signature", ORVPROFILE_ZVERA, own, false, "", own, own, own},
        {"own proxy with credentials, seal", ORVPROFILE_JPELT, own, false, "", own, own, own},
        {"port 0: no proxy anywhere", ORVPROFILE_JPELT, {"proxy.example", 0, "jan", "tajne"}, false, "", none, none,
         none},
        {"port 0: no proxy anywhere, remote signature", ORVPROFILE_ZVERA, {"proxy.example", 0, "", ""}, false, "",
         none, none, none},
        // The system proxy for the service address; the module build takes
        // the profile's fields as they are.
        {"system proxy", ORVPROFILE_JPELT, system, true, "*.local", system, system, system},
        {"system bypass for the service", ORVPROFILE_JPELT, system, true, "*remote.example*", none, system, none},
        {"port without an address: the context only", ORVPROFILE_ZVERA, {"", 8080, "", ""}, false, "",
         {"", 8080, "", ""}, {"", 8080, "", ""}, none},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(buildchild::buildName()) + ": " + row.name);
        auto ctx = bound(accountProfile(row.kind, row.profile, row.useSystem, row.bypass));
        KeyManager &keys = ctx->keyManager;
        LogCapture log;
        ASSERT_EQ(keys.initDevice(), EKM_OK);
        const std::string lines = log.text();
        EXPECT_EQ(lines.find("Proxy addr: ") != std::string::npos, !isModuleBuild()) << lines;
        const ProxyRow client = pick(row.client, none);
        ASSERT_NE(keys.remoteAccount, nullptr);
        ASSERT_NE(keys.remoteAccount->remoteCtx, nullptr);
        EXPECT_EQ(keys.remoteAccount->remoteCtx->authenticated, 1);
        const OrvProfile &inner = accountContextProfile(keys);
        EXPECT_EQ(inner.kind, ORVPROFILE_MEMORY);
        EXPECT_EQ(proxyOf(inner), pick(row.context, row.moduleContext));
        if (row.kind == ORVPROFILE_ZVERA) {
            EXPECT_EQ(keys.zVeraSession, "session-42");
            EXPECT_EQ(keys.zVeraClient->settings().url, kService);
            EXPECT_EQ(proxyOf(keys.zVeraClient->settings().proxy), client);
        } else {
            EXPECT_EQ(keys.jPeltSession, "session-42");
            EXPECT_EQ(keys.jPeltConnector->accountContext(), keys.remoteAccount->remoteCtx);
            EXPECT_EQ(keys.jPeltConnector->address(), kServiceEndpoint);
            EXPECT_EQ(proxyOf(keys.jPeltConnector->proxy()), client);
            // A second set-up initialises the same connector again.
            const JPeltServiceConnector *connector = keys.jPeltConnector.get();
            ASSERT_EQ(keys.initDevice(), EKM_OK);
            EXPECT_EQ(keys.jPeltConnector.get(), connector);
            EXPECT_EQ(keys.jPeltConnector->accountContext(), keys.remoteAccount->remoteCtx);
        }
        EXPECT_EQ(keys.releaseDevice(), EKM_OK);
        EXPECT_EQ(keys.remoteAccount, nullptr);
    }
}

TEST_F(RemoteAccounts, MissingAccountAttributesGive31) {
    for (int kind : {ORVPROFILE_ZVERA, ORVPROFILE_JPELT}) {
        for (int missing : {0, 1}) {
            auto profile = createProfile(kind);
            const bool zVera = kind == ORVPROFILE_ZVERA;
            if (missing != 0)
                profile->setAttr(zVera ? ORVPROFILE_ATTR_ZVERA_ID : ORVPROFILE_ATTR_JPELT_ID, std::string("s"));
            else
                profile->setAttr(zVera ? ORVPROFILE_ATTR_ZVERA_URL : ORVPROFILE_ATTR_JPELT_URL,
                                 std::string(kService));
            auto ctx = bound(std::move(profile));
            EXPECT_EQ(ctx->keyManager.initDevice(), 31) << kind << " " << missing;
            EXPECT_EQ(ctx->keyManager.remoteAccount, nullptr);
        }
    }
}

TEST_F(RemoteAccounts, SealAddressTheConnectorRefusesEndsTheSetUp) {
    // "https://" with a host but no path.
    auto refused = [] {
        auto profile = accountProfile(ORVPROFILE_JPELT, {"", 0, "", ""});
        profile->setAttr(ORVPROFILE_ATTR_JPELT_URL, std::string("https://remote.example"));
        return profile;
    };
    auto ctx = bound(refused());
    EXPECT_THROW(ctx->keyManager.initDevice(), std::runtime_error);
    EXPECT_EQ(ctx->keyManager.remoteAccount, nullptr);
    ORVctx *seal = nullptr;
    EXPECT_EQ(orvInitEx(&seal, refused().release()), EORV_UNKNOWN_EXCEPTION);
    if (seal) orvDeinit(seal);
}

TEST_F(RemoteAccounts, SealTakesTheCurrentProxyBeforeEachSignature) {
    auto ctx = bound(accountProfile(ORVPROFILE_JPELT, {"", 0, "", ""}));
    KeyManager &keys = ctx->keyManager;
    auto *connector = new RecordingConnector;
    keys.jPeltConnector.reset(connector);
    ASSERT_EQ(keys.initDevice(), EKM_OK);
    // The account's certificate, as profile initialisation reads it.
    const OpensslCert cert =
        opensslSelfSigned(runtime.path(), "seal",
                          opensslGenKey(runtime.path(), "seal", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}), {});
    keys.sgnCert = std::make_shared<SignedCertificate>();
    ASSERT_GT(keys.sgnCert->readFrom(cert.der.data(), static_cast<int>(cert.der.size()), 0), 0);
    OrvProfile &profile = *ctx->cfgManager.currentProfile();
    const std::uint8_t digest[32] = {};
    std::uint8_t out[64];
    std::int32_t outLength = sizeof out;
    MsgProcessCtx mctx;
    // No proxy, or one without an address: nothing given.
    for (const ProxyRow &proxy : {ProxyRow{"", 0, "", ""}, ProxyRow{"", 3128, "u", "p"}}) {
        profile.proxyAddress = proxy.host;
        profile.proxyPort = proxy.port;
        EXPECT_EQ(keys.createMsgSignature(&mctx, digest, 32, out, &outLength, 3, nullptr), 82);
    }
    EXPECT_EQ(connector->proxyCalls, 0);
    // The system-settings flag is not consulted here.
    profile.useSystemProxySettings = true;
    profile.proxyBypass = "*remote.example*";
    profile.proxyAddress = "later.example";
    profile.proxyPort = 8081;
    profile.proxyLogin = "anna";
    profile.proxyPassword = "haslo";
    EXPECT_EQ(keys.createMsgSignature(&mctx, digest, 32, out, &outLength, 3, nullptr), 82);
    EXPECT_EQ(connector->proxyCalls, 1);
    EXPECT_EQ(proxyOf(connector->proxy()), (ProxyRow{"later.example", 8081, "anna", "haslo"}));
}

TEST_F(RemoteAccounts, ThroughTheApi) {
    // orvInitEx: 4 for device type 7, 5 for device type 8; option 17 reaches
    // the seal connector; a clone has an account context of its own.
    ORVctx *zVera = nullptr;
    ASSERT_EQ(orvInitEx(&zVera, accountProfile(ORVPROFILE_ZVERA, {"", 0, "", ""}).release()), 4);
    ASSERT_NE(zVera->keyManager.remoteAccount, nullptr);
    std::uint8_t flag = 1;
    EXPECT_EQ(orvSignTokenIsZVera(zVera, &flag), 0);
    EXPECT_EQ(flag, 0);
    EXPECT_EQ(orvDeinit(zVera), 0);

    ORVctx *seal = nullptr;
    ASSERT_EQ(orvInitEx(&seal, accountProfile(ORVPROFILE_JPELT, {"proxy.example", 3128, "jan", "tajne"}).release()),
              5);
    EXPECT_EQ(orvSetOption(seal, 17, 7000), 0);
    EXPECT_EQ(seal->keyManager.jPeltConnector->connectTimeout(), 7000);
    ORVctx *clone = nullptr;
    ASSERT_EQ(orvCloneCtx(seal, &clone), 0);
    KeyManager &copy = clone->keyManager;
    ASSERT_NE(copy.remoteAccount, nullptr);
    EXPECT_NE(copy.remoteAccount->remoteCtx, seal->keyManager.remoteAccount->remoteCtx);
    EXPECT_EQ(copy.jPeltConnector->accountContext(), copy.remoteAccount->remoteCtx);
    EXPECT_EQ(copy.jPeltConnector->address(), kServiceEndpoint);
    EXPECT_EQ(proxyOf(copy.jPeltConnector->proxy()), (ProxyRow{"proxy.example", 3128, "jan", "tajne"}));
    EXPECT_EQ(copy.jPeltSession, "session-42");
    EXPECT_EQ(orvDeinit(seal), 0);
    // The clone's account outlives its source.
    EXPECT_EQ(accountContextProfile(copy).kind, ORVPROFILE_MEMORY);
    EXPECT_EQ(orvDeinit(clone), 0);
}

}  // namespace
