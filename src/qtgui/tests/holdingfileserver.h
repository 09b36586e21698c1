/*
 * Lets a test decide when a download gets its answer. The constructor writes a script into a
 * temporary folder and starts it; after that the two sides meet only through that folder and the
 * server's stdout. Files and hold markers put there take effect on the running server, and
 * requests are read back from its output. A hold must be in place before the request arrives, or
 * the answer may already be out.
 */
#pragma once

// A python3 HTTP server on loopback for one test: it serves the files of a
// private folder, and a GET of "x" waits while "x.hold" exists there. Each
// request is written to its stdout before it is answered.

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/cert_oracle.h"
#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

class HoldingFileServer {
public:
    HoldingFileServer()
    {
        // The temporary stream closes at the end of this statement, so the script is whole on disk
        // before python3 opens it.
        std::ofstream(folder_.file("server.py")) << kScript;
        process_ = orvalis::test::PeerProcess::onFreePort(
            [this](int port) {
                return std::vector<std::string>{"/usr/bin/python3", folder_.file("server.py").string(),
                                                std::to_string(port), folder_.path().string()};
            },
            port_);
    }

    // "http://127.0.0.1:<port>/" followed by `name`.
    std::string url(const std::string &name) const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + name;
    }
    void serve(const std::string &name, const std::vector<std::uint8_t> &content) const
    {
        orvalis::test::writeFile(folder_.file(name), content);
    }
    void hold(const std::string &name) const { std::ofstream(folder_.file(name + ".hold")) << "hold"; }
    void release(const std::string &name) const { std::filesystem::remove(folder_.file(name + ".hold")); }
    bool requested(const std::string &name) const
    {
        // The newline ends the match at the full name: a logged "GET /a.crl" does not count as a
        // request for "a".
        return process_->out().find("GET /" + name + "\n") != std::string::npos;
    }
    std::string log() const { return process_->out(); }

private:
    // Requests run on their own threads, so a held GET does not block the others. The flush makes
    // its line readable while it still waits, polling for the marker every 20 ms.
    static constexpr const char *kScript = R"PY(
import http.server, os, sys, time
port, root = int(sys.argv[1]), sys.argv[2]
class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=root, **k)
    def do_GET(self):
        sys.stdout.write('GET %s\n' % self.path)
        sys.stdout.flush()
        hold = os.path.join(root, self.path.lstrip('/') + '.hold')
        while os.path.exists(hold):
            time.sleep(0.02)
        super().do_GET()
    def log_message(self, *a):
        pass
http.server.ThreadingHTTPServer(('127.0.0.1', port), Handler).serve_forever()
)PY";

    // Declared before process_ and so destroyed after it: the folder outlasts the process object
    // whose server reads from it.
    orvalis::test::TempDir folder_;
    int port_ = 0;
    std::unique_ptr<orvalis::test::PeerProcess> process_;
};
