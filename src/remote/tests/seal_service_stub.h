#pragma once

// The python3 seal service stub of the seal connector's tests, a peer that
// answers plain HTTP with a TLS alert, and the registry the connector's
// settings come from.

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "src/engine/tests/soap_tls_peer.h"
#include "src/remote/sealservice/sealserviceconfig.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace sealtest {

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
connections = len(sys.argv) > 5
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
        if connections:
            sys.stdout.write('CONNECTION port=%d header=%s\n' % (self.client_address[1], self.headers.get('Connection')))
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

if connections:
    Handler.protocol_version = 'HTTP/1.1'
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
        peer_ = orvalis::test::PeerProcess::onFreePort(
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
    std::unique_ptr<orvalis::test::PeerProcess> peer_;
    int port_ = 0;
};

class SealServiceStub : public ScriptPeer {
public:
    // With `connections` the stub speaks HTTP/1.1 (a connection may carry
    // several calls) and prints "CONNECTION port=<client port>
    // header=<Connection header>" before each request line.
    explicit SealServiceStub(bool connections = false)
        : ScriptPeer(std::string(kServiceScript) + kSoapTlsServe, arguments(connections)) {}

private:
    static std::vector<std::string> arguments(bool connections) {
        std::vector<std::string> list{tls_test::TestPki::get().rsaServer.certPem.string(),
                                      tls_test::TestPki::get().rsaServer.keyPem.string(), kNamespace};
        if (connections) list.push_back("connections");
        return list;
    }
};

}  // namespace sealtest
