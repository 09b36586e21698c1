/*
 * Listens on a loopback port that the kernel picks and serves it from one background thread, so
 * that a client under test can connect to it. For each connection the thread builds a Peer and
 * runs a script on it to the end before it accepts the next, so no two scripts run at once. Peer
 * puts sync octets and a length before outgoing bodies and looks for the same in what it receives,
 * through a buffer of its own. The server's destructor joins the thread, so a script that never
 * returns would hold it up.
 */
#pragma once

// A binary-protocol server on 127.0.0.1 for the tests: it accepts the
// connections one after another and hands each to the test's script, which
// reads framed messages and writes raw octets or framed messages.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace pelagor_test {

using Bytes = std::vector<std::uint8_t>;

// One accepted connection.
class Peer {
public:
    explicit Peer(int fd) : fd_(fd) {}
    ~Peer() { close(); }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    void sendRaw(const Bytes &octets) {
        std::size_t sent = 0;
        while (fd_ >= 0 && sent < octets.size()) {
            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a
            // connection closed by the client into an error return, where SIGPIPE would end the
            // test process.
            const ssize_t n = ::send(fd_, octets.data() + sent, octets.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += static_cast<std::size_t>(n);
        }
    }
    static Bytes frame(const Bytes &body) {
        // The length follows the sync octets low octet first: a body of 300, 0x012C, gives 2C 01.
        // Two octets limit a body to 65535.
        Bytes out = {0xAA, 0xAA, 0xAA, 0xAA, static_cast<std::uint8_t>(body.size() & 0xFF),
                     static_cast<std::uint8_t>(body.size() >> 8)};
        out.insert(out.end(), body.begin(), body.end());
        return out;
    }
    void sendMessage(const Bytes &body) { sendRaw(frame(body)); }

    // The next framed message of the client; false when the connection
    // ends or nothing arrives within `timeout`.
    bool readMessage(Bytes &body, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        int sync = 0;
        std::uint8_t octet = 0;
        while (sync < 4) {
            // The timeout holds for each wait for data, not for the message as a whole.
            if (!readOctet(octet, timeout)) return false;
            // Any other octet starts the count again, so stray data before a message is skipped.
            sync = octet == 0xAA ? sync + 1 : 0;
        }
        std::uint8_t low = 0, high = 0;
        if (!readOctet(low, timeout) || !readOctet(high, timeout)) return false;
        body.assign(static_cast<std::size_t>(low | high << 8), 0);
        for (auto &b : body)
            if (!readOctet(b, timeout)) return false;
        return true;
    }
    // True when the client closed the connection within `timeout`.
    bool waitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::uint8_t octet;
        // Data the client still sends is read and dropped; a timeout or an error also ends the
        // loop, but leaves eof_ false.
        while (readOctet(octet, timeout)) {}
        return eof_;
    }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        // Marks the descriptor as closed, so that the destructor does not close it again after a
        // script has.
        fd_ = -1;
    }

private:
    bool readOctet(std::uint8_t &octet, std::chrono::milliseconds timeout) {
        if (next_ == buffer_.size()) {
            if (fd_ < 0) return false;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
            buffer_.resize(65536);
            const ssize_t n = ::recv(fd_, buffer_.data(), buffer_.size(), 0);
            if (n == 0) eof_ = true;
            // Cut to what arrived. After a failure the buffer is empty and the next call polls
            // again.
            buffer_.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
            next_ = 0;
            if (n <= 0) return false;
        }
        octet = buffer_[next_++];
        return true;
    }

    int fd_;
    bool eof_ = false;
    Bytes buffer_;
    std::size_t next_ = 0;
};

class Server {
public:
    using Script = std::function<void(Peer &)>;

    // Runs `scripts` on the connections in turn (the last one again for
    // any further connection).
    explicit Server(std::vector<Script> scripts) : scripts_(std::move(scripts)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero, which lets the kernel choose a free one; getsockname() then reads
        // it back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof a;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 ||
            ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&a), &size) != 0)
            throw std::runtime_error("pelagor test server: no listener");
        port_ = ntohs(a.sin_port);
        // Started last, when the listener and the port are ready for the thread to use.
        thread_ = std::thread([this] { run(); });
    }
    explicit Server(Script script) : Server(std::vector<Script>{std::move(script)}) {}
    ~Server() {
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    int port() const { return port_; }
    int connections() const { return accepted_; }

private:
    void run() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            // The wait ends every 100 ms, so the loop sees stop_ even when no client connects.
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            const std::size_t index = static_cast<std::size_t>(accepted_++);
            Peer peer(fd);
            // With two scripts, the third connection has index 2 and gets the script at index 1
            // again.
            if (!scripts_.empty()) scripts_[index < scripts_.size() ? index : scripts_.size() - 1](peer);
        }
    }

    std::vector<Script> scripts_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> accepted_{0};
    std::thread thread_;
};

}  // namespace pelagor_test
