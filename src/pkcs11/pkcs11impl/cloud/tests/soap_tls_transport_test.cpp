#include "cloud/soap_tls_transport.h"

#include <gtest/gtest.h>
#include <stdsoap2.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/engine/tests/pelagor_server.h"
#include "src/engine/tests/soap_tls_endpoint.h"
#include "src/engine/tests/soap_tls_peer.h"
#include "src/tls/tests/tls_test_engine.h"
#include "src/tls/tests/tls_test_keys.h"
#include "src/tls/tests/tls_test_pki.h"
#include "src/tls/tls_configuration.h"

using quenzelcloud::SoapTlsTransport;
using tls_test::TestPki;

namespace {

using namespace std::chrono_literals;

// An HTTPS endpoint in python3 whose path picks the answer: /echo answers
// "echo:" and the body; /chunks/N answers N bytes written in records of
// 1000 bytes; /eof answers without a length (its end is the server's
// close_notify); /silent reads the request and never answers. Per request
// it prints the path, whether the TLS session was resumed, the server name
// the client indicated and any Proxy-Authorization it got.
const char kEndpointScript[] = R"PY(
import http.server, ssl, sys, time
port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
names = []
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers['Content-Length'])).decode()
        sys.stdout.write('POST %s reused=%s sni=%s proxy-auth=%s\n' % (
            self.path, self.connection.session_reused, names[-1] if names else None,
            self.headers.get('Proxy-Authorization')))
        sys.stdout.flush()
        if self.path == '/silent':
            time.sleep(30)
            return
        if self.path.startswith('/chunks/'):
            answer = bytes(ord('a') + i % 26 for i in range(int(self.path[8:])))
        else:
            answer = ('echo:' + body).encode()
        self.send_response(200)
        self.send_header('Content-Type', 'text/xml; charset=utf-8')
        if self.path != '/eof':
            self.send_header('Content-Length', str(len(answer)))
        self.end_headers()
        for at in range(0, len(answer), 1000):
            self.wfile.write(answer[at:at + 1000])
            self.wfile.flush()
    def log_message(self, *args):
        pass
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.sni_callback = lambda sock, name, ctx: names.append(name)
)PY";

class Endpoint : public soaptlstest::PythonTlsPeer {
public:
    Endpoint() : PythonTlsPeer(std::string(kEndpointScript) + kSoapTlsServe) {}
    // The plain address the runtime is given.
    std::string address(const std::string &path, const char *host = "localhost") const {
        return "http://" + std::string(host) + ":" + std::to_string(port()) + path;
    }
};

// A gSOAP context with the transport installed; TLS sessions check the
// endpoint against the test CA (`trustTestCa`) or with the engine's own
// verifier, which trusts none of the test certificates.
struct Client {
    explicit Client(bool tls = true, bool trustTestCa = true, std::int32_t timeoutMs = 10000) : soap(soap_new()) {
        engine.get()->netManager.timeoutMs = timeoutMs;
        transport.init(engine.get(), soap, tls);
        transport.install(soap);
        if (tls && trustTestCa)
            transport.configuration()->setKeyServices(
                std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    }
    ~Client() {
        soap_destroy(soap);
        soap_end(soap);
        soap_free(soap);
    }
    // A POST of `body` to `address` by the runtime's own HTTP client: its
    // status, the answer's body in `answer`.
    int post(const std::string &address, const std::string &body, std::string &answer) {
        answer.clear();
        soap_set_omode(soap, SOAP_IO_STORE);
        if (soap_POST(soap, address.c_str(), nullptr, "text/xml") || soap_send_raw(soap, body.data(), body.size()) ||
            soap_end_send(soap) || soap_begin_recv(soap))
            return soap_closesock(soap), soap->error;
        std::size_t length = 0;
        const char *text = soap_http_get_body(soap, &length);
        if (text) answer.assign(text, length);
        soap_end_recv(soap);
        const int status = soap->error;
        soap_closesock(soap);
        return status;
    }

    tls_test::EngineContext engine;
    struct soap *soap;
    SoapTlsTransport transport;
};

using soaptlstest::count;

TEST(SoapTlsTransport, CallsResumeTheSessionAndIndicateTheHost) {
    Endpoint endpoint, other;
    Client client;
    EXPECT_EQ(client.transport.configuration()->cipherSuites,
              (std::vector<std::uint32_t>{0x0035, 0xC023, 0xC024, 0xC027, 0xC028, 0x003C, 0x003D, 0x0067, 0x006B,
                                          0xC02B, 0xC02C, 0xC030, 0xC02F, 0x1301, 0x1302}));
    std::string answer;
    ASSERT_EQ(client.post(endpoint.address("/echo"), "pierwsze", answer), SOAP_OK) << client.transport.lastErrorText();
    EXPECT_EQ(answer, "echo:pierwsze");
    ASSERT_EQ(client.post(endpoint.address("/echo"), "drugie", answer), SOAP_OK) << client.transport.lastErrorText();
    EXPECT_EQ(answer, "echo:drugie");
    // Another server does not know the session offered to it: a full handshake.
    ASSERT_EQ(client.post(other.address("/echo"), "trzecie", answer), SOAP_OK) << client.transport.lastErrorText();
    EXPECT_EQ(answer, "echo:trzecie");
    EXPECT_EQ(endpoint.requests(), "POST /echo reused=False sni=localhost proxy-auth=None\n"
                                   "POST /echo reused=True sni=localhost proxy-auth=None\n");
    EXPECT_EQ(other.requests(), "POST /echo reused=False sni=localhost proxy-auth=None\n");
}

// Answers longer than the runtime's reads, in many records; a small buffer
// gets the rest of each record from the bytes kept.
TEST(SoapTlsTransport, AnswersInChunks) {
    Endpoint endpoint;
    Client client;
    std::string answer;
    ASSERT_EQ(client.post(endpoint.address("/chunks/200000"), "x", answer), SOAP_OK)
        << client.transport.lastErrorText();
    std::string expected(200000, ' ');
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<char>('a' + i % 26);
    EXPECT_EQ(answer, expected);
    // Through the hooks with a small buffer; without a length the server's
    // close_notify ends the answer, with no error.
    for (const std::string path : {"/chunks/3000", "/eof"}) {
        SCOPED_TRACE(path);
        const int fd = soaptlstest::connectLoopback(endpoint.port());
        ASSERT_GE(fd, 0);
        client.soap->socket = fd;
        std::strcpy(client.soap->host, "localhost");
        const std::string request = "POST " + path + " HTTP/1.0\r\nContent-Length: 1\r\n\r\nx";
        ASSERT_EQ(SoapTlsTransport::sendHook(client.soap, request.data(), request.size()), SOAP_OK)
            << client.transport.lastErrorText();
        std::string received;
        char chunk[7];
        for (std::size_t n; (n = SoapTlsTransport::receiveHook(client.soap, chunk, sizeof chunk)) > 0;) {
            ASSERT_LE(n, sizeof chunk);
            received.append(chunk, n);
        }
        EXPECT_EQ(client.soap->error, SOAP_OK);
        EXPECT_EQ(client.transport.lastErrorText(), "");
        EXPECT_EQ(received.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << received;
        const std::string body = received.substr(received.find("\r\n\r\n") + 4);
        EXPECT_EQ(body, path == "/eof" ? "echo:x" : expected.substr(0, 3000));
        EXPECT_EQ(SoapTlsTransport::closeHook(client.soap), SOAP_OK);
    }
}

// A TLS 1.2 server in python3 over memory buffers that reads a request and
// answers with a record whose last byte is flipped.
const char kFaultyRecordScript[] = R"PY(
import socket, ssl, sys
port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.maximum_version = ssl.TLSVersion.TLSv1_2
context.load_cert_chain(cert, key)
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', port))
listener.listen(4)
while True:
    conn, _ = listener.accept()
    incoming, outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
    tls = context.wrap_bio(incoming, outgoing, server_side=True)
    def pump(step):
        while True:
            try:
                return step()
            except ssl.SSLWantReadError:
                conn.sendall(outgoing.read())
                data = conn.recv(65536)
                if not data:
                    raise EOFError
                incoming.write(data)
    try:
        pump(tls.do_handshake)
        conn.sendall(outgoing.read())
        request = b''
        while b'\r\n\r\n' not in request:
            request += pump(lambda: tls.read(65536))
        tls.write(b'HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nabc')
        record = bytearray(outgoing.read())
        record[-1] ^= 1
        conn.sendall(bytes(record))
        conn.recv(100)
    except Exception:
        pass
    conn.close()
)PY";

// A record that fails its check ends the answer with 30 and the alert the
// client sent, the line broken after the alert's text.
TEST(SoapTlsTransport, AFaultyRecordInTheAnswer) {
    const soaptlstest::PythonTlsPeer faulty(kFaultyRecordScript);
    Client client;
    std::string answer;
    EXPECT_EQ(client.post("http://localhost:" + std::to_string(faulty.port()) + "/", "x", answer), SOAP_SSL_ERROR);
    EXPECT_EQ(client.transport.lastErrorText(),
              "Błąd klienta protokołu TLS (2:20) - Poziom: Błąd krytyczny, Opis: Błędny kod MAC pod ramką protokołu TLS\n");
}

// Failures of the handshake and of the tunnel end the call with 30 and a
// Polish text.
TEST(SoapTlsTransport, HandshakeFailures) {
    using pelagor_test::Bytes;
    using pelagor_test::Peer;
    // Reads the ClientHello (whatever comes within 200 ms), then acts.
    const auto afterHello = [](Bytes reply) {
        return [reply](Peer &peer) {
            Bytes ignored;
            peer.readMessage(ignored, 200ms);
            if (reply.empty()) return peer.close();
            peer.sendRaw(reply);
            peer.waitClosed();
        };
    };
    pelagor_test::Server closing(afterHello({}));
    pelagor_test::Server unknownCa(afterHello({0x15, 0x03, 0x03, 0x00, 0x02, 0x02, 0x30}));
    Endpoint endpoint;
    const std::string unknownCaText =
        " (2:48) - Poziom: Błąd krytyczny, Opis: Niezaufany certyfikat urzędu lub błąd budowy ścieżki certyfikatów";
    const struct Row {
        const char *name;
        std::string address;
        bool trustTestCa;
        std::string text;
    } rows[] = {
        {"server closes", "http://localhost:" + std::to_string(closing.port()) + "/", true,
         "Błąd podczas uzgadniania połączenia TLS: Serwer zamknął połączenie."},
        {"server alert 2/48", "http://localhost:" + std::to_string(unknownCa.port()) + "/", true,
         "Błąd serwera podczas uzgadniania połączenia TLS" + unknownCaText},
        {"untrusted CA", endpoint.address("/echo"), false,
         "Błąd klienta podczas uzgadniania połączenia TLS" + unknownCaText},
        // The certificate names localhost only.
        {"another host", endpoint.address("/echo", "127.0.0.1"), true,
         "Błąd klienta podczas uzgadniania połączenia TLS (2:42) - Poziom: Błąd krytyczny, Opis: Błędny format "
         "certyfikatu, Opis błędu: Certyfikat serwera nie jest wystawiony dla nazwy 127.0.0.1"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Client client(true, row.trustTestCa);
        std::string answer;
        EXPECT_EQ(client.post(row.address, "x", answer), SOAP_SSL_ERROR);
        EXPECT_EQ(client.transport.lastErrorText(), row.text);
    }
    EXPECT_EQ(endpoint.requests(), "");

    // Without a trust context every TLS call fails at the session.
    struct soap *soap = soap_new();
    SoapTlsTransport bare;
    bare.init(nullptr, soap, true);
    bare.install(soap);
    EXPECT_EQ(soap->recv_timeout, kDefaultNetTimeoutMs / 1000);
    EXPECT_EQ(SoapTlsTransport::sendHook(soap, "x", 1), SOAP_SSL_ERROR);
    EXPECT_EQ(bare.lastErrorText(), "Błąd nawiązania połączenia TLS. Błąd funkcji tlsCreateSession: 2");
    SoapTlsTransport::closeHook(soap);
    soap_free(soap);
}

// Without TLS the bytes pass unchanged, except a TLS server's refusal.
TEST(SoapTlsTransport, PlainAddresses) {
    pelagor_test::Server plainHttp([](pelagor_test::Peer &peer) {
        pelagor_test::Bytes ignored;
        peer.readMessage(ignored, 200ms);
        const std::string answer = "HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\njawnie";
        peer.sendRaw(pelagor_test::Bytes(answer.begin(), answer.end()));
    });
    // A TLS server's protocol_version alert in answer to plain HTTP.
    pelagor_test::Server tlsOnly([](pelagor_test::Peer &peer) {
        peer.sendRaw({0x15, 0x03, 0x01, 0x00, 0x02, 0x02, 0x46});
        peer.waitClosed();
    });
    Client plain(false);
    EXPECT_EQ(plain.transport.configuration(), nullptr);
    std::string answer;
    EXPECT_EQ(plain.post("http://localhost:" + std::to_string(tlsOnly.port()) + "/", "x", answer), SOAP_SSL_ERROR);
    EXPECT_EQ(plain.transport.lastErrorText(), "ORVALIS wymaga bezpiecznego połączenia TLS!");
    EXPECT_EQ(plain.post("http://localhost:" + std::to_string(plainHttp.port()) + "/", "x", answer), SOAP_OK);
    EXPECT_EQ(answer, "jawnie");

    // Made again for a TLS address, over the hooks already installed.
    Endpoint endpoint;
    plain.transport.init(plain.engine.get(), plain.soap, true);
    plain.transport.configuration()->setKeyServices(
        std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
    ASSERT_EQ(plain.post(endpoint.address("/echo"), "teraz TLS", answer), SOAP_OK) << plain.transport.lastErrorText();
    EXPECT_EQ(answer, "echo:teraz TLS");
}

TEST(SoapTlsTransport, ThroughAProxyTunnel) {
    Endpoint endpoint;
    netmgrtest::TinyProxy proxy("jan", "Tajne-Haslo1");
    {
        Client client;
        soaptlstest::throughProxy(client.soap, proxy.port(), "jan", "Tajne-Haslo1");
        std::string answer;
        ASSERT_EQ(client.post(endpoint.address("/echo"), "tunel", answer), SOAP_OK)
            << client.transport.lastErrorText();
        EXPECT_EQ(answer, "echo:tunel");
        ASSERT_EQ(client.post(endpoint.address("/echo"), "znowu", answer), SOAP_OK)
            << client.transport.lastErrorText();
        EXPECT_EQ(answer, "echo:znowu");
        // A request larger than the runtime's buffer comes in several sends;
        // the tunnel is opened before the first.
        const std::string large(150000, 'z');
        ASSERT_EQ(client.post(endpoint.address("/echo"), large, answer), SOAP_OK)
            << client.transport.lastErrorText();
        EXPECT_EQ(answer, "echo:" + large);
    }
    // The proxy's credentials stay with the proxy; the requests inside the
    // tunnel carry the absolute target gSOAP wrote for the proxy.
    const std::string target = "POST http://localhost:" + std::to_string(endpoint.port()) + "/echo";
    EXPECT_EQ(endpoint.requests(), target + " reused=False sni=localhost proxy-auth=None\n" + target +
                                       " reused=True sni=localhost proxy-auth=None\n" + target +
                                       " reused=True sni=localhost proxy-auth=None\n");
    // A tunnel the proxy refuses does not stop the send: the TLS handshake
    // with the proxy fails instead.
    for (const char *password : {"Zle", ""}) {
        SCOPED_TRACE(password);
        Client client;
        soaptlstest::throughProxy(client.soap, proxy.port(), "jan", password);
        std::string answer;
        EXPECT_EQ(client.post(endpoint.address("/echo"), "nie", answer), SOAP_SSL_ERROR);
        // The proxy's refusal itself or its closing, as the timing has it.
        EXPECT_NE(client.transport.lastErrorText().find("uzgadniania połączenia TLS"), std::string::npos)
            << client.transport.lastErrorText();
    }
    EXPECT_EQ(count(endpoint.requests(), "POST"), 3u);
}

// Connect, send and receive wait the engine's network time-out, not for ever.
TEST(SoapTlsTransport, ASilentServiceTimesOut) {
    {
        tls_test::EngineContext engine;
        const struct {
            std::int32_t ms;
            int soapValue;
        } rows[] = {{45000, 45}, {1500, -1500000}, {0, 45}};
        for (const auto &row : rows) {
            struct soap *soap = soap_new();
            engine.get()->netManager.timeoutMs = row.ms;
            SoapTlsTransport transport;
            transport.init(engine.get(), soap, false);
            EXPECT_EQ(soap->connect_timeout, row.soapValue) << row.ms;
            EXPECT_EQ(soap->send_timeout, row.soapValue) << row.ms;
            EXPECT_EQ(soap->recv_timeout, row.soapValue) << row.ms;
            soap_free(soap);
        }
    }
    // Silent during the handshake.
    pelagor_test::Server mute([](pelagor_test::Peer &peer) { peer.waitClosed(20s); });
    Client early(true, true, 300);
    std::string answer;
    EXPECT_EQ(early.post("http://localhost:" + std::to_string(mute.port()) + "/", "x", answer), SOAP_SSL_ERROR);
    EXPECT_EQ(early.transport.lastErrorText(), "Błąd podczas uzgadniania połączenia TLS: Serwer zamknął połączenie.");
    // Silent after the request.
    Endpoint endpoint;
    Client late(true, true, 300);
    EXPECT_NE(late.post(endpoint.address("/silent"), "x", answer), SOAP_OK);
    EXPECT_EQ(answer, "");
    EXPECT_EQ(endpoint.requests(), "POST /silent reused=False sni=localhost proxy-auth=None\n");
}

TEST(SoapTlsTransport, HooksWithoutTransport) {
    struct soap *bare = soap_new();
    char buffer[4];
    EXPECT_EQ(SoapTlsTransport::sendHook(bare, "x", 1), 99);
    EXPECT_EQ(SoapTlsTransport::receiveHook(bare, buffer, sizeof buffer), 0u);
    EXPECT_EQ(SoapTlsTransport::closeHook(bare), 99);
    EXPECT_EQ(SoapTlsTransport::sendHook(nullptr, "x", 1), 99);
    EXPECT_EQ(SoapTlsTransport::receiveHook(nullptr, buffer, sizeof buffer), 0u);
    soap_free(bare);
}

}  // namespace
