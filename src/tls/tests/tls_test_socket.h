/*
 * Opens, feeds and drains blocking TCP sockets on the loopback address for tests that play one
 * side of a connection. A Listener binds first and publishes its port, connectTo() reaches that
 * port, and accept() yields the other end. Descriptors returned by connectTo() and accept() belong
 * to the caller; Listener closes just its own.
 */
#pragma once

// Blocking socket helpers of the handshake tests, on 127.0.0.1.

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "src/tls/tls_buffer.h"

namespace tls_test {

inline int connectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

inline void sendAll(int fd, const TLSAPI::ByteVector &bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        // The kernel may take fewer bytes than offered, hence the loop. MSG_NOSIGNAL turns a write
        // to a closed peer into an error return instead of a SIGPIPE that would end the test
        // program.
        const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0) throw std::runtime_error("send failed");
        done += static_cast<std::size_t>(n);
    }
}

// Bytes from the peer; empty on close or after 10 s.
inline TLSAPI::ByteVector receive(int fd) {
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1) return {};
    TLSAPI::ByteVector bytes(32768);
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    // One read returns what has arrived, up to 32768 bytes, so a message may need several calls.
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
}

// A socket listening on 127.0.0.1 at a port the kernel picks.
class Listener {
public:
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
            throw std::runtime_error("listen failed");
        // The port was left 0 for bind(), so the chosen one is known only after getsockname() has
        // overwritten `address`.
        port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(fd); }
    // A copy would close the same descriptor twice.
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;

    // The next connection, or -1 after 10 s.
    int accept() const {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10000) != 1) return -1;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }

    int fd = -1;
    int port = 0;
};

}  // namespace tls_test
