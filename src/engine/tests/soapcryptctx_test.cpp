/*
 * Drives the TLS transport that gSOAP calls through its send, receive and close hooks against
 * local peers, and checks the results together with the log. Client owns a gSOAP context and
 * places its SoapCryptCtx in soap->user, where the static hooks find it. Endpoint runs a python3
 * HTTPS server as a separate process and reads back the lines it prints, which show how each
 * request arrived. Most tests go through Client::echo; others call the hooks directly to control
 * buffers, sockets or missing objects. The masking of logged traffic is also checked by itself
 * from a table.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "EchoH.h"
#include "src/engine/soapcryptctx.h"
#include "src/engine/tests/buildchild.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/engine/tests/pelagor_server.h"
#include "src/engine/tests/soap_tls_peer.h"
#include "src/remote/soapruntime.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

using netmgrtest::LogCapture;
using orvalis::test::PeerProcess;
using tls_test::TestPki;

namespace {

// An HTTPS SOAP endpoint in python3: answers "echo:" and the request's text
// element and prints, per request, whether the TLS session was resumed, the
// server name the client indicated and any Proxy-Authorization it got, and
// per connection whether the client closed it with its close_notify.
const char kEndpointScript[] = R"PY(
import http.server, re, ssl, sys
port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
names = []
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers['Content-Length'])).decode()
        found = re.search(r'<text>(.*?)</text>', body, re.S)
        sys.stdout.write('POST reused=%s sni=%s version=%s proxy-auth=%s\n' % (
            self.connection.session_reused, names[-1] if names else None, self.connection.version(),
            self.headers.get('Proxy-Authorization')))
        sys.stdout.flush()
        answer = ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope'
                  ' xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/" xmlns:ns="urn:echo">'
                  '<SOAP-ENV:Body><ns:echoResponse><result>echo:%s</result></ns:echoResponse>'
                  '</SOAP-ENV:Body></SOAP-ENV:Envelope>' % (found.group(1) if found else '')).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/xml; charset=utf-8')
        self.send_header('Content-Length', str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
    def log_message(self, *args):
        pass
    def finish(self):
        super().finish()
        # Whether the client ends the connection with its close_notify.
        try:
            self.connection.settimeout(5)
            self.connection.unwrap()
            sys.stdout.write('closed cleanly\n')
        except Exception:
            sys.stdout.write('closed without close_notify\n')
        sys.stdout.flush()
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.sni_callback = lambda sock, name, ctx: names.append(name)
)PY";

class Endpoint {
public:
    Endpoint() {
        // The two scripts form one program: the first defines Handler, context, port, cert and
        // key, and the second uses them, so the order matters. The temporary stream closes at the
        // end of the statement, which puts the whole file on disk before python3 starts.
        std::ofstream(dir_.file("endpoint.py")) << kEndpointScript << kSoapTlsServe;
        const orvalis::test::OpensslCert &cert = TestPki::get().rsaServer;
        // The lambda builds the command line for the port it is handed, and the port in use ends
        // up in port_.
        peer_ = PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"/usr/bin/python3", dir_.file("endpoint.py").string(), std::to_string(p),
                                                cert.certPem.string(), cert.keyPem.string()};
            },
            port_);
    }
    // The plain-HTTP address the runtime is given.
    std::string address() const { return "http://localhost:" + std::to_string(port_) + "/echo"; }
    int port() const { return port_; }
    // The request lines of the output.
    std::string requests() const {
        // Drops the lines about closed connections, which appear at times no test controls, so
        // that the rest can be compared as exact text.
        std::string lines;
        for (const std::string &line : outputLines())
            if (line.rfind("POST", 0) == 0) lines += line + "\n";
        return lines;
    }
    // The connections closed with a close_notify, once `expected` of them
    // have ended or after five seconds: the endpoint tells of a connection
    // only after the client has gone.
    std::size_t cleanCloses(std::size_t expected) const {
        std::size_t clean = 0;
        // Up to 250 polls of 20 ms. The output is read whole each time, so both counters start
        // again from zero. A connection closed without close_notify counts as ended but not as
        // clean: with one of each and `expected` 2, the loop stops at once and the result is 1.
        for (int waited = 0; waited < 5000; waited += 20) {
            std::size_t ended = 0;
            clean = 0;
            for (const std::string &line : outputLines()) {
                clean += line == "closed cleanly";
                // The prefix matches both messages the script prints at the end of a connection.
                ended += line.rfind("closed ", 0) == 0;
            }
            if (ended >= expected) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return clean;
    }

private:
    std::vector<std::string> outputLines() const {
        std::vector<std::string> lines;
        std::istringstream out(peer_->out());
        for (std::string line; std::getline(out, line);) lines.push_back(line);
        return lines;
    }

    // Declared before peer_, and so destroyed after it: the directory holding the script outlives
    // the process object.
    orvalis::test::TempDir dir_;
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

const remote::SoapNamespaceTable &echoNamespaces() {
    // Built on the first call and kept until the program ends, so the contexts of all Clients
    // share one table.
    static const remote::SoapNamespaceTable table("urn:echo");
    return table;
}

// A gSOAP context with the transport installed, checking the endpoint
// against the test CA.
struct Client {
    explicit Client(bool withTls = true) : soap(soap_new()), crypt(soap, engine.get(), withTls) {
        // Positive gSOAP timeouts are in seconds, so a peer that hangs fails the test after ten
        // instead of blocking it.
        soap->connect_timeout = soap->recv_timeout = soap->send_timeout = 10;
        // Without these key services the engine's own verifier would decide, and it refuses the
        // endpoint's certificate.
        if (withTls)
            crypt.configuration()->setKeyServices(
                std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
        soap->fsend = SoapCryptCtx::cryptSend;
        soap->frecv = SoapCryptCtx::cryptRecv;
        soap->fclose = SoapCryptCtx::cryptClose;
        // The hooks are static and receive only the gSOAP context, so this pointer is their one
        // way to the transport object; without it they fail as the MissingObjects test shows.
        soap->user = &crypt;
        echoNamespaces().install(soap);
    }
    ~Client() {
        // gSOAP's order of release: first the C++ objects, then the remaining data the context
        // manages, and last the context itself.
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
    int echo(const std::string &address, const std::string &text, std::string &result,
             const std::string &sessionId = "sess", const std::string &password = "pw") {
        return Echo::soap_call_ns1__echo(soap, address.c_str(), "", sessionId, password, text, result);
    }
    void throughProxy(int port, const char *user, const char *password) {
        soap->proxy_host = "127.0.0.1";
        soap->proxy_port = port;
        soap->proxy_userid = user;
        soap->proxy_passwd = password;
    }

    // Members are constructed in the order of declaration. crypt takes both the engine's context
    // and soap, so it has to stay after them.
    tls_test::EngineContext engine;
    struct soap *soap;
    SoapCryptCtx crypt;
};

// The search goes on one character after each hit, so overlapping hits count: "aa" stands twice in
// "aaa".
std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(SoapCryptCtx, CallsOverTlsResumeTheSessionAndMaskTheLog) {
    Endpoint endpoint;
    Client client;
    // Comparing vectors fixes the order of the suites as well as the set.
    EXPECT_EQ(client.crypt.configuration()->cipherSuites,
              (std::vector<std::uint32_t>{0x0035, 0x0039, 0x003D, 0x006B, 0xC013, 0xC028, 0xC014}));
    LogCapture log;
    std::string result;
    // The two session ids are 10 and 8 characters long to reach both forms of the mask: the first
    // is logged as ABCD****GHIJ, the second as eight stars.
    ASSERT_EQ(client.echo(endpoint.address(), "pierwsze", result, "ABCDEFGHIJ", "sekret"), SOAP_OK)
        << client.crypt.lastError;
    EXPECT_EQ(result, "echo:pierwsze");
    ASSERT_EQ(client.echo(endpoint.address(), "drugie", result, "12345678", "sekret"), SOAP_OK)
        << client.crypt.lastError;
    EXPECT_EQ(result, "echo:drugie");
    const std::string lines = log.text();

    // Each call makes its own connection, hence two lines. reused=True is the server's word that
    // the second handshake resumed the first session; the log line counted next shows the client's
    // side of it.
    EXPECT_EQ(endpoint.requests(), "POST reused=False sni=localhost version=TLSv1.2 proxy-auth=None\n"
                                   "POST reused=True sni=localhost version=TLSv1.2 proxy-auth=None\n");
    EXPECT_EQ(count(lines, "SoapCryptCtx::createTlsSession(): Uzywamy poprzednich resumeParams"), 1u) << lines;
    EXPECT_EQ(count(lines, "SoapCryptCtx::closeTlsSession()"), 2u);
    // Has to wait, because the calls return before the endpoint has printed how their connections
    // ended.
    EXPECT_EQ(endpoint.cleanCloses(2), 2u);
    // Logged with the secrets masked.
    EXPECT_NE(lines.find("SoapCryptCtx::cryptSend s: POST /echo HTTP/1.1\r\nHost: localhost:"), std::string::npos)
        << lines;
    EXPECT_NE(lines.find("<sessionId>ABCD****GHIJ</sessionId>"), std::string::npos);
    EXPECT_NE(lines.find("<sessionId>********</sessionId>"), std::string::npos);
    EXPECT_EQ(count(lines, "<password>******</password>"), 2u);
    for (const char *secret : {"sekret", "ABCDEFGHIJ", "12345678"}) EXPECT_EQ(lines.find(secret), std::string::npos);
}

TEST(SoapCryptCtx, ThroughATinyproxyConnectTunnel) {
    Endpoint endpoint;
    netmgrtest::TinyProxy proxy("jan", "Tajne-Haslo1");
    {
        Client client;
        client.throughProxy(proxy.port(), "jan", "Tajne-Haslo1");
        LogCapture log;
        std::string result;
        ASSERT_EQ(client.echo(endpoint.address(), "tunel", result), SOAP_OK) << client.crypt.lastError;
        EXPECT_EQ(result, "echo:tunel");
        ASSERT_EQ(client.echo(endpoint.address(), "znowu", result), SOAP_OK) << client.crypt.lastError;
        const std::string lines = log.text();
        // One tunnel for each of the two calls, as a tunnel lasts no longer than its connection.
        EXPECT_EQ(count(lines, "SoapCryptCtx::connectToProxy. OK END"), 2u) << lines;
        // Logged as the HTTPS request it becomes.
        EXPECT_NE(lines.find("SoapCryptCtx::cryptSend s: POST https://localhost:"), std::string::npos);
        // The log does not show the request line as sent: it ends after the address with a space
        // and has no HTTP version.
        EXPECT_NE(lines.find("/echo \r\nHost: localhost:"), std::string::npos);
        EXPECT_EQ(lines.find("Proxy-Authorization: Basic"), std::string::npos);
        EXPECT_EQ(lines.find("Tajne-Haslo1"), std::string::npos);
        EXPECT_EQ(lines.find("amFuOlRham5lLUhhc2xvMQ=="), std::string::npos);  // jan:Tajne-Haslo1 in Base64
    }
    {
        // A request larger than the runtime's buffer reaches the transport in
        // several sends; the tunnel is opened once, before the first.
        Client client;
        // This Client is new and has no session to resume, which is why the third request line
        // below says reused=False.
        client.throughProxy(proxy.port(), "jan", "Tajne-Haslo1");
        const std::string large(150000, 'z');
        std::string result;
        ASSERT_EQ(client.echo(endpoint.address(), large, result), SOAP_OK) << client.crypt.lastError;
        EXPECT_EQ(result, "echo:" + large);
    }
    // The proxy's credentials reach the proxy only.
    EXPECT_EQ(endpoint.requests(), "POST reused=False sni=localhost version=TLSv1.2 proxy-auth=None\n"
                                   "POST reused=True sni=localhost version=TLSv1.2 proxy-auth=None\n"
                                   "POST reused=False sni=localhost version=TLSv1.2 proxy-auth=None\n");

    // With null credentials gSOAP writes no Proxy-Authorization header, and the transport stops
    // because it finds none. With a wrong password the tunnel request does go out, and the proxy
    // answers 401. The caller sees 99 in both cases; only the log tells them apart.
    const struct {
        const char *user;
        const char *password;
        const char *logged;
    } refused[] = {
        {nullptr, nullptr, "SoapCryptCtx::connectToProxy. Error Proxy-Authorization not found in httpHeaders"},
        {"jan", "Zle", "SoapCryptCtx::connectToProxy. Otrzymana odpowiedź: HTTP/1.0 401 Unauthorized"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.logged);
        Client client;
        client.throughProxy(proxy.port(), c.user, c.password);
        LogCapture log;
        std::string result;
        EXPECT_EQ(client.echo(endpoint.address(), "nie", result), 99);
        const std::string lines = log.text();
        EXPECT_NE(lines.find(c.logged), std::string::npos) << lines;
        EXPECT_NE(lines.find("SoapCryptCtx::connectToProxy. SOAP_ERR END"), std::string::npos);
    }
    EXPECT_EQ(count(endpoint.requests(), "POST"), 3u);  // the refused calls never reached it
}

TEST(SoapCryptCtx, PlainTransportAndATlsServersAlert) {
    // A TLS server's protocol_version alert in answer to plain HTTP.
    pelagor_test::Server tlsOnly([](pelagor_test::Peer &peer) {
        peer.sendRaw({0x15, 0x03, 0x01, 0x00, 0x02, 0x02, 0x46});
        // Keeps the connection open until the client leaves, so that the client can read the alert
        // first.
        peer.waitClosed();
    });
    Client plain(false);
    std::string result;
    // TLS is off in this Client, so the alert comes in as the answer to a plain HTTP request. The
    // transport has to recognise it and report an SSL error with its own message, instead of
    // leaving gSOAP to parse the bytes as HTTP.
    EXPECT_EQ(plain.echo("http://localhost:" + std::to_string(tlsOnly.port()) + "/echo", "x", result), SOAP_SSL_ERROR);
    EXPECT_EQ(plain.crypt.lastError, "Orvalis wymaga bezpiecznego połączenia TLS!");

    Endpoint endpoint;
    // With the engine's verifier, which trusts no test CA, the endpoint is refused.
    Client unverified;
    unverified.crypt.configuration()->setKeyServices(nullptr);
    EXPECT_EQ(unverified.echo(endpoint.address(), "x", result), SOAP_SSL_ERROR);
    // rfind with position 0 compares only the beginning, which leaves the text after the dash
    // open.
    EXPECT_EQ(unverified.crypt.lastError.rfind("Błąd klienta podczas uzgadniania połączenia TLS (2:48) - ", 0), 0u)
        << unverified.crypt.lastError;
}

// Decrypted bytes beyond the runtime's buffer wait for the next calls,
// which take them without reading the network.
TEST(SoapCryptCtx, ASmallReceiveBufferGetsTheRestFromThePendingBytes) {
    Endpoint endpoint;
    Client client;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(endpoint.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    // Does by hand what gSOAP's connect does before a normal call: cryptSend takes the connected
    // socket and the host name from the context and sets up TLS on them.
    client.soap->socket = fd;
    std::strcpy(client.soap->host, "localhost");
    const std::string body = "<x><text>kawalki</text></x>";
    // The endpoint reads as many body bytes as Content-Length says, so the length is taken from
    // the body itself.
    const std::string request = "POST /echo HTTP/1.0\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(SoapCryptCtx::cryptSend(client.soap, request.data(), request.size()), SOAP_OK) << client.crypt.lastError;

    std::string answer;
    // Far smaller than the answer, so the decrypted bytes have to be handed out over many calls.
    char chunk[7];
    // The server closes after its answer, and then cryptRecv returns 0 and ends the loop. A
    // failure also gives 0, so the checks below look at both the first line and the closing tags
    // of the answer.
    for (std::size_t n; (n = SoapCryptCtx::cryptRecv(client.soap, chunk, sizeof chunk)) > 0;) {
        ASSERT_LE(n, sizeof chunk);
        answer.append(chunk, n);
    }
    EXPECT_EQ(answer.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answer;
    EXPECT_NE(answer.find("<result>echo:kawalki</result></ns:echoResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
              std::string::npos)
        << answer;
    EXPECT_EQ(SoapCryptCtx::cryptClose(client.soap), SOAP_OK);
}

// A context from soap_new has no transport in soap->user. Send and close report 99, while receive
// returns a byte count and so can only say 0, which gSOAP takes as the end of input. A null buffer
// gives the same codes even when the transport is present.
TEST(SoapCryptCtx, MissingObjects) {
    struct soap *bare = soap_new();
    char buffer[4];
    EXPECT_EQ(SoapCryptCtx::cryptSend(bare, "x", 1), 99);
    EXPECT_EQ(SoapCryptCtx::cryptRecv(bare, buffer, sizeof buffer), 0u);
    EXPECT_EQ(SoapCryptCtx::cryptClose(bare), 99);
    EXPECT_EQ(SoapCryptCtx::cryptSend(nullptr, "x", 1), 99);
    EXPECT_EQ(SoapCryptCtx::cryptRecv(nullptr, buffer, sizeof buffer), 0u);
    Client client;
    EXPECT_EQ(SoapCryptCtx::cryptSend(client.soap, nullptr, 1), 99);
    EXPECT_EQ(SoapCryptCtx::cryptRecv(client.soap, nullptr, 4), 0u);
    soap_free(bare);
}

// An empty block: the module's transport refuses it, the application's
// sends it through the TLS session it first sets up (here on no socket).
TEST(SoapCryptCtx, AnEmptyBlockIsRefusedInTheModuleBuild) {
    ORV_IN_EACH_BUILD();
    Client client;
    LogCapture log;
    EXPECT_EQ(SoapCryptCtx::cryptSend(client.soap, "", 0), buildchild::pick(SOAP_SSL_ERROR, 99));
    // The traffic line is logged exactly when the build is not the module's, so the module refuses
    // the block before logging it.
    EXPECT_EQ(log.text().find("SoapCryptCtx::cryptSend s: ") != std::string::npos, !isModuleBuild());
}

// An element is masked only when its tag is written exactly so: a namespace prefix, an attribute
// or a missing end tag leaves the text alone, as do names outside the masked set such as
// partnerName. Passwords and codes get one star per character, so an empty password stays empty.
// Authorization headers get four stars up to the line end, whatever the length of the value.
TEST(SoapTrafficMask, ElementsAndAuthorizationHeaders) {
    // Session ids of more than eight characters keep the first and last four around four stars, so
    // nine characters become abcd****fghi; eight characters become eight stars. Characters are
    // counted, not bytes: eight Polish letters take 16 bytes in UTF-8 and still give eight stars.
    const struct {
        const char *in;
        const char *out;
    } cases[] = {
        {"<sessionId>0123456789</sessionId>", "<sessionId>0123****6789</sessionId>"},
        {"<sessionId>01234567</sessionId>", "<sessionId>********</sessionId>"},
        {"<sessionHsmId>abcdefghi</sessionHsmId>", "<sessionHsmId>abcd****fghi</sessionHsmId>"},
        {"<sessionId>żółćąęśźń</sessionId>", "<sessionId>żółć****ęśźń</sessionId>"},
        {"<sessionId>żółćąęśź</sessionId>", "<sessionId>********</sessionId>"},
        {"<password>tajne1</password><password>ąę</password>", "<password>******</password><password>**</password>"},
        {"<password></password>", "<password></password>"},
        {"<ns:password>jawne</ns:password><password a=\"1\">jawne</password>",
         "<ns:password>jawne</ns:password><password a=\"1\">jawne</password>"},
        {"<password>unclosed", "<password>unclosed"},
        {"<recertCode>KOD-1</recertCode><partnerName>B</partnerName>",
         "<recertCode>*****</recertCode><partnerName>B</partnerName>"},
        {"<certificatePem>P</certificatePem><code>AB12</code><installZVeraCode>123456</installZVeraCode>",
         "<certificatePem>P</certificatePem><code>****</code><installZVeraCode>******</installZVeraCode>"},
        {"POST / HTTP/1.1\r\nAuthorization: Basic amFuOnRham5l\r\nProxy-Authorization: Basic eA==\r\nHost: h\r\n",
         "POST / HTTP/1.1\r\nAuthorization: ****\r\nProxy-Authorization: ****\r\nHost: h\r\n"},
    };
    for (const auto &c : cases) EXPECT_EQ(maskSoapTraffic(c.in), c.out) << c.in;
}

}  // namespace
