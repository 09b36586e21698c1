#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/api/orvpin.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/jpeltserviceconnector.h"
#include "src/engine/keymanager.h"
#include "src/engine/orvctx.h"
#include "src/engine/orvprofile.h"
#include "src/engine/orvprofilekinds.h"
#include "src/engine/soapcryptctx.h"
#include "src/engine/tests/netmgr_fixture.h"
#include "src/engine/tests/netmgr_http_peers.h"
#include "src/engine/tests/soap_tls_peer.h"
#include "src/remote/sealservice/sealserviceconfig.h"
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

// The seal service in python3 over HTTPS (ECDHE-RSA-AES256-SHA384, TLS 1.2;
// kSoapTlsServe follows).
// Each request is checked with xml.etree and printed as one line: session,
// password, hash and the problems found ("none"). The session picks the
// answer: "sign..." a signature "SIG" + hash, "extra..." the same among
// unknown children, "none" no return, "fault|<prefix>|<code>" a
// WSSignException ("-" for no prefix or no code; prefix "ns1" is declared
// on the envelope, "foreign" is bound to another namespace), "nodetail" a
// fault without detail, "soap12" a SOAP 1.2 fault.
const char kServiceScript[] = R"PY(
import base64, http.server, ssl, sys
import xml.etree.ElementTree as ET
port, cert, key, ns = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
ENV11 = 'http://schemas.xmlsoap.org/soap/envelope/'
ENV12 = 'http://www.w3.org/2003/05/soap-envelope'
XSI = 'http://www.w3.org/2001/XMLSchema-instance'

def check(headers, body):
    problems = []
    if headers.get('SOAPAction') != '""':
        problems.append('action %r' % headers.get('SOAPAction'))
    root = ET.fromstring(body)
    if root.tag != '{%s}Envelope' % ENV11:
        problems.append('envelope ' + root.tag)
    for element in root.iter():
        for name in element.attrib:
            if name == '{%s}type' % XSI or name.endswith('encodingStyle'):
                problems.append('attribute %s on %s' % (name, element.tag))
    calls = list(root.find('{%s}Body' % ENV11))
    if len(calls) != 1 or calls[0].tag != '{%s}CSSignDigest' % ns:
        problems.append('body %s' % [c.tag for c in calls])
        return None, None, b'', problems
    call = calls[0]
    password = call.find('password')
    order = ['sessionId'] + (['password'] if password is not None else []) + ['hash']
    if [c.tag for c in call] != order:
        problems.append('children %s' % [c.tag for c in call])
    if password is not None and not password.text:
        problems.append('empty password')
    digest = base64.b64decode(call.findtext('hash') or '')
    return call.findtext('sessionId'), None if password is None else password.text, digest, problems

def envelope(content, extra=''):
    return ('<?xml version="1.0" encoding="UTF-8"?><S:Envelope xmlns:S="%s"%s><S:Body>%s</S:Body></S:Envelope>'
            % (ENV11, extra, content))

def fault(detail):
    return envelope('<S:Fault><faultcode>S:Server</faultcode><faultstring>blad</faultstring>%s</S:Fault>' % detail,
                    ' xmlns:ns1="%s"' % ns)

def exception(prefix, code):
    content = '' if code == '-' else '<code>%s</code>' % code
    content += '<message>komunikat</message>'
    if prefix == '-':
        return '<WSSignException xmlns="%s">%s</WSSignException>' % (ns, content)
    if prefix == 'ns1':
        return '<ns1:WSSignException>%s</ns1:WSSignException>' % content
    uri = 'urn:foreign' if prefix == 'foreign' else ns
    return '<%s:WSSignException xmlns:%s="%s">%s</%s:WSSignException>' % (prefix, prefix, uri, content, prefix)

def answer(session, digest):
    signature = base64.b64encode(b'SIG' + digest).decode()
    if session.startswith('sign'):
        return 200, 'text/xml', envelope('<ns1:CSSignDigestResponse xmlns:ns1="%s"><return>%s</return>'
                                         '</ns1:CSSignDigestResponse>' % (ns, signature))
    if session.startswith('extra'):
        return 200, 'text/xml', envelope('<ns1:CSSignDigestResponse xmlns:ns1="%s"><note a="1">x</note>'
                                         '<return>%s</return><more><deep>1</deep></more><return>AAAA</return>'
                                         '</ns1:CSSignDigestResponse>' % (ns, signature))
    if session == 'none':
        return 200, 'text/xml', envelope('<ns1:CSSignDigestResponse xmlns:ns1="%s"/>' % ns)
    if session.startswith('fault|'):
        _, prefix, code = session.split('|')
        return 500, 'text/xml', fault('<detail>%s</detail>' % exception(prefix, code))
    if session == 'nodetail':
        return 500, 'text/xml', fault('')
    if session == 'soap12':
        return 500, 'application/soap+xml', (
            '<env:Envelope xmlns:env="%s"><env:Body><env:Fault><env:Code><env:Value>env:Receiver</env:Value>'
            '</env:Code><env:Reason><env:Text xml:lang="pl">blad</env:Text></env:Reason><env:Detail>%s'
            '</env:Detail></env:Fault></env:Body></env:Envelope>' % (ENV12, exception('x', 'WrongPswd')))
    return 400, 'text/plain', 'unknown session'

class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers['Content-Length']))
        try:
            session, password, digest, problems = check(self.headers, body)
        except ET.ParseError as e:
            session, password, digest, problems = None, None, b'', ['xml %s' % e]
        sys.stdout.write('REQUEST session=%s password=%s hash=%s problems=%s\n' % (
            session, password, digest.hex(), '; '.join(problems) or 'none'))
        sys.stdout.flush()
        status, kind, text = answer(session or '', digest)
        data = text.encode()
        self.send_response(status)
        self.send_header('Content-Type', kind + '; charset=utf-8')
        self.send_header('Content-Length', str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass

context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.maximum_version = ssl.TLSVersion.TLSv1_2
context.set_ciphers('ECDHE-RSA-AES256-SHA384')
)PY";

// A TLS server's answer to plain HTTP: the request read, then a fatal
// protocol_version alert.
const char kAlertScript[] = R"PY(
import socket, sys
listener = socket.socket()
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(('127.0.0.1', int(sys.argv[1])))
listener.listen()
while True:
    peer, _ = listener.accept()
    data = b''
    while b'\r\n\r\n' not in data:
        data += peer.recv(4096)
    head, _, body = data.partition(b'\r\n\r\n')
    length = [int(l.split(b':')[1]) for l in head.split(b'\r\n') if l.lower().startswith(b'content-length')][0]
    while len(body) < length:
        body += peer.recv(4096)
    peer.sendall(bytes([0x15, 0x03, 0x01, 0x00, 0x02, 0x02, 0x46]))
    peer.shutdown(socket.SHUT_WR)
    peer.recv(4096)
    peer.close()
)PY";

// The service's namespace as the connector's configuration has it by
// default; the settings come from a registry of the test's own.
const std::string kNamespace =
    std::string("http://") + SealService::kPlaceholderHost + SealService::kNamespacePath;

class SealSettings {
public:
    SealSettings() { ::setenv("ORVALIS_REGISTRY_ROOT", registry_.path().c_str(), 1); }
    ~SealSettings() { ::unsetenv("ORVALIS_REGISTRY_ROOT"); }

private:
    orvalis::test::TempDir registry_;
};

class ScriptPeer {
public:
    ScriptPeer(const std::string &script, std::vector<std::string> arguments) {
        std::ofstream(dir_.file("peer.py")) << script;
        peer_ = PeerProcess::onFreePort(
            [&](int p) {
                std::vector<std::string> argv{"/usr/bin/python3", dir_.file("peer.py").string(), std::to_string(p)};
                argv.insert(argv.end(), arguments.begin(), arguments.end());
                return argv;
            },
            port_);
    }
    std::string address(const char *scheme = "https") const {
        return std::string(scheme) + "://localhost:" + std::to_string(port_) + "/services/signService";
    }
    int port() const { return port_; }
    std::string out() const { return peer_->out(); }

private:
    orvalis::test::TempDir dir_;
    std::unique_ptr<PeerProcess> peer_;
    int port_ = 0;
};

class SealServiceStub : public ScriptPeer {
public:
    SealServiceStub()
        : ScriptPeer(std::string(kServiceScript) + kSoapTlsServe, {TestPki::get().rsaServer.certPem.string(),
                                      TestPki::get().rsaServer.keyPem.string(), kNamespace}) {}
};

// The server's certificate is checked against the test CA.
void trustTestCa(JPeltServiceConnector &connector) {
    SoapCryptCtx *transport = connector.transport();
    ASSERT_NE(transport, nullptr);
    if (transport->configuration())
        transport->configuration()->setKeyServices(
            std::make_shared<tls_test::OpensslKeyServices>("", TestPki::get().ca.certPem));
}

// A connector set up for `address` on an engine context of its own.
struct Sealer {
    explicit Sealer(const std::string &address, const RemoteProxy &proxy = {}) {
        connector.init(engine.get(), address, proxy);
        trustTestCa(connector);
    }
    int sign(std::string &out, const std::string &session, const std::string &password = "haslo") {
        return connector.sign(out, session, password, digestInfo.data(), static_cast<int>(digestInfo.size()));
    }
    tls_test::EngineContext engine;
    JPeltServiceConnector connector;
    const std::vector<std::uint8_t> digestInfo{0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                               0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00};
};

std::string signedBy(const std::vector<std::uint8_t> &digest) {
    return "SIG" + std::string(digest.begin(), digest.end());
}

std::size_t count(const std::string &text, const std::string &what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(JPeltConnector, AddressNormalisationAndTls) {
    const struct {
        const char *address, *endpoint;
        bool tls;
    } rows[] = {
        {"https://seal.example/services/signService", "http://seal.example:443/services/signService", true},
        {"https://seal.example:8443/services/signService", "http://seal.example:8443/services/signService", true},
        {"https://seal.example/", "http://seal.example:443/", true},
        // Digits between a colon and a slash count as a port also in the path.
        {"https://seal.example/a:12/b", "http://seal.example/a:12/b", true},
        {"HTTPS://seal.example/x", "HTTPS://seal.example/x", false},
        {"http://seal.example/services/signService", "http://seal.example/services/signService", false},
        {"http://seal.example", "http://seal.example", false},
    };
    for (const auto &row : rows) {
        JPeltServiceConnector connector;
        connector.init(nullptr, row.address, {});
        EXPECT_EQ(connector.address(), row.endpoint) << row.address;
        EXPECT_EQ(connector.usesTls(), row.tls) << row.address;
        ASSERT_NE(connector.transport(), nullptr);
        EXPECT_EQ(connector.transport()->configuration() != nullptr, row.tls) << row.address;
    }
    // No slash after the host: refused, the earlier set-up kept.
    JPeltServiceConnector connector;
    connector.init(nullptr, "https://seal.example/x", {});
    for (const char *address : {"https://seal.example", "https://seal.example:8443", "https://"}) {
        try {
            connector.init(nullptr, address, {});
            ADD_FAILURE() << address;
        } catch (const std::runtime_error &e) {
            EXPECT_STREQ(e.what(), "invalid address");
        }
        EXPECT_EQ(connector.address(), "http://seal.example:443/x");
        EXPECT_TRUE(connector.usesTls());
    }
}

TEST(JPeltConnector, ConnectTimeoutOnlyAfterInitAndProxyOnlyWithHostAndPort) {
    JPeltServiceConnector connector;
    connector.setConnectTimeout(30);
    EXPECT_EQ(connector.connectTimeout(), 0);
    RemoteProxy proxy;
    proxy.assign("proxy.example", 3128, "jan", "tajne");
    connector.init(nullptr, "http://seal.example/x", proxy);
    connector.setConnectTimeout(30);
    EXPECT_EQ(connector.connectTimeout(), 30);
    // A later init starts from the runtime's defaults.
    connector.init(nullptr, "http://seal.example/x", {});
    EXPECT_EQ(connector.connectTimeout(), 0);
}

TEST(JPeltConnector, FaultDetailText) {
    const struct {
        const char *detail;
        int result;
    } rows[] = {
        {"<ns1:WSSignException><code>WrongPswd</code></ns1:WSSignException>", 6},
        {"<a:WSSignException xmlns:a=\"urn:x\"><a:code>KeyError</a:code></a:WSSignException>", 2},
        {"<WSSignException><code>SignError</code><code>KeyError</code></WSSignException>", 1},
        {"<WSSignException><code>IncorrectKeyCrtStatus</code></WSSignException>", 19},
        {"<WSSignException><code>18</code></WSSignException>", 19},
        {"<WSSignException><code>InternalError</code></WSSignException>", 7},
        {"<WSSignException><message>m</message></WSSignException>", 7},
        {"<WSSignException><code>19</code></WSSignException>", 7},
        {"<WSSignException><code>NoSuchCode</code></WSSignException>", 7},
        {"<OtherException><code>WrongPswd</code></OtherException>", 7},
        {"<WSSignException><code>WrongPswd</code>", 7},
        {"nie XML", 7},
        {"", 7},
        {nullptr, 7},
    };
    for (const auto &row : rows)
        EXPECT_EQ(JPeltServiceConnector::readFaultDetail(row.detail), row.result) << (row.detail ? row.detail : "null");
}

TEST(JPeltConnector, AnswersAndFaultsOfTheService) {
    SealSettings settings;
    SealServiceStub service;
    Sealer sealer(service.address());
    const std::string digest(sealer.digestInfo.begin(), sealer.digestInfo.end());
    const struct {
        const char *session, *password;
        int result;
        bool signature;
    } rows[] = {
        {"sign-1", "haslo", 0, true},
        {"sign-2", "", 0, true},
        {"extra", "haslo", 0, true},
        {"none", "haslo", 1, false},
        {"fault|ns1|WrongPswd", "haslo", 6, false},
        {"fault|ax21|SignError", "haslo", 1, false},
        {"fault|foreign|InternalError", "haslo", 7, false},
        {"fault|-|5", "haslo", 6, false},
        {"fault|ns1|-", "haslo", 7, false},
        {"nodetail", "haslo", 20, false},
        {"soap12", "haslo", 7, false},
    };
    std::string expectedRequests;
    for (const auto &row : rows) {
        std::string out = "bez zmian";
        EXPECT_EQ(sealer.sign(out, row.session, row.password), row.result) << row.session;
        EXPECT_EQ(out, row.signature ? signedBy(sealer.digestInfo) : "bez zmian") << row.session;
        expectedRequests += std::string("REQUEST session=") + row.session +
                            " password=" + (*row.password ? row.password : "None") + " hash=" +
                            "300d06096086480165030402010500 problems=none\n";
    }
    EXPECT_EQ(service.out(), expectedRequests);
}

TEST(JPeltConnector, LogShowsResultsButNoSecrets) {
    SealSettings settings;
    SealServiceStub service;
    Sealer sealer(service.address());
    LogCapture log;
    std::string out;
    ASSERT_EQ(sealer.sign(out, "sign-0123456789abcdef", "Tajne-Haslo1"), 0);
    ASSERT_EQ(sealer.sign(out, "nodetail"), 20);
    const std::string lines = log.text();
    const struct {
        const char *line;
        std::size_t times;
    } expected[] = {{"JPeltServiceConnector::sign. BEGIN", 2},
                    {"JPeltServiceConnector::sign  Success. SignedData size: 18", 1},
                    {"JPeltServiceConnector::sign Error ret: 12", 1},
                    {"JPeltServiceConnector soap error 12", 1},
                    {"JPeltServiceConnector::sign. END. return: 0", 1},
                    {"JPeltServiceConnector::sign. END. return: 20", 1},
                    {"<sessionId>sign****cdef</sessionId>", 1}};
    for (const auto &row : expected) EXPECT_EQ(count(lines, row.line), row.times) << row.line << "\n" << lines;
    for (const char *secret : {"Tajne-Haslo1", "sign-0123456789abcdef"}) EXPECT_EQ(lines.find(secret), std::string::npos);
}

TEST(JPeltConnector, FailedConnectionsAreTransportFailures) {
    // Nothing listens: the runtime's own fault record is no service fault.
    {
        Sealer sealer("https://localhost:" + std::to_string(orvalis::test::freeLoopbackPort()) + "/services/signService");
        std::string out = "bez zmian";
        EXPECT_EQ(sealer.sign(out, "sign"), 20);
        EXPECT_EQ(out, "bez zmian");
    }
    // A plain HTTP address answered by a TLS server's alert.
    ScriptPeer alert(kAlertScript, {});
    Sealer sealer(alert.address("http"));
    std::string out = "bez zmian";
    EXPECT_EQ(sealer.sign(out, "sign"), 20);
    EXPECT_EQ(out, "bez zmian");
    EXPECT_EQ(sealer.connector.transport()->lastError, "Orvalis wymaga bezpiecznego połączenia TLS!");
}

TEST(JPeltConnector, ThroughATinyproxyTunnel) {
    SealSettings settings;
    SealServiceStub service;
    netmgrtest::TinyProxy proxy("jan", "Tajne-Haslo1");
    // init gets no proxy; setProxy gives it before the call.
    Sealer sealer(service.address());
    sealer.connector.setProxy("127.0.0.1", proxy.port(), "jan", "Tajne-Haslo1");
    LogCapture log;
    std::string out;
    ASSERT_EQ(sealer.sign(out, "sign-proxy"), 0) << sealer.connector.transport()->lastError;
    EXPECT_EQ(out, signedBy(sealer.digestInfo));
    const std::string lines = log.text();
    EXPECT_EQ(count(lines, "SoapCryptCtx::connectToProxy. OK END"), 1u) << lines;
    EXPECT_EQ(lines.find("Tajne-Haslo1"), std::string::npos);
}

TEST(JPeltConnector, KeyManagerSealsThroughTheConnector) {
    SealSettings settings;
    SealServiceStub service;
    tls_test::EngineContext engine;
    ORVctx ctx;
    ASSERT_EQ(ctx.cfgManager.setProfile(createProfile(ORVPROFILE_JPELT)), 0);
    KeyManager &keys = ctx.keyManager;
    keys.setContext(&ctx);
    keys.sgnCert = std::make_shared<SignedCertificate>();
    const auto &der = TestPki::get().ecServer.der;
    ASSERT_GT(keys.sgnCert->readFrom(der.data(), static_cast<int>(der.size()), 0), 0);
    keys.jPeltConnector->init(engine.get(), service.address(), {});
    trustTestCa(*keys.jPeltConnector);
    ctx.storePin(ORV_PIN_JPELT, "haslo", 5);
    const std::vector<std::uint8_t> digest(32, 0xab);
    // The DER DigestInfo of the SHA-256 digest goes to the service.
    std::vector<std::uint8_t> info{0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                   0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    info.insert(info.end(), digest.begin(), digest.end());
    std::uint8_t out[256];
    MsgProcessCtx mctx;
    const struct {
        const char *session;
        int result;
    } rows[] = {{"sign-km", EKM_OK}, {"fault|ns1|WrongPswd", 13}, {"fault|ns1|KeyCrtExpired", 90},
                {"none", 102}, {"nodetail", 82}};
    for (const auto &row : rows) {
        keys.jPeltSession = row.session;
        std::int32_t outLen = sizeof out;
        EXPECT_EQ(keys.createMsgSignature(&mctx, digest.data(), 32, out, &outLen, 3, nullptr), row.result)
            << row.session;
        if (row.result == EKM_OK) EXPECT_EQ(std::string(out, out + outLen), signedBy(info));
    }
    EXPECT_NE(service.out().find("REQUEST session=sign-km password=haslo hash="), std::string::npos) << service.out();
}

}  // namespace
