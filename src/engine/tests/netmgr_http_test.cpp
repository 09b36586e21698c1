/*
 * Runs NetworkManager's HTTP GET and POST against a local server and, in the last test, through
 * two local tinyproxies. A test builds a Context, empties its report by reading it, makes the
 * request, and then compares the return code, the body and the Polish report text. Because reading
 * drains the report, a report() call whose result is dropped is what keeps earlier entries out of
 * the next comparison. The fixture points the registry root at a folder of its own before a test
 * builds its Context, and removes the variable afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "src/engine/networkmanager.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "testsupport/tempdir.h"

using netmgrtest::Context;
using netmgrtest::HttpServer;
using netmgrtest::LogCapture;
using netmgrtest::TinyProxy;

namespace {

// The length is given because the text holds a NUL: built from the literal alone, the string would
// end after "CRL", and a body cut at its zero byte would pass. 3 + 1 + 5 + 1 bytes make 10.
const std::string kCrl = std::string("CRL\0bytes\xff", 10);

class HttpFetch : public testing::Test {
protected:
    void SetUp() override { ::setenv("ORVALIS_REGISTRY_ROOT", registry.path().c_str(), 1); }
    void TearDown() override { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

    orvalis::test::TempDir registry;
};

std::string text(const std::vector<std::uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(HttpFetch, GetFollowsRedirectsUpToTen) {
    // The /abs case reaches x.crl only if the server puts its own port in place of {port}. /a and
    // /b point at each other, /b by an absolute address, so the target can be compared with the
    // addresses already visited.
    std::vector<std::pair<std::string, std::pair<int, std::string>>> redirects = {
        {"/rel", {302, "/x.crl"}},
        {"/abs", {301, "http://127.0.0.1:{port}/x.crl"}},
        {"/see", {303, "/rel"}},
        {"/self", {301, "http://127.0.0.1:{port}/self"}},
        {"/a", {302, "/b"}},
        {"/b", {302, "http://127.0.0.1:{port}/a"}},
        {"/ftp", {302, "ftp://127.0.0.1/x.crl"}},
        {"/bare", {302, "x.crl"}},
        {"/gone", {302, "/missing"}},
        {"/loop", {302, "/loop"}},  // relative: never equal to a visited URL
    };
    // /hop1 reaches x.crl after ten redirects, /hop0 after eleven.
    for (int i = 0; i < 10; ++i) redirects.push_back({"/hop" + std::to_string(i), {302, "/hop" + std::to_string(i + 1)}});
    // Added apart from the loop, which would send /hop10 on to a /hop11 that is not served. From
    // /hop1 nine redirects lead to /hop10, and this one is the tenth.
    redirects.push_back({"/hop10", {302, "/x.crl"}});
    HttpServer server({{"x.crl", kCrl}}, redirects);

    // The entry names the address that sent the refused redirect, not its target: /a ends at /b,
    // whose target was visited before, and /hop0 ends at /hop10, whose redirect would be the
    // eleventh.
    const std::string cycle = "<E>Wykryto cykliczne przekierowanie HTTP dla adresu: " + server.url("");
    const struct {
        const char *path;
        int result;
        std::string lastEntry;  // of the report; none after a success
    } cases[] = {
        {"/x.crl", 0, ""},
        {"/rel", 0, ""},
        {"/abs", 0, ""},
        {"/see", 0, ""},
        {"/hop1", 0, ""},
        {"/hop0", 17, cycle + "/hop10</E>"},
        {"/self", 17, cycle + "/self</E>"},
        {"/a", 17, cycle + "/b</E>"},
        {"/loop", 17, cycle + "/loop</E>"},
        {"/ftp", 33, "<E>Niepoprawny URL w operacji HTTP(S)</E>"},
        {"/bare", 33, "<E>Niepoprawny URL w operacji HTTP(S)</E>"},
        {"/gone", 26, "<E>Serwer zwrócił błąd 404 (Plik nie znaleziony)</E>"},
    };
    Context context;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::vector<std::uint8_t> body;
        context.report();
        EXPECT_EQ(context.ctx.netManager.httpGet(server.url(c.path), body), c.result);
        const std::string report = context.report();
        if (c.result == 0) {
            EXPECT_EQ(text(body), kCrl);
            continue;
        }
        EXPECT_TRUE(body.empty());
        // This has to end the test when the report is shorter than the expected entry: the
        // unsigned subtraction below would wrap, and substr would throw.
        ASSERT_GE(report.size(), c.lastEntry.size()) << report;
        EXPECT_EQ(report.substr(report.size() - c.lastEntry.size()), c.lastEntry) << report;
    }
}

TEST_F(HttpFetch, RedirectTargetsAndTheReportOfOneFetch) {
    HttpServer server({{"x.crl", kCrl}}, {{"/rel", {302, "/x.crl"}}, {"/abs", {301, "http://127.0.0.1:{port}/x.crl"}}});
    Context context;
    for (const char *path : {"/rel", "/abs", "/x.crl"}) {
        std::vector<std::uint8_t> body;
        EXPECT_EQ(context.ctx.netManager.httpGet(server.url(path), body), 0) << path;
        EXPECT_EQ(text(body), kCrl);
    }
    context.report();
    LogCapture log;
    std::vector<std::uint8_t> body;
    ASSERT_EQ(context.ctx.netManager.httpGet(server.url("/rel"), body), 0);
    // The whole report is compared. The address is entered once, for the URL asked for, but the
    // proxy entry comes once per request, here twice because /rel leads to a second request for
    // /x.crl.
    EXPECT_EQ(context.report(), "HTTP(GET): " + server.url("/rel") + "<ProxyHTTP>brak</ProxyHTTP><ProxyHTTP>brak</ProxyHTTP>");
    const std::string lines = log.text();
    EXPECT_NE(lines.find("Run NetworkManager::httpGet. Url: " + server.url("/rel")), std::string::npos) << lines;
    EXPECT_NE(lines.find("NetworkManager::httpGet. Return no error."), std::string::npos);
    const std::string requests = server.requests();
    EXPECT_NE(requests.find("GET /rel UA=Orvalis/3.9\nGET /x.crl UA=Orvalis/3.9\n"), std::string::npos) << requests;
}

TEST_F(HttpFetch, RefusedConnectionReportsTheClientAndSocketErrors) {
    Context context;
    const int port = orvalis::test::freeLoopbackPort();
    std::vector<std::uint8_t> body;
    context.report();
    EXPECT_EQ(context.ctx.netManager.httpGet("http://127.0.0.1:" + std::to_string(port) + "/x", body), 17);
    const std::string report = context.report();
    // Equality makes the order count too: request, proxy, client error, socket error, and last the
    // failed connection.
    EXPECT_EQ(report, "HTTP(GET): http://127.0.0.1:" + std::to_string(port) +
                          "/x<ProxyHTTP>brak</ProxyHTTP><E>Błąd klienta HTTP: 13</E><E>Błąd gniazda: 10061</E>"
                          "<E>Błąd nawiązania połączenia</E>");
    // A foreign or absent scheme in the caller's own address raises an exception, whereas the /ftp
    // redirect in the first test, met during a fetch, ends with return code 33. Callers have to
    // expect both.
    EXPECT_THROW(context.ctx.netManager.httpGet("ldap://127.0.0.1/o=x", body), VididException);
    EXPECT_THROW(context.ctx.netManager.httpGet("127.0.0.1/x", body), std::runtime_error);
}

TEST_F(HttpFetch, PostAnswersAndDoesNotFollowRedirects) {
    HttpServer server({}, {{"/moved", {301, "/elsewhere"}}});
    Context context;
    context.report();
    const std::string request = "zapytanie";
    std::vector<std::uint8_t> answer;
    // The last argument decides the Connection header: true sends close, and false, as in the
    // second request below, sends none.
    EXPECT_EQ(context.ctx.netManager.httpPost(server.url("/ocsp"), request.data(), request.size(), answer, true), 0);
    EXPECT_EQ(text(answer), "echo:zapytanie");
    EXPECT_EQ(context.report(), "Próba połączenia z serwerem HTTP(POST): " + server.url("/ocsp") +
                                    "Proxy HTTP: brakSukces operacji HTTP(S)");
    EXPECT_NE(server.requests().find("POST /ocsp Connection=close"), std::string::npos);
    // For a POST the 301 is itself the outcome, returned as 19 with the server's error in the
    // report, where a GET would go on to the target.
    EXPECT_EQ(context.ctx.netManager.httpPost(server.url("/moved"), request.data(), request.size(), answer, false), 19);
    const std::string report = context.report();
    EXPECT_NE(report.find("<E>Serwer zwrócił błąd 301</E>"), std::string::npos) << report;
    EXPECT_NE(server.requests().find("POST /moved Connection=None"), std::string::npos);
}

TEST_F(HttpFetch, ThroughTinyproxyWithAndWithoutAuthentication) {
    HttpServer server({{"x.crl", kCrl}}, {});
    TinyProxy open;
    TinyProxy guarded("jan", "Tajne-Haslo1");
    const std::string port = std::to_string(open.port()), guardedPort = std::to_string(guarded.port());
    // The proxy text shows a password as six asterisks whatever its length (12 and 9 characters
    // here), a user without a password as NULL, and an empty user as no authentication.
    struct Case {
        const TinyProxy &proxy;
        const char *user;
        const char *password;
        int result;
        std::string proxyText;
    } cases[] = {
        {open, "", "", 0, "127.0.0.1, port: " + port + ", uwierzytelnienie: brak"},
        {guarded, "jan", "Tajne-Haslo1", 0, "127.0.0.1, port: " + guardedPort + ", login: jan, hasło: ******"},
        // tinyproxy answers wrong credentials with 401, missing ones with 407.
        {guarded, "jan", "Zle-Haslo", 27, "127.0.0.1, port: " + guardedPort + ", login: jan, hasło: ******"},
        {guarded, "jan", "", 27, "127.0.0.1, port: " + guardedPort + ", login: jan, hasło: NULL"},
        {guarded, "", "", 51, "127.0.0.1, port: " + guardedPort + ", uwierzytelnienie: brak"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.proxyText);
        // A new Context for each row keeps one row's proxy settings from reaching the next.
        Context context;
        context.setProxy("127.0.0.1", c.proxy.port(), c.user, c.password);
        context.report();
        LogCapture log;
        std::vector<std::uint8_t> body;
        EXPECT_EQ(context.ctx.netManager.httpGet(server.url("/x.crl"), body), c.result);
        // Read before the POST below, so these lines belong to the GET alone.
        const std::string lines = log.text();
        const std::string report = context.report();
        EXPECT_NE(report.find("<ProxyHTTP>" + c.proxyText + "</ProxyHTTP>"), std::string::npos) << report;
        EXPECT_NE(lines.find(c.proxyText), std::string::npos);
        if (c.result == 0) {
            EXPECT_EQ(text(body), kCrl);
        }

        const std::string request = "r";
        std::vector<std::uint8_t> answer;
        EXPECT_EQ(context.ctx.netManager.httpPost(server.url("/post"), request.data(), 1, answer, false), c.result);
        const std::string postReport = context.report();
        EXPECT_NE(postReport.find("Proxy HTTP: " + c.proxyText), std::string::npos) << postReport;
        for (const std::string &trace : {report, postReport, lines}) {
            // An empty password must be left out: find("") matches at position 0 of any string, so
            // the check would fail for each row without a password.
            if (*c.password) {
                EXPECT_EQ(trace.find(c.password), std::string::npos) << trace;
            }
        }
    }
}

}  // namespace
