#pragma once

// Loopback peers of the HTTP tests: a python3 http.server that also answers
// configured redirects and echoes POST bodies, and tinyproxy with or without
// Basic authentication.

#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace netmgrtest {

// GET of a path in `redirects` answers its status and Location ("{port}"
// stands for the server's port); other paths are files of the folder.
// POST answers "echo:" and the body.
inline const char kHttpServerScript[] = R"PY(
import http.server, json, sys
port, root, routes = int(sys.argv[1]), sys.argv[2], json.load(open(sys.argv[3]))
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def do_GET(self):
        sys.stdout.write('GET %s UA=%s\n' % (self.path, self.headers.get('User-Agent')))
        sys.stdout.flush()
        if self.path in routes:
            status, location = routes[self.path]
            self.send_response(status)
            self.send_header('Location', location.replace('{port}', str(port)))
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        super().do_GET()
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        sys.stdout.write('POST %s Connection=%s\n' % (self.path, self.headers.get('Connection')))
        sys.stdout.flush()
        if self.path in routes:
            self.send_response(routes[self.path][0])
            self.send_header('Location', routes[self.path][1])
            self.send_header('Content-Length', '0')
            self.end_headers()
            return
        answer = b'echo:' + body
        self.send_response(200)
        self.send_header('Content-Length', str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
)PY";

class HttpServer {
public:
    // `files`: name and content; `redirects`: path, status and Location.
    HttpServer(const std::map<std::string, std::string> &files,
               const std::vector<std::pair<std::string, std::pair<int, std::string>>> &redirects) {
        for (const auto &[name, content] : files) std::ofstream(dir_.file(name), std::ios::binary) << content;
        std::ofstream(dir_.file("server.py")) << kHttpServerScript;
        std::ofstream routes(dir_.file("routes.json"));
        routes << "{";
        const char *separator = "";
        for (const auto &[path, answer] : redirects) {
            routes << separator << "\"" << path << "\": [" << answer.first << ", \"" << answer.second << "\"]";
            separator = ", ";
        }
        routes << "}";
        routes.close();
        peer_ = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                return std::vector<std::string>{"/usr/bin/python3", dir_.file("server.py").string(), std::to_string(p),
                                                dir_.path().string(), dir_.file("routes.json").string()};
            },
            port_);
    }
    int port() const { return port_; }
    std::string url(const std::string &path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    std::string requests() const { return peer_->out(); }

private:
    orvalis::test::TempDir dir_;
    std::unique_ptr<orvalis::test::PeerProcess> peer_;
    int port_ = 0;
};

class TinyProxy {
public:
    // With a user, the proxy asks Basic authentication.
    explicit TinyProxy(const std::string &user = "", const std::string &password = "") {
        peer_ = orvalis::test::PeerProcess::onFreePort(
            [&](int p) {
                const auto conf = dir_.file("tinyproxy.conf");
                std::ofstream out(conf);
                out << "Port " << p << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\nAllow 127.0.0.1\n"
                    << "DisableViaHeader Yes\nLogLevel Connect\n";
                if (!user.empty()) out << "BasicAuth " << user << " " << password << "\n";
                return std::vector<std::string>{"tinyproxy", "-d", "-c", conf.string()};
            },
            port_);
    }
    int port() const { return port_; }
    // The proxy's log lines of the connections it took.
    std::string connections() const {
        std::istringstream log(peer_->out() + peer_->err());
        std::string lines;
        for (std::string line; std::getline(log, line);)
            if (line.rfind("CONNECT ", 0) == 0) lines += line + "\n";
        return lines;
    }

private:
    orvalis::test::TempDir dir_;
    std::unique_ptr<orvalis::test::PeerProcess> peer_;
    int port_ = 0;
};

}  // namespace netmgrtest
