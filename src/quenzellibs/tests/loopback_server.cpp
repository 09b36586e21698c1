/*
 * Provides local TCP endpoints with chosen behaviour for tests: a server that plays a fixed
 * script, a port that refuses, a listener that leaves connects pending, and a running tinyproxy.
 * The plain listeners share one helper that lets the kernel pick the port. The scripted server
 * plays its exchanges in order on its own thread, one connection per exchange, and keeps the
 * requests it read under a mutex so that the test thread can fetch them. Its accept and delay
 * loops watch a stop flag, which the destructor raises before joining.
 */
#include "loopback_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <stdexcept>

namespace quenzellibs_test {

namespace {

int listenOnLoopback(int backlog, int &port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0 at bind, so the kernel picks a free port and getsockname reads it back.
    // The checks run left to right and stop at the first failure.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(fd, backlog) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
        throw std::runtime_error("loopback listener");
    port = ntohs(address.sin_port);
    return fd;
}

// Reads the head and a declared body; gives up after 5 s.
std::string readRequest(int fd) {
    std::string data;
    char buffer[4096];
    std::size_t need = std::string::npos;
    for (int rounds = 0; rounds < 500; ++rounds) {
        if (need != std::string::npos && data.size() >= need) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10) <= 0) continue;
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        data.append(buffer, static_cast<std::size_t>(n));
        const std::size_t end = data.find("\r\n\r\n");
        if (end != std::string::npos && need == std::string::npos) {
            // With the blank line found at offset 56 the head is 60 bytes; a Content-Length of 5
            // makes need 65. The match must lie before end, so body text cannot pass for the
            // header.
            need = end + 4;
            const std::size_t cl = data.find("Content-Length: ");
            if (cl != std::string::npos && cl < end) need += std::stoul(data.substr(cl + 16));
        }
    }
    return data;
}

}  // namespace

ScriptedServer::ScriptedServer(std::vector<Exchange> exchanges) : exchanges_(std::move(exchanges)) {
    listener_ = listenOnLoopback(8, port_);
    // Started last, since run() uses the listener and the script at once.
    thread_ = std::thread([this] { run(); });
}

ScriptedServer::~ScriptedServer() {
    // Must precede join: a script with unused exchanges would otherwise wait for connections for
    // ever.
    stop_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> ScriptedServer::requests() {
    std::lock_guard<std::mutex> guard(mutex_);
    return requests_;
}

void ScriptedServer::run() {
    for (const Exchange &exchange : exchanges_) {
        int fd = -1;
        while (!stop_ && fd < 0) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) == 1) fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        }
        if (fd < 0) return;
        ++accepted_;
        for (int round = 0; round < exchange.rounds; ++round) {
            if (exchange.readRequest) {
                std::string request = readRequest(fd);
                std::lock_guard<std::mutex> guard(mutex_);
                requests_.push_back(std::move(request));
            }
            for (const Step &step : exchange.steps) {
                // Sleeps in 5 ms slices so that a stop cuts a long delay short.
                for (auto end = std::chrono::steady_clock::now() + step.delay;
                     !stop_ && std::chrono::steady_clock::now() < end;)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE. The
                // break leaves this round's steps only.
                if (::send(fd, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) < 0) break;
            }
        }
        for (auto end = std::chrono::steady_clock::now() + exchange.holdOpen;
             !stop_ && std::chrono::steady_clock::now() < end;)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(fd);
    }
}

int closedPort() {
    int port = 0;
    const int fd = listenOnLoopback(1, port);
    ::close(fd);
    return port;
}

FullBacklogListener::FullBacklogListener() {
    listener_ = listenOnLoopback(0, port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    // Connect until one attempt stays pending: the queue is then full.
    for (int i = 0; i < 16; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        fillers_.push_back(fd);
        ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
        pollfd p{fd, POLLOUT, 0};
        // Zero means 200 ms passed with no result; a completed connect reports POLLOUT at once and
        // the loop adds another.
        if (::poll(&p, 1, 200) == 0) return;
    }
    throw std::runtime_error("the listener's backlog does not fill");
}

FullBacklogListener::~FullBacklogListener() {
    for (int fd : fillers_) ::close(fd);
    ::close(listener_);
}

TinyProxy::TinyProxy() {
    // dir_ is declared before peer_ and so destroyed after it, which keeps the config file there
    // while the process object exists.
    peer_ = orvalis::test::PeerProcess::onFreePort(
        [this](int port) {
            const auto conf = dir_.file("tinyproxy.conf");
            std::ofstream(conf) << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 10\n"
                                << "Allow 127.0.0.1\nBasicAuth proxyuser proxypass\nDisableViaHeader Yes\n"
                                << "LogLevel Error\n";
            return std::vector<std::string>{"tinyproxy", "-d", "-c", conf.string()};
        },
        port_);
}

}  // namespace quenzellibs_test
