#include "src/netclients/msgclientsocket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <new>


namespace {

constexpr int kReadChunk = 1024;

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t deadlineAfter(std::int32_t timeoutMs) { return nowMs() + (timeoutMs > 0 ? timeoutMs : 0); }

}  // namespace

SocketAbortEvent::SocketAbortEvent() {
    fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd_ < 0) throw std::bad_alloc();
}

SocketAbortEvent::~SocketAbortEvent() {
    if (fd_ >= 0) ::close(fd_);
}

void SocketAbortEvent::set() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_, &one, sizeof one);
}

void SocketAbortEvent::reset() {
    std::uint64_t value = 0;
    [[maybe_unused]] const ssize_t n = ::read(fd_, &value, sizeof value);
}

void MessageReceiveParser::reset() {
    state_ = State::Sync;
    syncSeen_ = 0;
    expected_ = 0;
    bodyReceived_ = 0;
    partial_.reset();
    announced_ = 0;
}

int MessageReceiveParser::feed(const std::uint8_t *octets, std::size_t count, std::deque<FramedMessage> &out,
                               std::uint64_t limit) {
    for (std::size_t i = 0; i < count; ++i) {
        const int r = parseOctet(octets[i], out, limit);
        if (r != kMsgOk) return r;
    }
    return kMsgOk;
}

int MessageReceiveParser::complete(std::deque<FramedMessage> &out) {
    FramedMessage m;
    m.buffer = std::move(partial_);
    m.length = expected_;
    try {
        out.push_back(std::move(m));
    } catch (const std::bad_alloc &) {
        return kMsgNoMemory;
    }
    state_ = State::Sync;
    syncSeen_ = 0;
    return kMsgOk;
}

int MessageReceiveParser::parseOctet(std::uint8_t octet, std::deque<FramedMessage> &out, std::uint64_t limit) {
    switch (state_) {
    case State::Sync:
        syncSeen_ = octet == kSync ? syncSeen_ + 1 : 0;
        if (syncSeen_ == 4) state_ = State::LengthLow;
        return kMsgOk;
    case State::LengthLow:
        expected_ = octet;
        state_ = State::LengthHigh;
        return kMsgOk;
    case State::LengthHigh:
        expected_ |= static_cast<std::uint32_t>(octet) << 8;
        announced_ += expected_;
        if (announced_ > limit) return kMsgTooLarge;
        partial_.reset(expected_ > 0 ? new (std::nothrow) std::uint8_t[expected_] : nullptr);
        if (expected_ > 0 && !partial_) return kMsgNoMemory;
        bodyReceived_ = 0;
        state_ = State::Body;
        return kMsgOk;
    case State::Body:
        if (bodyReceived_ == expected_) {
            // An empty body completes on the octet after its length, which
            // then belongs to the stream that follows.
            const int r = complete(out);
            return r != kMsgOk ? r : parseOctet(octet, out, limit);
        }
        partial_[bodyReceived_++] = octet;
        return bodyReceived_ == expected_ ? complete(out) : kMsgOk;
    }
    return kMsgError;
}

MessageClientSocket::~MessageClientSocket() { closeSocket(); }

void MessageClientSocket::closeSocket() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connected_ = false;
}

void MessageClientSocket::reset() {
    closeSocket();
    outgoing_.clear();
    incoming_.clear();
    parser_.reset();
    parseFailure_ = kMsgOk;
}

int MessageClientSocket::waitFor(short events, std::int64_t deadline, SocketAbortEvent *abortEvent) {
    pollfd fds[2] = {{fd_, events, 0}, {abortEvent ? abortEvent->fd() : -1, POLLIN, 0}};
    while (true) {
        const std::int64_t left = deadline - nowMs();
        const int r = ::poll(fds, abortEvent ? 2 : 1, left > 0 ? static_cast<int>(left) : 0);
        if (r < 0) {
            if (errno == EINTR) continue;
            return -2;
        }
        if (abortEvent && (fds[1].revents & POLLIN)) return -1;
        if (r == 0) return 0;
        if (fds[0].revents != 0) return fds[0].revents;
    }
}

int MessageClientSocket::connect(const char *address, int port, std::int32_t timeoutMs,
                                 SocketAbortEvent *abortEvent) {
    if (connected_) return kMsgError;
    reset();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    if (!address || port <= 0 || port > 65535 || ::inet_pton(AF_INET, address, &to.sin_addr) != 1) return kMsgError;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return kMsgError;
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    if (::connect(fd_, reinterpret_cast<const sockaddr *>(&to), sizeof to) != 0 && errno != EINPROGRESS) {
        closeSocket();
        return kMsgError;
    }
    const int ready = waitFor(POLLOUT, deadline, abortEvent);
    int result = kMsgError;
    if (ready == 0) {
        result = kMsgTimeout;
    } else if (ready == -1) {
        result = kMsgAborted;
    } else if (ready > 0) {
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) result = kMsgOk;
    }
    if (result != kMsgOk) {
        closeSocket();
        return result;
    }
    connected_ = true;
    return kMsgOk;
}

int MessageClientSocket::queueMessage(const std::uint8_t *body, std::uint32_t length) {
    if (!connected_ || length > kMaxBody || (length > 0 && !body)) return kMsgError;
    FramedMessage m;
    m.length = length + 6;
    m.buffer.reset(new (std::nothrow) std::uint8_t[m.length]);
    if (!m.buffer) return kMsgNoMemory;
    std::memset(m.buffer.get(), MessageReceiveParser::kSync, 4);
    m.buffer[4] = static_cast<std::uint8_t>(length & 0xFF);
    m.buffer[5] = static_cast<std::uint8_t>(length >> 8);
    if (length > 0) std::memcpy(m.buffer.get() + 6, body, length);
    try {
        outgoing_.push_back(std::move(m));
    } catch (const std::bad_alloc &) {
        return kMsgNoMemory;
    }
    return kMsgOk;
}

int MessageClientSocket::receiveAndParse() {
    std::uint8_t chunk[kReadChunk];
    ssize_t n;
    do {
        n = ::recv(fd_, chunk, sizeof chunk, 0);
    } while (n < 0 && errno == EINTR);
    if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK ? kMsgOk : kMsgError;
    if (n == 0) return kMsgClosed;
    return parser_.feed(chunk, static_cast<std::size_t>(n), incoming_, maxReceived);
}

int MessageClientSocket::sendQueued(std::int32_t timeoutMs, SocketAbortEvent *abortEvent) {
    if (!connected_) return kMsgError;
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    while (!outgoing_.empty()) {
        FramedMessage &m = outgoing_.front();
        std::uint32_t sent = 0;
        while (sent < m.length) {
            const ssize_t n = ::send(fd_, m.buffer.get() + sent, m.length - sent, MSG_NOSIGNAL);
            if (n > 0) {
                sent += static_cast<std::uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return errno == EPIPE ? kMsgClosed : kMsgError;
            const int ready = waitFor(POLLOUT | POLLIN, deadline, abortEvent);
            if (ready == 0) return kMsgTimeout;
            if (ready == -1) return kMsgAborted;
            if (ready < 0 || (ready & POLLERR)) return kMsgError;
            if (ready & POLLIN) {
                const int r = receiveAndParse();
                if (r != kMsgOk) return parseFailure_ = r;
            } else if (ready & POLLHUP) {
                return kMsgClosed;
            }
        }
        outgoing_.pop_front();
    }
    return kMsgOk;
}

int MessageClientSocket::receiveMessage(std::unique_ptr<std::uint8_t[]> &body, std::uint32_t &length,
                                        std::int32_t timeoutMs, SocketAbortEvent *abortEvent) {
    body.reset();
    length = 0;
    if (!connected_ && incoming_.empty()) return kMsgError;
    const std::int64_t deadline = deadlineAfter(timeoutMs);
    while (incoming_.empty()) {
        if (parseFailure_ != kMsgOk) return parseFailure_;
        const int ready = waitFor(POLLIN, deadline, abortEvent);
        int result = kMsgOk;
        if (ready == 0) {
            result = kMsgTimeout;
        } else if (ready == -1) {
            result = kMsgAborted;
        } else if (ready < 0 || (ready & (POLLERR | POLLNVAL))) {
            result = kMsgError;
        } else if (ready & POLLIN) {
            // A parser failure leaves the socket open; the messages complete
            // before it are delivered first.
            const int r = receiveAndParse();
            if (r != kMsgOk) {
                parseFailure_ = r;
                if (incoming_.empty()) return r;
            }
            continue;
        } else {
            result = kMsgClosed;
        }
        closeSocket();
        return result;
    }
    FramedMessage &m = incoming_.front();
    body = std::move(m.buffer);
    length = m.length;
    incoming_.pop_front();
    return kMsgOk;
}

int MessageClientSocket::disconnect() {
    if (!connected_) return kMsgError;
    const int r = ::close(fd_);
    fd_ = -1;
    reset();
    return r == 0 ? kMsgOk : kMsgError;
}
