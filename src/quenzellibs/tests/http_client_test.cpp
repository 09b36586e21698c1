/*
 * Drives Http_Client from URL to result code, against scripted loopback servers, a Python file
 * server and a proxy. Client bundles a socket, the client and the variables that receive the body,
 * so a test can set options on http and then call get or post. The scripted servers give their
 * answers in list order, so the requests in a test have to follow the order of its exchanges. Most
 * failure cases use a Client of their own, which keeps the connection state of one case out of the
 * next.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

#include "loopback_server.h"
#include "src/quenzellibs/abs_socket.h"
#include "src/quenzellibs/http_client.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using namespace QUENZELLIBS;
using namespace quenzellibs_test;
using namespace std::chrono_literals;
using orvalis::test::PeerProcess;
using orvalis::test::TempDir;

namespace {

// socket is declared before http, so it is built first and outlives the client that holds its
// address.
struct Client {
    Client() { http.setSocket(&socket); }
    Abs_Socket socket{SOCK_STREAM};
    Http_Client http;
    const char *body = nullptr;
    std::uint32_t length = 0;
    int get(const std::string &url) { return http.get(url, &body, &length); }
    int post(const std::string &url, const std::string &data) {
        return http.post(url, data.data(), static_cast<std::uint32_t>(data.size()), &body, &length);
    }
    // The length is needed because the body may contain NUL bytes; a null body reads as an empty
    // string.
    std::string bodyText() const { return body ? std::string(body, length) : std::string(); }
};

// path has to begin with a slash, as it directly follows the port.
std::string local(int port, const std::string &path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

Exchange answer(const std::string &bytes) { return Exchange{{{bytes}}}; }

// The declared 4 must match "body": the connection treats extra bytes as a bad body and missing
// ones as an early close.
const std::string kOk = "HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r\nbody";

}  // namespace

TEST(HttpClientUrl, Parsing) {
    // The defaults let a rejected URL be written as just the text and false.
    struct Case {
        const char *url;
        bool ok;
        bool tls = false;
        const char *host = "";
        int port = 0;
        const char *path = "";
    } cases[] = {
        {"https://ca.example:8443/crl/x.crl", true, true, "ca.example", 8443, "/crl/x.crl"},
        {"http://ca.example", true, false, "ca.example", 80, "/"},
        {"HTTPS://ca.example/a", true, true, "ca.example", 443, "/a"},
        {"host/path", true, false, "host", 80, "/path"},
        {"http://h:8080x/", true, false, "h", 8080, "/"},
        {"http://h:65535/", true, false, "h", 65535, "/"},
        {"", false},
        {"ftp://host/", false},
        {"http://host:abc/", false},
        {"http://user:pw@host/", false},
        {"http://h:0/", false},
        {"http://h:65536/", false},
        {"http://h:4294967377/", false},  // would wrap to 81
    };
    // A URL without a scheme is taken as http on port 80, and "8080x" gives port 8080 because the
    // leading digits count. 4294967377 is 2^32 + 81, hence the wrap the table mentions.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        Http_Client http;
        ASSERT_EQ(http.parseUrl(c.url), c.ok);
        // After a failed parse the fields carry no promise, so they are not compared.
        if (!c.ok) continue;
        EXPECT_EQ(http.tls, c.tls);
        EXPECT_EQ(http.host, c.host);
        EXPECT_EQ(http.port, c.port);
        EXPECT_EQ(http.path, c.path);
    }
    // The same refusal has to come through get and post as a result code; no server is needed for
    // it.
    Client client;
    EXPECT_EQ(client.get("http://h:99999/"), kHttpBadUrl);
    EXPECT_EQ(client.post("ftp://h/", "x"), kHttpBadUrl);
}

TEST(HttpClient, ExactRequestsAndAuthorization) {
    // One answer for each of the four blocks below, in their order.
    ScriptedServer server({answer(kOk), answer(kOk), answer(kOk), answer(kOk)});
    {
        Client c;
        // With -1 the whole string is the value.
        c.http.setHeader("User-Agent", "Orvalis/3.9", -1);
        ASSERT_EQ(c.get(local(server.port(), "/x.crl")), kHttpOk);
        EXPECT_EQ(c.bodyText(), "body");
    }
    {
        Client c;
        // The length cuts the value: 11 characters of "Orvalis/3.9xyz" leave "Orvalis/3.9".
        c.http.setHeader("User-Agent", "Orvalis/3.9xyz", 11);
        c.http.setCredentials("user", "pass");
        ASSERT_EQ(c.post(local(server.port(), "/ocsp"), "DATA"), kHttpOk);
    }
    {
        // Through a proxy: the absolute form, to the proxy, with both authorizations.
        Client c;
        c.http.setProxy("127.0.0.1", server.port(), "pu", "pp");
        // A null password still produces the colon: "user:" encodes to dXNlcjo=.
        c.http.setCredentials("user", nullptr);
        ASSERT_EQ(c.get("http://crl.example/path"), kHttpOk);
    }
    {
        // Proxy credentials without a proxy go nowhere.
        Client c;
        c.http.setProxy(nullptr, 0, "pu", "pp");
        ASSERT_EQ(c.get(local(server.port(), "/direct")), kHttpOk);
    }
    const auto requests = server.requests();
    // ASSERT, since the lines below index the vector.
    ASSERT_EQ(requests.size(), 4u);
    // Compared byte for byte, so header order counts too. Host carries no port, even though the
    // server listens on one other than 80.
    EXPECT_EQ(requests[0], "GET /x.crl HTTP/1.0\r\nUser-Agent: Orvalis/3.9\r\nHost: 127.0.0.1\r\n\r\n");
    EXPECT_EQ(requests[1],
              "POST /ocsp HTTP/1.0\r\nContent-Length: 4\r\nAuthorization: Basic dXNlcjpwYXNz\r\n"
              "User-Agent: Orvalis/3.9\r\nHost: 127.0.0.1\r\n\r\nDATA");
    // The absolute form spells out port 80 although the URL left it out.
    EXPECT_EQ(requests[2],
              "GET http://crl.example:80/path HTTP/1.0\r\nAuthorization: Basic dXNlcjo=\r\n"
              "Proxy-Authorization: Basic cHU6cHA=\r\nHost: crl.example\r\n\r\n");
    EXPECT_EQ(requests[3], "GET /direct HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
}

TEST(HttpClient, StatusHandling) {
    const std::string redirect = "HTTP/1.0 302 Found\r\nLocation: http://b.example/y\r\n\r\n";
    const std::string cont = "HTTP/1.1 100 Continue\r\n\r\n";
    // A 302 counts as success for get but as a status error for post, and both keep the location.
    // After a 100, post goes on to the response behind it, while get stops there and reports
    // status 100.
    ScriptedServer server({answer(redirect), answer(redirect), answer(cont + kOk), answer(cont + kOk),
                           answer("HTTP/1.0 404 Not Found\r\nContent-Length: 1\r\n\r\nx")});
    const std::string url = local(server.port(), "/x");
    // One client for each exchange; the calls below must keep the order of the server's list.
    Client get302, post302, post100, get100, get404;
    EXPECT_EQ(get302.get(url), kHttpOk);
    EXPECT_EQ(get302.http.connection.location, "http://b.example/y");
    EXPECT_EQ(post302.post(url, "d"), kHttpStatus);
    EXPECT_EQ(post302.http.connection.location, "http://b.example/y");
    EXPECT_EQ(post100.post(url, "d"), kHttpOk);
    EXPECT_EQ(post100.bodyText(), "body");
    EXPECT_EQ(get100.get(url), kHttpStatus);
    EXPECT_EQ(get100.http.connection.status, 100);
    EXPECT_EQ(get404.get(url), kHttpStatus);
    EXPECT_EQ(get404.http.connection.status, 404);
}

TEST(HttpClient, ConnectionReuseFollowsTheCloseValueExactly) {
    // "Close" keeps the connection for the next request.
    const std::string kept = "HTTP/1.0 200 OK\r\nConnection: Close\r\nContent-Length: 1\r\n\r\na";
    // The final 2 lets this exchange serve two requests on a single connection, which the counts
    // below confirm.
    ScriptedServer server({Exchange{{{kept}}, 0ms, true, 2}});
    Client c;
    ASSERT_EQ(c.get(local(server.port(), "/1")), kHttpOk);
    ASSERT_EQ(c.get(local(server.port(), "/2")), kHttpOk);
    EXPECT_EQ(c.bodyText(), "a");
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(server.requests().size(), 2u);

    // "close" ends it: the next request connects again (which this socket,
    // still connected, refuses).
    ScriptedServer closing({answer("HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: 1\r\n\r\nb")});
    Client d;
    ASSERT_EQ(d.get(local(closing.port(), "/1")), kHttpOk);
    EXPECT_EQ(d.get(local(closing.port(), "/2")), kHttpConnectFailed);
    // The result code alone would not tell this from a closed port, which is reported with 10061
    // in the next test.
    EXPECT_NE(d.http.lastError.find("10056"), std::string::npos) << d.http.lastError;
}

TEST(HttpClient, FailuresBecomeResultCodes) {
    // The explicit length is needed because the fourth byte is NUL; without it the string would
    // end after three bytes.
    const std::string alert("\x15\x03\x01\x00\x02\x02\x46", 7);
    // The order matches the calls below: two alerts, a line over the length limit, a length over
    // the body limit, an empty body, no status line, and silence for 3 seconds.
    ScriptedServer server({answer(alert), answer(alert), answer("HTTP/1.0 200 OK\r\nX: " + std::string(11000, 'x')),
                           answer("HTTP/1.0 200 OK\r\nContent-Length: 300000000\r\n\r\n"),
                           answer("HTTP/1.0 200 OK\r\n\r\n"), answer("garbage\r\n\r\n"),
                           Exchange{{}, 3s}});
    const std::string url = local(server.port(), "/");
    Client tlsGet, tlsPost, longLine, tooLarge, noBody, garbage, silent;
    // The same bytes give kHttpOther for get and kHttpTlsAlert for post.
    EXPECT_EQ(tlsGet.get(url), kHttpOther);
    EXPECT_EQ(tlsPost.post(url, "x"), kHttpTlsAlert);
    EXPECT_EQ(longLine.get(url), kHttpTooLarge);
    EXPECT_EQ(tooLarge.get(url), kHttpTooLarge);
    // With no declared length the body runs until the close, and an empty one is refused.
    EXPECT_EQ(noBody.get(url), kHttpMalformed);
    EXPECT_EQ(garbage.get(url), kHttpMalformed);
    silent.http.responseTimeout = 1;
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_EQ(silent.get(url), kHttpTimeout);
    // The bound lies below the 3 seconds of silence, so it must be the client's timeout that ends
    // the wait, not the server.
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 2500ms);

    Client refused;
    EXPECT_EQ(refused.get(local(closedPort(), "/")), kHttpConnectFailed);
    EXPECT_NE(refused.http.lastError.find("10061"), std::string::npos) << refused.http.lastError;
    Client refusedLater;
    // With a connect timeout set, a refusal still has to be reported as a refusal and not as a
    // timeout.
    refusedLater.http.connectTimeout = 2;
    EXPECT_EQ(refusedLater.get(local(closedPort(), "/")), kHttpConnectFailed);

    // A connection attempt here is neither accepted nor refused, so only connectTimeout can end
    // it.
    FullBacklogListener unreachable;
    Client waiting;
    waiting.http.connectTimeout = 1;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiting.get(local(unreachable.port(), "/")), kHttpTimeout);
    const auto took = std::chrono::steady_clock::now() - start;
    // Slightly under the full second, to allow for clock rounding.
    EXPECT_GE(took, 950ms);
    EXPECT_LT(took, 3s);

    // A plain socket cannot open a tunnel.
    Client tunnel;
    // An https URL behind a proxy needs a tunnel, so the call fails in connectProxy and its
    // message reaches lastError unchanged.
    tunnel.http.setProxy("127.0.0.1", server.port(), nullptr, nullptr);
    EXPECT_EQ(tunnel.get("https://secure.example/"), kHttpConnectFailed);
    EXPECT_EQ(tunnel.http.lastError, "Abs_Socket::connectProxy: niedozwolone wywolanie");
}

TEST(HttpClientPeers, DownloadFromAnHttpServer) {
    TempDir root;
    std::string content;
    // Steps of 7 cover all byte values, so a transfer that altered or cut binary data would show.
    for (int i = 0; i < 20000; ++i) content += static_cast<char>(i * 7);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the server starts.
    std::ofstream(root.file("list.crl"), std::ios::binary) << content;
    int port = 0;
    // The lambda builds the command line for the port it is given; the port in use comes back
    // through the last argument.
    const auto server = PeerProcess::onFreePort(
        [&](int p) {
            return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                            "--directory", root.path().string(), std::to_string(p)};
        },
        port);
    Client c;
    c.http.responseTimeout = 10;
    ASSERT_EQ(c.get(local(port, "/list.crl")), kHttpOk) << c.http.lastError;
    EXPECT_EQ(c.bodyText(), content);
    Client missing;
    // A missing file is a complete HTTP answer, so the result is kHttpStatus and the number is
    // found in the connection.
    EXPECT_EQ(missing.get(local(port, "/none.crl")), kHttpStatus);
    EXPECT_EQ(missing.http.connection.status, 404);
}

TEST(HttpClientPeers, ThroughAProxyWithBasicAuthorization) {
    TempDir root;
    std::ofstream(root.file("a.crl")) << "through the proxy";
    int port = 0;
    const auto server = PeerProcess::onFreePort(
        [&](int p) {
            return std::vector<std::string>{"/usr/bin/python3", "-m", "http.server", "--bind", "127.0.0.1",
                                            "--directory", root.path().string(), std::to_string(p)};
        },
        port);
    TinyProxy proxy;
    {
        Client c;
        c.http.responseTimeout = 10;
        // Name and password must be the pair the proxy was set up with; the second block changes
        // only the password.
        c.http.setProxy("127.0.0.1", proxy.port(), "proxyuser", "proxypass");
        ASSERT_EQ(c.get(local(port, "/a.crl")), kHttpOk) << c.http.lastError;
        EXPECT_EQ(c.bodyText(), "through the proxy");
    }
    {
        Client c;
        c.http.responseTimeout = 10;
        c.http.setProxy("127.0.0.1", proxy.port(), "proxyuser", "wrong");
        // The refusal arrives as an ordinary response, so it is a status error rather than a
        // failed connection.
        EXPECT_EQ(c.get(local(port, "/a.crl")), kHttpStatus);
        // tinyproxy 1.11 refuses a proxy authorization with 401.
        EXPECT_EQ(c.http.connection.status, 401);
    }
}
