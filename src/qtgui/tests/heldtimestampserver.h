#pragma once

// A python3 timestamp service on loopback for one test, in front of a real
// authority: each query is forwarded to `upstream` and its answer given
// back, but only once the test has released a hold it put on the service.
// Each query is written to its stdout as "asked", each answer given as
// "answered". It ends with the test's process, also with one that ends
// without stopping it.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

class HeldTimestampServer {
public:
    explicit HeldTimestampServer(const std::string &upstream)
    {
        std::ofstream(folder_.file("server.py")) << kScript;
        process_ = orvalis::test::PeerProcess::onFreePort(
            [this, upstream](int port) {
                return std::vector<std::string>{"/usr/bin/python3", folder_.file("server.py").string(),
                                                std::to_string(port), folder_.path().string(), upstream};
            },
            port_);
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // Answers wait from now on until release().
    void hold() const { std::ofstream(folder_.file("hold")) << "hold"; }
    void release() const { std::filesystem::remove(folder_.file("hold")); }
    int asked() const { return count("asked\n"); }
    int answered() const { return count("answered\n"); }

private:
    int count(const std::string &line) const
    {
        const std::string out = process_->out();
        int found = 0;
        for (std::size_t at = out.find(line); at != std::string::npos; at = out.find(line, at + 1))
            ++found;
        return found;
    }

    static constexpr const char *kScript = R"PY(
import http.server, os, sys, threading, time, urllib.request
port, root, upstream = int(sys.argv[1]), sys.argv[2], sys.argv[3]
# Gone with the test, also when it ends without stopping the service.
parent = os.getppid()
def watch_parent():
    while os.getppid() == parent:
        time.sleep(0.2)
    os._exit(0)
threading.Thread(target=watch_parent, daemon=True).start()
class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = 'HTTP/1.0'
    def do_POST(self):
        body = self.rfile.read(int(self.headers.get('Content-Length', '0')))
        sys.stdout.write('asked\n')
        sys.stdout.flush()
        while os.path.exists(os.path.join(root, 'hold')):
            time.sleep(0.02)
        kind = self.headers.get('Content-Type', 'application/timestamp-query')
        answer = urllib.request.urlopen(urllib.request.Request(upstream, data=body, headers={'Content-Type': kind})).read()
        try:
            self.send_response(200)
            self.send_header('Content-Type', 'application/timestamp-reply')
            self.send_header('Content-Length', str(len(answer)))
            self.end_headers()
            self.wfile.write(answer)
            self.wfile.flush()
        except OSError:
            pass
        sys.stdout.write('answered\n')
        sys.stdout.flush()
    def log_message(self, *args): pass
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
)PY";

    orvalis::test::TempDir folder_;
    int port_ = 0;
    std::unique_ptr<orvalis::test::PeerProcess> process_;
};
