#pragma once

// A python3 HTTP(S) endpoint of the REST clients' tests, scripted per case:
// each path answers its route (status, body, headers; "{port}" in a header
// stands for the stub's port), "/hop/<n>/<rest>" redirects to
// "/hop/<n-1>/<rest>" until n is 0. Every request is printed as one JSON
// line: method, path, query, headers, the multipart parts as python's
// email package reads them, a form body as its text, and the JSON request
// as json.loads reads it (members as [name, value] pairs, in order).

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "libutils/src/base64.h"
#include "src/tls/tests/tls_test_pki.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace resttest {

inline const char kStubScript[] = R"PY(
import http.server, json, re, ssl, sys
from email import policy
from email.parser import BytesParser
port, routes_file = int(sys.argv[1]), sys.argv[2]
def pairs(items):
    return [list(item) for item in items]
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.1'
    def body(self):
        if self.headers.get('Transfer-Encoding', '').lower() == 'chunked':
            data = b''
            while True:
                size = int(self.rfile.readline().strip(), 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        return self.rfile.read(int(self.headers.get('Content-Length', 0)))
    def record(self, data):
        path, _, query = self.path.partition('?')
        entry = {'method': self.command, 'path': path, 'query': query,
                 'headers': {k.lower(): v for k, v in self.headers.items()}}
        kind = self.headers.get('Content-Type', '')
        if not data:
            pass
        elif kind.startswith('multipart/'):
            message = BytesParser(policy=policy.HTTP).parsebytes(
                b'Content-Type: ' + kind.encode() + b'\r\n\r\n' + data)
            entry['parts'] = []
            for part in message.iter_parts():
                content = part.get_payload(decode=True)
                item = {'name': part.get_param('name', header='content-disposition'),
                        'filename': part.get_filename(), 'content': content.decode('utf-8', 'replace')}
                if item['name'] == 'request':
                    item['json'] = json.loads(content.decode('utf-8'), object_pairs_hook=pairs)
                entry['parts'].append(item)
        elif kind.startswith('application/x-www-form-urlencoded'):
            entry['form'] = data.decode('latin-1')
        elif kind.startswith('application/json'):
            entry['raw'] = data.decode('utf-8')
            entry['json'] = json.loads(data.decode('utf-8'), object_pairs_hook=pairs)
        sys.stdout.write(json.dumps(entry) + '\n')
        sys.stdout.flush()
    def answer(self):
        self.record(self.body() if self.command == 'POST' else b'')
        path, _, query = self.path.partition('?')
        hop = re.match(r'^/hop/(\d+)(/.*)$', path)
        if hop and int(hop.group(1)) > 0:
            target = '/hop/%d%s' % (int(hop.group(1)) - 1, hop.group(2)) + ('?' + query if query else '')
            route = {'status': 302, 'headers': {'Location': target}}
        else:
            route = json.load(open(routes_file)).get(hop.group(2) if hop else path,
                                                    {'status': 404, 'body': 'no route'})
        body = (route.get('body', '') * route.get('repeat', 1)).encode('latin-1')
        self.send_response(route['status'])
        for name, value in route.get('headers', {}).items():
            self.send_header(name, value.replace('{port}', str(port)))
        if route.get('noLength'):
            self.send_header('Connection', 'close')
            self.close_connection = True
        else:
            self.send_header('Content-Length', str(len(body)))
        self.end_headers()
        self.wfile.write(body)
    do_GET = answer
    do_POST = answer
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(('127.0.0.1', port), Handler)
if len(sys.argv) > 3:
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[3], sys.argv[4])
    server.socket = context.wrap_socket(server.socket, server_side=True)
server.serve_forever()
)PY";

// The platform's "Root" store holds the test CA only.
inline void trustTestCa() { ::setenv("ORVALIS_CERTSTORE_ROOT", tls_test::TestPki::get().ca.certPem.c_str(), 1); }

class RestStub {
public:
    // HTTPS with `cert` (the test CA's localhost certificate by default);
    // plain HTTP with `plain`.
    explicit RestStub(bool plain = false, const orvalis::test::OpensslCert *cert = nullptr) {
        trustTestCa();
        if (!cert) cert = &tls_test::TestPki::get().rsaServer;
        scheme_ = plain ? "http" : "https";
        std::ofstream(dir_.file("stub.py")) << kStubScript;
        writeRoutes();
        peer_ = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                std::vector<std::string> argv{"/usr/bin/python3", dir_.file("stub.py").string(), std::to_string(p),
                                              dir_.file("routes.json").string()};
                if (!plain) {
                    argv.push_back(cert->certPem.string());
                    argv.push_back(cert->keyPem.string());
                }
                return argv;
            },
            port_);
    }

    // The answer of `path` from now on.
    void route(const std::string &path, int status, const std::string &body = "",
               const std::map<std::string, std::string> &headers = {}, int repeat = 1, bool noLength = false) {
        // Each byte as the code point of its value: the stub writes it back
        // as that byte.
        std::string bytes;
        for (const char c : body) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte < 0x80) {
                bytes += c;
            } else {
                bytes += static_cast<char>(0xC0 | (byte >> 6));
                bytes += static_cast<char>(0x80 | (byte & 0x3F));
            }
        }
        nlohmann::json entry{{"status", status}, {"body", bytes}, {"headers", headers}, {"repeat", repeat}};
        if (noLength) entry["noLength"] = true;
        routes_[path] = entry;
        writeRoutes();
    }

    // scheme://host:port plus `path`.
    std::string url(const std::string &path = "", const std::string &host = "localhost") const {
        return scheme_ + "://" + host + ":" + std::to_string(port_) + path;
    }
    int port() const { return port_; }

    // The requests so far, oldest first.
    std::vector<nlohmann::json> requests() const {
        std::vector<nlohmann::json> all;
        std::istringstream lines(peer_->out());
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) all.push_back(nlohmann::json::parse(line));
        return all;
    }
    // The latest request; fails the test when there is none.
    nlohmann::json last() const {
        const auto all = requests();
        if (all.empty()) {
            ADD_FAILURE() << "no request reached the stub";
            return nlohmann::json::object();
        }
        return all.back();
    }

private:
    void writeRoutes() { std::ofstream(dir_.file("routes.json")) << routes_.dump(); }

    orvalis::test::TempDir dir_;
    nlohmann::json routes_ = nlohmann::json::object();
    std::string scheme_;
    std::unique_ptr<orvalis::test::PeerProcess> peer_;
    int port_ = 0;
};

// The "Basic" header of `user` and `password`.
inline std::string basicAuthorization(const std::string &user, const std::string &password) {
    const std::string pair = user + ":" + password;
    const auto length = static_cast<std::int32_t>(pair.size());
    std::string text(static_cast<std::size_t>(base64Encode(pair.data(), length, nullptr)), '\0');
    base64Encode(pair.data(), length, text.data());
    return "Basic " + text;
}

}  // namespace resttest
