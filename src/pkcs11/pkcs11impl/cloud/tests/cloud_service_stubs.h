#pragma once

// The two remote services as python3 peers on 127.0.0.1, for the tests of
// the remote tokens: the seal service (CSCreateSignSession, CSSignDigest,
// CSCloseSignSession at "/services/signService") and the sign-session
// service (openSignSession, getSignSession, signNoVerify, closeSignSession
// at "/ws/zVera"). Both speak SOAP 1.1 over HTTPS with TestPki's RSA
// server certificate for "localhost" (or plain HTTP), answer in the
// namespace of the request's body element, sign with an RSA-2048 or P-256
// account key of their own (RSA: PKCS#1 v1.5 over the bytes as given; EC:
// ECDSA over them as a digest, returned as r || s) and log every request.
//
// Behaviour is set by controls (StubControls below) that the stub re-reads
// at every request, so a test may change them between calls.
//
// Usage:
//   std::string why;
//   auto seal = cloudtest::startStub<cloudtest::SealServiceStub>(why);
//   if (!seal) GTEST_SKIP() << why;   // the peer could not start
//   seal->set("password", "haslo");
//   ... seal->address() ... seal->requests("CSSignDigest") ...

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "src/engine/tests/soap_tls_peer.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace cloudtest {

// Controls (set/clear; values are texts):
//
// Both stubs:
//   fault.<operation>   answer the operation with a SOAP fault instead:
//                         "nodetail"  a fault without detail
//                         "other"     a detail holding another element
//                         otherwise the service's WSSignException, below
//   faultstring         the fault's faultstring (default "blad")
//   http.<operation>    answer with this HTTP status and a text body that
//                       is no SOAP ("500" say)
//   silent.<operation>  read the request and never answer (time-outs)
//
// Seal service (fault.<op> = a wsSignErrorCode name or number, "-" for an
// exception without a code; its message is "komunikat <value>"):
//   password            the password CSCreateSignSession expects (any when
//                       unset); another one gives WrongPswd
//   authToken           the Base64 token expected (any non-empty when
//                       unset); another one gives InvalidAuthToken. A
//                       password without a token gives AuthTokenIsEmpty.
//   sessionId           the session id to hand out (default "seal-session-<n>")
//   noreturn            "1": CSSignDigest answers without a return element
//   noSessionData       "1": CSCreateSignSession answers without return
//   A CSSignDigest in a session the stub did not open gives NoSignContext.
//
// Sign-session service (fault.<op> = error codes separated by ";", each
// becoming an errors entry with message "komunikat <code>", with
// violations.<op> = "field:message;..." as violations entries):
//   statuses            the statuses getSignSession answers for a session
//                       in turn, the last one repeating; "NAME*n" repeats
//                       NAME n times (default "OPEN"). Written as given, so
//                       "3" or an unknown text go out literally.
//   pin                 the signing PIN expected; another one makes the
//                       session answer WRONG_PIN
//   timeout             timeoutSeconds of openSignSession (default 120)
//   hsmId               sessionHsmId of open sessions (default
//                       "hsm-<internal id>"); "none" leaves it out
//   ttl                 sessionTtlAfterSignSeconds (default 300); "none"
//                       leaves it out
//   validUntil          validUntil (default now + 600 s, in seconds)
//   noDto               "1": getSignSession answers without signSessionDto
//   noSignData          "1": signNoVerify answers without signDataResponse
//   A getSignSession of an unknown id gives SIGN_SESSION_NOT_FOUND, a
//   signNoVerify in a session that is not open SESSION_NOT_FOUND.
using StubControls = std::map<std::string, std::string>;

// One logged request: the body element's local name and namespace, the
// SOAPAction header, every element below the body element by its path of
// local names ("request/devId") with its text, the paths in document
// order, and the HTTP headers (names lower-cased).
struct StubRequest {
    std::string operation;
    std::string ns;
    std::string action;
    std::map<std::string, std::string> fields;
    std::vector<std::string> order;
    std::map<std::string, std::string> headers;

    bool has(const std::string &path) const { return fields.count(path) != 0; }
    std::string field(const std::string &path) const {
        auto it = fields.find(path);
        return it == fields.end() ? std::string() : it->second;
    }
    std::string header(const std::string &lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

enum class StubKey { Rsa2048, P256 };
enum class StubTransport { Tls, Plain };

// The account keys the stubs sign with, made once per test program, and
// their self-signed certificates (CN "Jan Testowy" / "Pieczec Testowa").
struct StubAccountKey {
    std::filesystem::path keyPem;
    std::filesystem::path certPem;
    std::vector<std::uint8_t> certDer;
};

inline const StubAccountKey &stubAccountKey(StubKey kind) {
    struct Keys {
        orvalis::test::TempDir dir;
        StubAccountKey rsa, ec;
        static StubAccountKey make(const orvalis::test::TempDir &dir, const std::string &name,
                                   const std::vector<std::string> &algorithm, const std::string &subject) {
            StubAccountKey key;
            key.keyPem = orvalis::test::opensslGenKey(dir.path(), name, algorithm);
            key.certPem = dir.file(name + ".crt");
            const auto der = dir.file(name + ".der");
            orvalis::test::runChecked({"openssl", "req", "-new", "-x509", "-key", key.keyPem.string(), "-subj",
                                       subject, "-days", "365", "-sha256", "-addext",
                                       "keyUsage=critical,nonRepudiation,digitalSignature", "-out",
                                       key.certPem.string()});
            orvalis::test::runChecked(
                {"openssl", "x509", "-in", key.certPem.string(), "-outform", "DER", "-out", der.string()});
            std::ifstream in(der, std::ios::binary);
            key.certDer.assign(std::istreambuf_iterator<char>(in), {});
            return key;
        }
        Keys()
            : rsa(make(dir, "account-rsa", {"RSA", "-pkeyopt", "rsa_keygen_bits:2048"}, "/C=PL/CN=Jan Testowy")),
              ec(make(dir, "account-ec", {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"},
                      "/C=PL/O=Orvalis test/CN=Pieczec Testowa")) {}
    };
    static Keys keys;
    return kind == StubKey::Rsa2048 ? keys.rsa : keys.ec;
}

// The python side both stubs share: request parsing and logging, controls,
// envelopes, signing; the service's `answer` follows it.
inline constexpr char kStubCommon[] = R"PY(
import base64, http.server, json, os, ssl, subprocess, sys, threading, time, urllib.parse
import xml.etree.ElementTree as ET
port, mode, cert, key, account, control, kind = (int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4],
                                                sys.argv[5], sys.argv[6], sys.argv[7])
ENV11 = 'http://schemas.xmlsoap.org/soap/envelope/'
lock = threading.Lock()

def controls():
    try:
        with open(control) as f:
            return json.load(f)
    except Exception:
        return {}

def local(tag):
    return tag.split('}', 1)[1] if tag.startswith('{') else tag

def namespace(tag):
    return tag[1:].split('}', 1)[0] if tag.startswith('{') else ''

def walk(element, prefix, fields, order):
    for child in element:
        path = prefix + local(child.tag)
        fields[path] = child.text or ''
        order.append(path)
        walk(child, path + '/', fields, order)

def q(text):
    return urllib.parse.quote(text, safe='')

def log(operation, ns, headers, fields, order):
    items = ['REQUEST', q(operation), q(ns), q(headers.get('SOAPAction', ''))]
    items += ['%s=%s' % (q(k), q(v)) for k, v in fields.items()]
    items.append('@order=%s' % q(','.join(order)))
    items += ['@h:%s=%s' % (q(k.lower()), q(v)) for k, v in headers.items()]
    sys.stdout.write('\t'.join(items) + '\n')
    sys.stdout.flush()

def escape(text):
    return str(text).replace('&', '&amp;').replace('<', '&lt;').replace('>', '&gt;')

def envelope(ns, content):
    return ('<?xml version="1.0" encoding="UTF-8"?><S:Envelope xmlns:S="%s" xmlns:ns="%s"><S:Body>%s</S:Body>'
            '</S:Envelope>' % (ENV11, ns, content))

def fault(ns, c, detail):
    return envelope(ns, '<S:Fault><faultcode>S:Server</faultcode><faultstring>%s</faultstring>%s</S:Fault>'
                    % (escape(c.get('faultstring', 'blad')), detail))

def generic_fault(ns, c, fault_text):
    if fault_text == 'nodetail':
        return fault(ns, c, '')
    if fault_text == 'other':
        return fault(ns, c, '<detail><ns:OtherException><code>x</code></ns:OtherException></detail>')
    return None

def sign(data):
    out = subprocess.run(['openssl', 'pkeyutl', '-sign', '-inkey', account], input=data, capture_output=True)
    if out.returncode != 0:
        raise RuntimeError(out.stderr.decode())
    signature = out.stdout
    if kind == 'ec':
        # DER ECDSA-Sig-Value to r || s of 32 bytes each.
        def integer(at):
            length = signature[at + 1]
            value = signature[at + 2:at + 2 + length]
            return value.lstrip(b'\0').rjust(32, b'\0'), at + 2 + length
        at = 2 if signature[1] < 0x80 else 3
        r, at = integer(at)
        s, _ = integer(at)
        signature = r + s
    return signature

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        headers = dict(self.headers.items())
        c = controls()
        try:
            root = ET.fromstring(body)
            call = list(root.find('{%s}Body' % ENV11))[0]
        except Exception as e:
            log('unreadable', '', headers, {'error': str(e)}, [])
            self.reply(400, 'text/plain', 'bad request')
            return
        fields, order = {}, []
        walk(call, '', fields, order)
        operation, ns = local(call.tag), namespace(call.tag)
        log(operation, ns, headers, fields, order)
        if 'silent.' + operation in c:
            time.sleep(600)
            return
        if 'http.' + operation in c:
            self.reply(int(c['http.' + operation]), 'text/plain', 'no soap here')
            return
        with lock:
            status, text = answer(operation, ns, fields, c)
        self.reply(status, 'text/xml', text)
    def reply(self, status, kind, text):
        data = text.encode()
        self.send_response(status)
        self.send_header('Content-Type', kind + '; charset=utf-8')
        self.send_header('Content-Length', str(len(data)))
        self.send_header('Connection', 'close')
        self.end_headers()
        self.wfile.write(data)
        self.close_connection = True
    def log_message(self, *args):
        pass
)PY";

inline constexpr char kSealAnswer[] = R"PY(
sessions = set()
counter = [0]

def seal_fault(ns, c, fault_text):
    generic = generic_fault(ns, c, fault_text)
    if generic:
        return 500, generic
    content = '' if fault_text == '-' else '<code>%s</code>' % escape(fault_text)
    content += '<message>komunikat %s</message>' % escape(fault_text)
    return 500, fault(ns, c, '<detail><ns:WSSignException>%s</ns:WSSignException></detail>' % content)

def answer(operation, ns, fields, c):
    if 'fault.' + operation in c:
        return seal_fault(ns, c, c['fault.' + operation])
    if operation == 'CSCreateSignSession':
        if 'password' in fields:
            if 'password' in c and fields['password'] != c['password']:
                return seal_fault(ns, c, 'WrongPswd')
            token = fields.get('signedAuthToken', '')
            if not token:
                return seal_fault(ns, c, 'AuthTokenIsEmpty')
            if 'authToken' in c and base64.b64decode(token) != base64.b64decode(c['authToken']):
                return seal_fault(ns, c, 'InvalidAuthToken')
        counter[0] += 1
        session = c.get('sessionId', 'seal-session-%d' % counter[0])
        sessions.add(session)
        if c.get('noSessionData') == '1':
            return 200, envelope(ns, '<ns:CSCreateSignSessionResponse/>')
        return 200, envelope(ns, '<ns:CSCreateSignSessionResponse><return><endTime>2030-01-01T00:00:00Z</endTime>'
                             '<sessionId>%s</sessionId></return></ns:CSCreateSignSessionResponse>' % escape(session))
    if operation == 'CSSignDigest':
        if fields.get('sessionId') not in sessions:
            return seal_fault(ns, c, 'NoSignContext')
        if c.get('noreturn') == '1':
            return 200, envelope(ns, '<ns:CSSignDigestResponse/>')
        signature = base64.b64encode(sign(base64.b64decode(fields.get('hash', '')))).decode()
        return 200, envelope(ns, '<ns:CSSignDigestResponse><return>%s</return></ns:CSSignDigestResponse>' % signature)
    if operation == 'CSCloseSignSession':
        sessions.discard(fields.get('sessionId'))
        return 200, envelope(ns, '<ns:CSCloseSignSessionResponse/>')
    return 500, fault(ns, c, '')
)PY";

inline constexpr char kSignSessionAnswer[] = R"PY(
sessions = {}
counter = [0]

def session_fault(ns, c, operation, fault_text):
    generic = generic_fault(ns, c, fault_text)
    if generic:
        return 500, generic
    errors = ''.join('<errors><code>%s</code><message>komunikat %s</message></errors>' % (escape(x), escape(x))
                     for x in fault_text.split(';') if x)
    violations = ''
    for item in c.get('violations.' + operation, '').split(';'):
        if item:
            name, _, message = item.partition(':')
            violations += '<violations><field>%s</field><message>%s</message></violations>' % (
                escape(name), escape(message))
    return 500, fault(ns, c, '<detail><ns:WSSignException><problem><detail>d</detail>%s%s</problem>'
                      '<message>wyjatek</message></ns:WSSignException></detail>' % (violations, errors))

def statuses(c):
    out = []
    for item in c.get('statuses', 'OPEN').split(','):
        name, _, times = item.partition('*')
        out += [name] * (int(times) if times else 1)
    return out or ['OPEN']

def answer(operation, ns, fields, c):
    if 'fault.' + operation in c:
        return session_fault(ns, c, operation, c['fault.' + operation])
    if operation == 'openSignSession':
        counter[0] += 1
        internal = 'internal-%04d' % counter[0]
        wrong = 'pin' in c and fields.get('request/signPin') != c['pin']
        sessions[internal] = {'polls': 0, 'wrong': wrong, 'status': None, 'hsm': None, 'closed': False}
        return 200, envelope(ns, '<ns:openSignSessionResponse><signSessionResponse><signSessionInternalId>%s'
                             '</signSessionInternalId><timeoutSeconds>%s</timeoutSeconds></signSessionResponse>'
                             '</ns:openSignSessionResponse>' % (internal, escape(c.get('timeout', '120'))))
    if operation == 'getSignSession':
        internal = fields.get('sessionId', '')
        if internal not in sessions:
            return session_fault(ns, c, operation, 'SIGN_SESSION_NOT_FOUND')
        if c.get('noDto') == '1':
            return 200, envelope(ns, '<ns:getSignSessionResponse/>')
        session = sessions[internal]
        sequence = statuses(c)
        status = 'WRONG_PIN' if session['wrong'] else sequence[min(session['polls'], len(sequence) - 1)]
        if session['closed']:
            status = 'CLOSED_BY_USER'
        session['polls'] += 1
        session['status'] = status
        dto = '<internalId>%s</internalId>' % internal
        if status in ('OPEN', '3'):
            hsm = c.get('hsmId', 'hsm-' + internal)
            session['hsm'] = hsm
            if hsm != 'none':
                dto += '<sessionHsmId>%s</sessionHsmId>' % escape(hsm)
        dto += '<status>%s</status>' % escape(status)
        dto += '<validUntil>%s</validUntil>' % escape(c.get('validUntil', str(int(time.time()) + 600)))
        if c.get('ttl', '300') != 'none':
            dto += '<sessionTtlAfterSignSeconds>%s</sessionTtlAfterSignSeconds>' % escape(c.get('ttl', '300'))
        return 200, envelope(ns, '<ns:getSignSessionResponse><signSessionDto>%s</signSessionDto>'
                             '</ns:getSignSessionResponse>' % dto)
    if operation == 'signNoVerify':
        hsm = fields.get('sessionHsmId', '')
        if not any(s['hsm'] == hsm and s['status'] in ('OPEN', '3') for s in sessions.values()):
            return session_fault(ns, c, operation, 'SESSION_NOT_FOUND')
        if c.get('noSignData') == '1':
            return 200, envelope(ns, '<ns:signNoVerifyResponse/>')
        signature = base64.b64encode(sign(base64.b64decode(fields.get('request/data', '')))).decode()
        return 200, envelope(ns, '<ns:signNoVerifyResponse><signDataResponse><signData>%s</signData>'
                             '<sessionValidUntil><epochSecond>1</epochSecond></sessionValidUntil>'
                             '</signDataResponse></ns:signNoVerifyResponse>' % signature)
    if operation == 'closeSignSession':
        hsm = fields.get('sessionHsmId', '')
        for s in sessions.values():
            if s['hsm'] == hsm:
                s['status'], s['closed'] = 'CLOSED_BY_USER', True
        return 200, envelope(ns, '<ns:closeSignSessionResponse/>')
    return 500, fault(ns, c, '')
)PY";

// Plain HTTP, or TLS 1.2 (what the engine's TLS resumes) with kSoapTlsServe.
inline constexpr char kStubServePlain[] = R"PY(
server = http.server.HTTPServer(('127.0.0.1', port), Handler)
server.serve_forever()
)PY";

inline constexpr char kStubTlsContext[] = R"PY(
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.maximum_version = ssl.TLSVersion.TLSv1_2
)PY";

namespace stubdetail {

inline std::string unquote(const std::string &text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

inline std::vector<std::string> split(const std::string &text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; (at = text.find(separator, start)) != std::string::npos; start = at + 1)
        parts.push_back(text.substr(start, at - start));
    parts.push_back(text.substr(start));
    return parts;
}

inline std::string jsonString(const std::string &text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace stubdetail

// One stub process; the services below pick its script and path.
class CloudServiceStub {
public:
    CloudServiceStub(const CloudServiceStub &) = delete;
    CloudServiceStub &operator=(const CloudServiceStub &) = delete;
    virtual ~CloudServiceStub() = default;

    int port() const { return port_; }
    // "https://localhost:<port><path>" ("http" for a plain stub).
    std::string address() const { return address(transport_ == StubTransport::Tls ? "https" : "http"); }
    std::string address(const std::string &scheme, const std::string &host = "localhost") const {
        return scheme + "://" + host + ":" + std::to_string(port_) + path_;
    }
    const StubAccountKey &accountKey() const { return stubAccountKey(key_); }
    // The CA of the stub's server certificate (TestPki's), to trust.
    static const std::filesystem::path &caCertPem() { return tls_test::TestPki::get().ca.certPem; }

    void set(const std::string &name, const std::string &value) {
        controls_[name] = value;
        writeControls();
    }
    void clear(const std::string &name) {
        controls_.erase(name);
        writeControls();
    }
    const StubControls &controls() const { return controls_; }

    // Every request so far, in order; with an operation name only its own.
    std::vector<StubRequest> requests(const std::string &operation = {}) const {
        std::vector<StubRequest> out;
        for (const std::string &line : stubdetail::split(peer_->out(), '\n')) {
            const auto items = stubdetail::split(line, '\t');
            if (items.size() < 4 || items[0] != "REQUEST") continue;
            StubRequest request;
            request.operation = stubdetail::unquote(items[1]);
            request.ns = stubdetail::unquote(items[2]);
            request.action = stubdetail::unquote(items[3]);
            for (std::size_t i = 4; i < items.size(); ++i) {
                const std::size_t eq = items[i].find('=');
                if (eq == std::string::npos) continue;
                const std::string name = stubdetail::unquote(items[i].substr(0, eq));
                const std::string value = stubdetail::unquote(items[i].substr(eq + 1));
                if (name == "@order") {
                    if (!value.empty()) request.order = stubdetail::split(value, ',');
                } else if (name.rfind("@h:", 0) == 0) {
                    request.headers[name.substr(3)] = value;
                } else {
                    request.fields[name] = value;
                }
            }
            if (operation.empty() || request.operation == operation) out.push_back(std::move(request));
        }
        return out;
    }
    std::size_t requestCount(const std::string &operation = {}) const { return requests(operation).size(); }
    std::string out() const { return peer_->out(); }
    std::string err() const { return peer_->err(); }

protected:
    CloudServiceStub(const char *answerScript, const char *path, StubKey key, StubTransport transport)
        : path_(path), key_(key), transport_(transport) {
        writeControls();
        std::string script = std::string(kStubCommon) + answerScript;
        script += transport == StubTransport::Tls ? std::string(kStubTlsContext) + kSoapTlsServe : kStubServePlain;
        std::ofstream(dir_.file("stub.py")) << script;
        const auto &pki = tls_test::TestPki::get();
        const std::string account = accountKey().keyPem.string();
        peer_ = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"/usr/bin/python3",
                                                dir_.file("stub.py").string(),
                                                std::to_string(p),
                                                transport == StubTransport::Tls ? "tls" : "plain",
                                                pki.rsaServer.certPem.string(),
                                                pki.rsaServer.keyPem.string(),
                                                account,
                                                dir_.file("controls.json").string(),
                                                key == StubKey::P256 ? "ec" : "rsa"};
            },
            port_);
    }

private:
    void writeControls() {
        std::string json = "{";
        for (const auto &[name, value] : controls_) {
            if (json.size() > 1) json += ",";
            json += stubdetail::jsonString(name) + ":" + stubdetail::jsonString(value);
        }
        json += "}";
        const auto temporary = dir_.file("controls.json.new");
        std::ofstream(temporary) << json;
        std::filesystem::rename(temporary, dir_.file("controls.json"));
    }

    orvalis::test::TempDir dir_;
    std::string path_;
    StubKey key_;
    StubTransport transport_;
    StubControls controls_;
    std::unique_ptr<orvalis::test::PeerProcess> peer_;
    int port_ = 0;
};

class SealServiceStub : public CloudServiceStub {
public:
    explicit SealServiceStub(StubKey key = StubKey::Rsa2048, StubTransport transport = StubTransport::Tls)
        : CloudServiceStub(kSealAnswer, "/services/signService", key, transport) {}
};

class SignSessionServiceStub : public CloudServiceStub {
public:
    explicit SignSessionServiceStub(StubKey key = StubKey::Rsa2048, StubTransport transport = StubTransport::Tls)
        : CloudServiceStub(kSignSessionAnswer, "/ws/zVera", key, transport) {}
};

// The stub, or null with the reason in `why` when its peer cannot start
// (the one case in which a test skips).
template <class Stub, class... Arguments>
std::unique_ptr<Stub> startStub(std::string &why, Arguments &&...arguments) {
    try {
        return std::make_unique<Stub>(std::forward<Arguments>(arguments)...);
    } catch (const std::exception &e) {
        why = std::string("the service stub did not start: ") + e.what();
        return nullptr;
    }
}

}  // namespace cloudtest
