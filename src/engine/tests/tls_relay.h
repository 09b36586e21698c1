#pragma once

// A TCP relay on 127.0.0.1 in front of a TLS server, for the tests of
// stalling and damaged peers: the client's bytes pass unchanged, the
// server's as the plan of the connection says (held back after a count,
// trickled one byte a second, the first flight rewritten). One connection at
// a time; each takes the plan set last.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace netmgrtest {

struct RelayPlan {
    // Server bytes passed before the relay holds the rest back.
    std::size_t holdAfter = SIZE_MAX;
    // From this server byte on, one byte a second.
    std::size_t trickleFrom = SIZE_MAX;
    // Trickle once the client has sent an application-data record.
    bool trickleAfterClientData = false;
    // With `flightLength` > 0: the server's first that many bytes are
    // gathered and passed on as `rewrite` makes them.
    std::size_t flightLength = 0;
    std::function<std::string(const std::string &)> rewrite;
};

class TlsRelay {
public:
    explicit TlsRelay(int targetPort) : target_(targetPort) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            throw std::runtime_error("relay: listen failed");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { run(); });
    }
    ~TlsRelay() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
    }
    TlsRelay(const TlsRelay &) = delete;
    TlsRelay &operator=(const TlsRelay &) = delete;

    int port() const { return port_; }
    void setPlan(const RelayPlan &plan) {
        std::lock_guard<std::mutex> lock(mutex_);
        plan_ = plan;
    }
    // The server's bytes of the last connection up to the client's second
    // flight (the server's first flight), as they came from the server.
    std::string serverFlight() {
        std::lock_guard<std::mutex> lock(mutex_);
        return flight_;
    }

private:
    using Clock = std::chrono::steady_clock;

    static int connectTo(int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) return fd;
        if (fd >= 0) ::close(fd);
        return -1;
    }

    void run() {
        while (!stop_) {
            pollfd ready{listener_, POLLIN, 0};
            if (::poll(&ready, 1, 100) != 1) continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            const int server = connectTo(target_);
            if (server >= 0) relay(client, server);
            if (server >= 0) ::close(server);
            ::close(client);
        }
    }

    // Pumps one connection until the client closes or the relay stops.
    void relay(int client, int server) {
        RelayPlan plan;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            plan = plan_;
            flight_.clear();
        }
        std::string gathered;      // the server's first flight while it is gathered
        std::string pending;       // server bytes not yet passed on
        std::size_t passed = 0;    // server bytes passed on
        std::size_t received = 0;  // server bytes received
        bool flightDone = false;
        bool serverOpen = true;
        bool trickling = false;
        std::string clientRecord;  // the client's bytes of its current record header
        std::size_t clientRecordLeft = 0;
        Clock::time_point nextTrickle = Clock::now();
        char buffer[16384];
        while (!stop_) {
            pollfd fds[2] = {{client, POLLIN, 0}, {server, static_cast<short>(serverOpen ? POLLIN : 0), 0}};
            if (::poll(fds, 2, 50) < 0) return;
            if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
                if (n <= 0) return;
                if (received > 0) flightDone = true;
                // Record framing of the client's stream: an application-data
                // record starts the trickle when the plan asks for it.
                for (ssize_t i = 0; i < n; ++i) {
                    if (clientRecordLeft > 0) {
                        --clientRecordLeft;
                        continue;
                    }
                    clientRecord.push_back(buffer[i]);
                    if (clientRecord.size() == 5) {
                        if (clientRecord[0] == 23 && plan.trickleAfterClientData) trickling = true;
                        clientRecordLeft = (static_cast<std::uint8_t>(clientRecord[3]) << 8) |
                                           static_cast<std::uint8_t>(clientRecord[4]);
                        clientRecord.clear();
                    }
                }
                if (::send(server, buffer, static_cast<std::size_t>(n), MSG_NOSIGNAL) != n) serverOpen = false;
            }
            if (serverOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t n = ::recv(server, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    serverOpen = false;
                } else {
                    std::string bytes(buffer, static_cast<std::size_t>(n));
                    if (!flightDone) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        flight_ += bytes;
                    }
                    if (received < plan.flightLength) {
                        const std::size_t take = std::min(bytes.size(), plan.flightLength - received);
                        gathered += bytes.substr(0, take);
                        received += take;
                        bytes.erase(0, take);
                        if (received == plan.flightLength) pending += plan.rewrite(gathered);
                    }
                    received += bytes.size();
                    pending += bytes;
                }
            }
            // What may go to the client now.
            std::size_t allowed = pending.size();
            if (passed + allowed > plan.holdAfter) allowed = plan.holdAfter > passed ? plan.holdAfter - passed : 0;
            if (trickling || passed + allowed > plan.trickleFrom) {
                const std::size_t untilTrickle = plan.trickleFrom > passed && !trickling ? plan.trickleFrom - passed : 0;
                allowed = std::min(allowed, untilTrickle);
                if (allowed == 0 && !pending.empty() && passed < plan.holdAfter && Clock::now() >= nextTrickle) {
                    allowed = 1;
                    nextTrickle = Clock::now() + std::chrono::seconds(1);
                }
            }
            if (allowed > 0) {
                const ssize_t sent = ::send(client, pending.data(), allowed, MSG_NOSIGNAL);
                if (sent <= 0) return;
                pending.erase(0, static_cast<std::size_t>(sent));
                passed += static_cast<std::size_t>(sent);
            }
            if (!serverOpen && pending.empty()) return;
        }
    }

    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    RelayPlan plan_;
    std::string flight_;
    std::thread thread_;
};

}  // namespace netmgrtest
