/*
 * Checks which proxy a profile chooses for a URL when the settings come from the profile itself,
 * the environment, the registry or a proxy script. The fixture points the registry and runtime
 * directories at temporary ones and clears the proxy variables, so the settings of the host play
 * no part. A test puts its system settings in place first and then calls systemProfile, because
 * the profile read back from the file already carries the proxy found. After that, ask puts single
 * URLs to it, and some tests also look into the log that the whole process shares.
 */
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "libutils/src/logger.h"
#include "proxy/userproxy.h"
#include "registry/registry.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/profilestore.h"
#include "src/engine/tslmanager.h"
#include "testsupport/logged_process.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace {

using orvalis::platform::RegistryHive;
using orvalis::platform::RegistryKey;
using orvalis::platform::registryDword;
using orvalis::platform::registryString;
using orvalis::test::PeerProcess;
using orvalis::test::TempDir;

// Both spellings are listed because variable names are case-sensitive on POSIX, and clearing one
// would leave the other in force.
const char *const kProxyVariables[] = {"http_proxy", "https_proxy", "no_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                       "NO_PROXY"};

// The process logger writes every level to a file of its own from the start.
class LogToFile {
public:
    // Reads the whole file anew at each call. The text also holds what earlier tests of the
    // process wrote, so a search is not limited to the current test.
    static std::string text() {
        std::ifstream in(file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static const std::filesystem::path file;
};
// This initialiser runs before main starts the tests, which is how the file is in place from the
// first message on.
const std::filesystem::path LogToFile::file = orvalis::test::logToFileFromStart(kLogTrace);

class ProfileProxy : public testing::Test {
protected:
    void SetUp() override {
        // Without a running logger the checks on log texts would have nothing to search.
        ASSERT_TRUE(getLogger()->enabled);
        ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
        ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1);
        // Starts from an empty environment, so a proxy set on the machine cannot reach a test that
        // expects none.
        for (const char *name : kProxyVariables) ::unsetenv(name);
    }
    void TearDown() override {
        ::unsetenv("ORVALIS_REGISTRY_ROOT");
        for (const char *name : kProxyVariables) ::unsetenv(name);
    }
    // Returns void because the ASSERT macros need that. A failed assertion leaves this helper but
    // not the test that called it.
    static void internetSetting(const char *name, const orvalis::platform::RegistryValue &value) {
        RegistryKey key;
        ASSERT_EQ(RegistryKey::create(RegistryHive::CurrentUser, orvalis::platform::kInternetSettingsKey, key), 0);
        ASSERT_EQ(key.setValue(name, value), 0);
    }
    // A profile of the option file that follows the system settings.
    std::unique_ptr<OrvProfile> systemProfile() {
        auto p = createProfile(ORVPROFILE_MEMORY);
        p->name = "System";
        // The trip through the file is the point here: the tests find the proxy fields filled in
        // the profile that was read, not in the one written.
        p->writeProfile(2, file().c_str());
        auto read = readProfileFromStore(2, file().c_str(), "System");
        // An ASSERT cannot be used in a function that returns a value, so the callers check for
        // null themselves.
        EXPECT_NE(read, nullptr);
        return read;
    }
    std::string file() const { return (registry.path() / "profiles.txt").string(); }

    // An empty address with port 0 stands for a direct connection.
    struct Answer {
        std::string address;
        std::int32_t port = 0;
        std::string login;
        std::string password;
    };
    // Starts from a fresh Answer, so values of an earlier question cannot pass for the result.
    static Answer ask(const OrvProfile &p, const std::string &url) {
        Answer a;
        p.getProxyForUrl(url, a.address, a.port, a.login, a.password);
        return a;
    }

    // Both directories are members and so outlive TearDown, which stops pointing at the registry
    // before it goes away.
    TempDir runtime;
    TempDir registry;
};

TEST_F(ProfileProxy, BypassListMatchesWholeUrls) {
    struct Case {
        const char *bypass;
        const char *url;
        bool useProxy;
    };
    const Case cases[] = {
        {"*.local", "http://host.local/crl", false},
        {"*.local", "http://host.example/crl", true},
        {";;*.local;", "http://host.local/", false},
        {"host.local", "http://host.local/", true},     // without '*' nothing matches a whole URL
        {"<local>", "http://intranet/", true},
        {"*", "ldap://anything/", false},
        {"*.LOCAL", "http://host.local/", true},         // letter case counts
        {"*ca.example", "http://ca.example", false},
        {"*ca.example", "http://caXexample/", true},     // the dot is a dot
        {"*(;*.local", "http://host.local/", true},       // a bad pattern ends the test
        {"*.local;*(", "http://host.local/", false},
        {"", "http://host.local/", true},
        {"*a*b*c", "http://xaybzc/", false},
        {"*a*b*c", "http://xaybz/", true},
        {"*.local", "http://h.local\n/", true},            // '.' of a pattern stops at a line end
        {"x+", "http://x+/", true},                        // regex syntax: still matched from the start
        {"*h+/", "http://hhh/", false},
    };
    auto p = createProfile(ORVPROFILE_MEMORY);
    // The bypass list has an effect only while the profile follows the system settings, as the end
    // of this test shows.
    p->useSystemProxySettings = true;
    for (const Case &c : cases) {
        p->proxyBypass = c.bypass;
        EXPECT_EQ(p->useProxyForSpecifiedUrl(c.url), c.useProxy) << c.bypass << " " << c.url;
    }
    // A URL of a hostile certificate is matched without exhausting the stack.
    const std::string longUrl = "http://" + std::string(1 << 20, 'a') + ".local/";
    p->proxyBypass = "*.local";
    EXPECT_FALSE(p->useProxyForSpecifiedUrl(longUrl));
    p->proxyBypass = "*(a|b).local";
    // The long URL ends in "a.local/", which the pattern would fit, yet the answer is to use the
    // proxy. The short URL after it is bypassed by the same pattern, so it is the length that
    // makes the difference.
    EXPECT_TRUE(p->useProxyForSpecifiedUrl(longUrl));
    EXPECT_FALSE(p->useProxyForSpecifiedUrl("http://b.local/"));

    p->useSystemProxySettings = false;
    // Even a pattern that covers everything is ignored once the profile has its own proxy.
    p->proxyBypass = "*";
    EXPECT_TRUE(p->useProxyForSpecifiedUrl("http://host/"));
}

TEST_F(ProfileProxy, OwnProxyForEveryUrlWithCredentialsAndNoPasswordInTheLog) {
    auto p = createProfile(ORVPROFILE_PKCS11);
    // Giving an address turns off the system settings, which is why the log line below reports
    // FALSE for them and the bypass list does not count.
    p->setProxy("own.example", 8000, "login", "sekretne-haslo");
    p->proxyBypass = "*";
    for (const char *url : {"http://a.example/", "ldap://b.example/"}) {
        const Answer a = ask(*p, url);
        EXPECT_EQ(a.address, "own.example");
        EXPECT_EQ(a.port, 8000);
        EXPECT_EQ(a.login, "login");
        EXPECT_EQ(a.password, "sekretne-haslo");
    }
    const std::string log = LogToFile::text();
    EXPECT_NE(log.find("OrvProfile::getProxyForUrl BEGIN url: http://a.example/"), std::string::npos);
    EXPECT_NE(log.find("OrvProfile::getProxyForUrl: proxy from system: FALSE  useAutoProxySetting: FALSE"),
              std::string::npos);
    EXPECT_NE(log.find("OrvProfile::getProxy return proxyAddr: own.example proxyPort: 8000 proxyLogin: login END"),
              std::string::npos);
    // The searches before this one prove that the calls were logged, so not finding the password
    // means that it was left out and not that the log is empty.
    EXPECT_EQ(log.find("sekretne-haslo"), std::string::npos);
}

TEST_F(ProfileProxy, EnvironmentProxyWithItsBypassList) {
    ::setenv("https_proxy", "http://env-proxy.example:8081/", 1);
    ::setenv("no_proxy", "*.local,*.internal.example", 1);
    // Has to follow the two setenv calls, since the variables are taken up while the profile is
    // read.
    auto p = systemProfile();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->useSystemProxySettings);
    EXPECT_FALSE(p->proxyAutoConfig);
    EXPECT_EQ(p->proxyAddress, "env-proxy.example");
    EXPECT_EQ(p->proxyPort, 8081);
    // The commas of no_proxy have become the semicolons that the bypass list uses.
    EXPECT_EQ(p->proxyBypass, "*.local;*.internal.example");
    // The trusted-list downloads go through the same proxy.
    std::string address, login, password;
    std::int32_t port = 0;
    TSLManager::instance().getProxy(address, port, login, password);
    EXPECT_EQ(address + ":" + std::to_string(port), "env-proxy.example:8081");

    // Set by hand to show that the profile's own login goes along with an address found in the
    // system settings.
    p->proxyLogin = "kept-login";
    Answer a = ask(*p, "http://crl.internal.example/ca.crl");
    // The host fits "*.internal.example", so the answer is a direct connection.
    EXPECT_EQ(a.address, "");
    EXPECT_EQ(a.port, 0);
    a = ask(*p, "http://crl.example/ca.crl");
    EXPECT_EQ(a.address, "env-proxy.example");
    EXPECT_EQ(a.port, 8081);
    EXPECT_EQ(a.login, "kept-login");
}

TEST_F(ProfileProxy, SystemProxyTextsAndNoProxy) {
    struct Case {
        const char *server;
        const char *address;
        std::int32_t port;
    };
    // A missing or unreadable port gives 0, the first of several servers is taken, and a port is
    // read past a leading blank up to the first character that is no digit: " 77x" gives 77.
    const Case cases[] = {
        {"plainhost", "plainhost", 0},
        {"h.example:abc", "h.example", 0},
        {"a.example:1;b.example:2", "a.example", 1},
        {"c.example: 77x", "c.example", 77},
    };
    internetSetting("ProxyEnable", registryDword(1));
    for (const Case &c : cases) {
        internetSetting("ProxyServer", registryString(c.server));
        // A new profile for each text, because the setting is taken up on reading and not when a
        // URL is asked for.
        auto p = systemProfile();
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->proxyAddress, c.address) << c.server;
        EXPECT_EQ(p->proxyPort, c.port) << c.server;
    }
    // ProxyServer still holds the last text of the loop, so the empty address below comes from the
    // switch alone.
    internetSetting("ProxyEnable", registryDword(0));
    auto direct = systemProfile();
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(direct->proxyAddress, "");
    EXPECT_EQ(direct->proxyLogin, "");
    EXPECT_EQ(ask(*direct, "http://a.example/").address, "");
}

TEST_F(ProfileProxy, ScriptFromALoopbackServerDecidesPerUrl) {
    TempDir site;
    // The temporary stream is closed at the end of this statement, so the script is complete on
    // disk before the server starts.
    std::ofstream(site.file("proxy.pac"))
        << "function FindProxyForURL(url, host) {\n"
           "  if (dnsDomainIs(host, \".corp.example\")) return \"PROXY corp-proxy.example:8080; DIRECT\";\n"
           "  return \"DIRECT\";\n"
           "}\n";
    int port = 0;
    // The callback builds the command line for the port it is given, and the port in use comes
    // back in the last argument, where the script's address needs it.
    auto server = PeerProcess::onFreePort(
        [&](int p) {
            return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", std::to_string(p), "--bind",
                                            "127.0.0.1", "--directory", site.path().string()};
        },
        port);
    internetSetting("AutoConfigURL", registryString("http://127.0.0.1:" + std::to_string(port) + "/proxy.pac"));
    auto p = systemProfile();
    ASSERT_NE(p, nullptr);
    // With this flag set the profile holds no fixed choice, and the script is asked for the URL at
    // hand.
    EXPECT_TRUE(p->proxyAutoConfig);
    Answer a = ask(*p, "http://www.corp.example/ca.crl");
    // The script answers "PROXY corp-proxy.example:8080; DIRECT" for this host; the first entry is
    // taken and split into address and port.
    EXPECT_EQ(a.address, "corp-proxy.example");
    EXPECT_EQ(a.port, 8080);
    EXPECT_EQ(a.login, "");  // found proxies carry no credentials
    a = ask(*p, "http://elsewhere.example/");
    // DIRECT from the script comes back as an empty address with port 0, the same as a bypassed
    // URL.
    EXPECT_EQ(a.address, "");
    EXPECT_EQ(a.port, 0);
    const std::string log = LogToFile::text();
    EXPECT_NE(log.find("OrvProfile::getProxyForUrl WinHttpGetProxyForUrl return proxy: corp-proxy.example:8080"),
              std::string::npos);
    EXPECT_NE(log.find("OrvProfile::getProxyForUrl lpszProxy EMPTY END"), std::string::npos);
}

}  // namespace
