#include "proxy/userproxy.h"

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "registry/registry.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace {

using namespace orvalis::platform;
using orvalis::test::PeerProcess;
using orvalis::test::TempDir;

const char *const kVariables[] = {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY", "NO_PROXY"};

class UserProxyTest : public testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", root.path().c_str(), 1);
        for (const char *name : kVariables) ::unsetenv(name);
    }
    void TearDown() override {
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
        for (const char *name : kVariables) ::unsetenv(name);
    }
    static void setValue(const char *name, const RegistryValue &value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, kInternetSettingsKey, key), 0);
        ASSERT_EQ(key.setValue(name, value), 0);
    }

    TempDir runtime;
    TempDir root;
};

TEST_F(UserProxyTest, NothingConfiguredIsDirect) {
    UserProxyConfig config;
    config.proxy = "stale";
    EXPECT_EQ(getUserProxyConfig(config), 0);
    EXPECT_FALSE(config.autoDetect);
    EXPECT_EQ(config.autoConfigUrl, "");
    EXPECT_EQ(config.proxy, "");
    EXPECT_EQ(config.proxyBypass, "");
}

TEST_F(UserProxyTest, RegistryValuesWinOverTheEnvironment) {
    ::setenv("https_proxy", "http://env.example:1/", 1);
    setValue("ProxyServer", registryString("reg.example:8080"));
    setValue("ProxyOverride", registryString("*.local;<local>"));
    setValue("AutoConfigURL", registryString("http://wpad.example/proxy.pac"));
    setValue("AutoDetect", registryDword(1));
    UserProxyConfig config;
    ASSERT_EQ(getUserProxyConfig(config), 0);
    // The server text counts only while the proxy is switched on.
    EXPECT_EQ(config.proxy, "");
    EXPECT_TRUE(config.autoDetect);
    EXPECT_EQ(config.autoConfigUrl, "http://wpad.example/proxy.pac");
    EXPECT_EQ(config.proxyBypass, "*.local;<local>");

    setValue("ProxyEnable", registryDword(1));
    ASSERT_EQ(getUserProxyConfig(config), 0);
    EXPECT_EQ(config.proxy, "reg.example:8080");
}

TEST_F(UserProxyTest, EnvironmentForms) {
    struct Case {
        const char *https;
        const char *http;
        const char *noProxy;
        bool autoDetect;
        const char *script;
        const char *proxy;
        const char *bypass;
    };
    const Case cases[] = {
        {"http://user:secret@sec.example:3128/", "http://plain.example:80", nullptr, false, "", "sec.example:3128", ""},
        {nullptr, "plain.example:8000", " localhost, .local,,10.0.0.1 ", false, "", "plain.example:8000",
         "localhost;.local;10.0.0.1"},
        {nullptr, "pac+http://127.0.0.1:9/p.pac", nullptr, false, "http://127.0.0.1:9/p.pac", "", ""},
        {"wpad://", nullptr, nullptr, true, "", "", ""},
    };
    for (const Case &c : cases) {
        for (const char *name : kVariables) ::unsetenv(name);
        if (c.https) ::setenv("https_proxy", c.https, 1);
        if (c.http) ::setenv("HTTP_PROXY", c.http, 1);
        if (c.noProxy) ::setenv("no_proxy", c.noProxy, 1);
        UserProxyConfig config;
        ASSERT_EQ(getUserProxyConfig(config), 0);
        EXPECT_EQ(config.autoDetect, c.autoDetect) << c.https << c.http;
        EXPECT_EQ(config.autoConfigUrl, c.script);
        EXPECT_EQ(config.proxy, c.proxy);
        EXPECT_EQ(config.proxyBypass, c.bypass);
    }
}

TEST_F(UserProxyTest, ScriptServedOverLoopback) {
    TempDir site;
    {
        std::ofstream pac(site.file("proxy.pac"));
        pac << "function FindProxyForURL(url, host) {\n"
               "  if (shExpMatch(host, \"*.corp.example\")) return \"PROXY corp-proxy.example:8080\";\n"
               "  return \"DIRECT\";\n"
               "}\n";
    }
    int port = 0;
    auto server = PeerProcess::onFreePort(
        [&](int p) {
            return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", std::to_string(p), "--bind",
                                            "127.0.0.1", "--directory", site.path().string()};
        },
        port);
    ::setenv("http_proxy", "http://kept.example:1", 1);
    AutoProxyOptions options;
    options.scriptUrl = "http://127.0.0.1:" + std::to_string(port) + "/proxy.pac";
    std::string proxy = "stale";
    EXPECT_EQ(getAutoProxyForUrl("http://www.corp.example/crl/a.crl", options, proxy), 0);
    EXPECT_EQ(proxy, "corp-proxy.example:8080");
    EXPECT_EQ(getAutoProxyForUrl("http://elsewhere.example/", options, proxy), 0);
    EXPECT_EQ(proxy, "");
    // The resolver gets its setting in its own environment, not in ours.
    ASSERT_NE(std::getenv("http_proxy"), nullptr);
    EXPECT_STREQ(std::getenv("http_proxy"), "http://kept.example:1");
    EXPECT_EQ(std::getenv("https_proxy"), nullptr);
}

TEST(ProxyHostPort, Forms) {
    const std::pair<const char *, const char *> cases[] = {
        {"http://h:1/", "h:1"}, {"h:2", "h:2"}, {"http://u:p@h:3", "h:3"}, {"socks5://h", "h"}, {"", ""}};
    for (const auto &[in, out] : cases) EXPECT_EQ(proxyHostPort(in), out) << in;
}

TEST(AutoProxy, WithoutAMethodOrWithALineBreakThereIsNoAnswer) {
    std::string proxy;
    EXPECT_EQ(getAutoProxyForUrl("http://a/", AutoProxyOptions{}, proxy), -1);
    AutoProxyOptions script;
    script.scriptUrl = "http://127.0.0.1:9/p.pac";
    EXPECT_EQ(getAutoProxyForUrl("http://a/\nhttp://b/", script, proxy), -1);
    EXPECT_EQ(getAutoProxyForUrl("", script, proxy), -1);
    script.scriptUrl = "http://127.0.0.1:9/p.pac\n";
    EXPECT_EQ(getAutoProxyForUrl("http://a/", script, proxy), -1);
}

}  // namespace
