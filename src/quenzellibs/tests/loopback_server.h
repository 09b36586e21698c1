#pragma once

// A scripted HTTP responder on 127.0.0.1 for the socket and HTTP tests: for
// each connection in turn it reads one request (head and a declared body),
// then sends its steps, each after its delay, and closes (or holds the
// connection open for a while first).

#include <atomic>
#include <memory>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/peer_process.h"
#include "testsupport/tempdir.h"

namespace quenzellibs_test {

struct Step {
    std::string bytes;
    std::chrono::milliseconds delay{0};
};

struct Exchange {
    std::vector<Step> steps;
    std::chrono::milliseconds holdOpen{0};  // before closing
    bool readRequest = true;
    int rounds = 1;  // request and answer rounds on the connection
};

class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<Exchange> exchanges);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer &) = delete;
    ScriptedServer &operator=(const ScriptedServer &) = delete;

    int port() const { return port_; }
    std::vector<std::string> requests();
    int connections() const { return accepted_; }

private:
    void run();

    std::vector<Exchange> exchanges_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// A port on 127.0.0.1 where nothing listens.
int closedPort();

// A listener whose backlog is full, so that a new connect neither completes
// nor fails: stands in for a host that does not answer.
class FullBacklogListener {
public:
    FullBacklogListener();
    ~FullBacklogListener();
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

// tinyproxy on 127.0.0.1 with Basic authorization proxyuser:proxypass.
class TinyProxy {
public:
    TinyProxy();
    int port() const { return port_; }

private:
    orvalis::test::TempDir dir_;
    int port_ = 0;
    std::unique_ptr<orvalis::test::PeerProcess> peer_;
};

}  // namespace quenzellibs_test
