/*
 * Collects what a borrowed socket delivers in one string and hands it out line by line, with
 * receiveBudget as the time limit. readLine searches the unread part from readPos_ on for a line
 * feed; when there is none it calls receiveOnce for another block and charges the time through
 * spend. A socket has to be attached first: without one sending throws, while receiving returns a
 * code. Bytes already consumed stay in the buffer until resetForResponse drops them.
 */
#include "src/quenzellibs/abs_connection.h"

#include <chrono>
#include <climits>
#include <cstring>

namespace QUENZELLIBS {

namespace {

// A fatal protocol_version alert of TLS 1.0: the peer speaks TLS.
constexpr unsigned char kTlsAlert[] = {0x15, 0x03, 0x01, 0x00, 0x02, 0x02, 0x46};

std::string lowered(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

Abs_Connection::Abs_Connection() : block_(new char[kBlockSize]) {}

void Abs_Connection::attach(Abs_Socket *socket) {
    socket_ = socket;
    buffer_.clear();
    readPos_ = 0;
}

void Abs_Connection::resetForResponse(std::uint32_t reserve, bool clear) {
    if (clear) {
        buffer_.clear();
        buffer_.reserve(reserve);
    } else {
        // With 100 bytes held and readPos_ at 60, the first 60 go and the other 40 become the
        // start of the next response.
        buffer_.erase(0, readPos_ < buffer_.size() ? readPos_ : buffer_.size());
    }
    readPos_ = 0;
}

void Abs_Connection::sendCounted(const void *buffer, int length) {
    if (!socket_) throw abs_socket_exception("Abs_Connection: brak gniazda");
    socket_->send(buffer, length);
}

bool Abs_Connection::isIdleUsable() {
    if (!socket_) return false;
    try {
        return socket_->wait(1, 0) != kWaitReadable;
    } catch (const abs_socket_exception &) {
        return false;
    }
}

void Abs_Connection::localAddress(sockaddr_in *address) {
    if (!socket_) throw abs_socket_exception("Abs_Connection: brak gniazda");
    socket_->localAddress(address);
}

std::int64_t Abs_Connection::GetClock() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::uint32_t Abs_Connection::elapsedMs(std::int64_t start) {
    const std::int64_t elapsed = GetClock() - start;
    return elapsed <= 0 ? 0 : elapsed > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(elapsed);
}

void Abs_Connection::spend(std::int64_t since) {
    const std::uint32_t elapsed = elapsedMs(since);
    // Stops at 0 because the unsigned budget would wrap round: 5000 less 1200 leaves 3800, but 300
    // less 450 gives 0.
    receiveBudget = elapsed >= receiveBudget ? 0 : receiveBudget - elapsed;
}

int Abs_Connection::receiveOnce() {
    if (receiveBudget == 0) return kReadTimeout;
    if (!socket_) return kReadError;
    const int w = socket_->wait(1, receiveBudget > INT_MAX ? INT_MAX : static_cast<int>(receiveBudget));
    if (w == kWaitTimeout) return kReadTimeout;
    if (w != kWaitReadable) return kReadError;
    const int n = socket_->recv(block_.get(), static_cast<int>(kBlockSize));
    // recv applies the socket's own ioTimeout and deadline too, so it can still time out after the
    // wait above found data.
    if (n == -2) return kReadTimeout;
    if (n < 0) return kReadError;
    if (n == 0) return kReadPeerClosed;
    if (n == sizeof kTlsAlert && std::memcmp(block_.get(), kTlsAlert, sizeof kTlsAlert) == 0) return kReadTlsAlert;
    buffer_.append(block_.get(), static_cast<std::size_t>(n));
    return kReadOk;
}

int Abs_Connection::readLine(std::string &line, bool &crlf) {
    crlf = false;
    std::int64_t start = GetClock();
    bool needReceive = false;
    for (;;) {
        if (readPos_ > buffer_.size()) return kReadError;
        // needReceive means that the unread bytes hold no line feed; without it the loop would
        // search the same bytes forever.
        if (readPos_ == buffer_.size() || needReceive) {
            const int r = receiveOnce();
            spend(start);
            if (r != kReadOk) return r;
            needReceive = false;
        }
        const std::size_t lf = buffer_.find('\n', readPos_);
        if (lf != std::string::npos) {
            std::size_t end = lf;
            // The test against readPos_ keeps the look back inside this line. For "ab\r\n" at
            // position 0, lf is 3, end becomes 2 and readPos_ moves to 4.
            if (lf > readPos_ && buffer_[lf - 1] == '\r') {
                crlf = true;
                --end;
            }
            if (end - readPos_ > kMaxLine) return kReadLineTooLong;
            line.assign(buffer_, readPos_, end - readPos_);
            readPos_ = static_cast<std::uint32_t>(lf + 1);
            return kReadOk;
        }
        if (buffer_.size() - readPos_ > kMaxLine) return kReadLineTooLong;
        start = GetClock();
        needReceive = true;
    }
}

std::string Abs_Http_Connection::getHeader(const std::string &name) const {
    const std::string key = lowered(name);
    if (key == "host") return host_;
    if (key == "from") return from_;
    if (key == "user-agent") return userAgent_;
    if (key == "connection") return connection_;
    if (key == "content-encoding") return contentEncoding_;
    if (key == "content-type") return contentType_;
    return {};
}

}  // namespace QUENZELLIBS
