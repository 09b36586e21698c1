#pragma once

// The client socket of the binary certificate and CRL request protocol:
// messages framed on a TCP stream as AA AA AA AA, a little-endian 16-bit
// length and the body, sent from an outgoing queue and parsed into an
// incoming queue. Every wait is a poll bounded by the call's time-out.

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "src/quenzellibs/abs_connection.h"

// A manual-reset event that ends a wait of the socket when set (from any
// thread); it stays set until reset.
class SocketAbortEvent {
public:
    SocketAbortEvent();
    ~SocketAbortEvent();
    SocketAbortEvent(const SocketAbortEvent &) = delete;
    SocketAbortEvent &operator=(const SocketAbortEvent &) = delete;

    void set();
    void reset();
    // A descriptor that polls readable while the event is set.
    int fd() const { return fd_; }

private:
    int fd_ = -1;
};

// Results of MessageClientSocket.
inline constexpr int kMsgOk = 0;
inline constexpr int kMsgError = 1;
inline constexpr int kMsgClosed = 2;      // closed by the peer
inline constexpr int kMsgAborted = 3;     // through the abort event
inline constexpr int kMsgTimeout = 4;
inline constexpr int kMsgNoMemory = 5;
inline constexpr int kMsgTooLarge = 6;    // the bodies received passed maxReceived (CommonError 22)

// One framed message: the whole frame when queued for sending, the body
// when received.
struct FramedMessage {
    std::unique_ptr<std::uint8_t[]> buffer;
    std::uint32_t length = 0;
};

// The receive side of the framing: octets in, complete bodies out. Octets
// other than AA are skipped until four AA in a row; the next two are the
// length; an empty body completes on the octet after its length.
class MessageReceiveParser {
public:
    static constexpr std::uint8_t kSync = 0xAA;

    // Parses `count` octets, appending complete bodies to `out`: 0, 5 when
    // memory fails, 6 when the bodies announced since the last reset pass
    // `limit`.
    int feed(const std::uint8_t *octets, std::size_t count, std::deque<FramedMessage> &out, std::uint64_t limit);
    void reset();

private:
    enum class State { Sync, LengthLow, LengthHigh, Body };

    int parseOctet(std::uint8_t octet, std::deque<FramedMessage> &out, std::uint64_t limit);
    int complete(std::deque<FramedMessage> &out);

    State state_ = State::Sync;
    int syncSeen_ = 0;
    std::uint32_t expected_ = 0;
    std::uint32_t bodyReceived_ = 0;
    std::unique_ptr<std::uint8_t[]> partial_;
    std::uint64_t announced_ = 0;
};

class MessageClientSocket {
public:
    static constexpr std::uint32_t kMaxBody = 65535;

    MessageClientSocket() = default;
    virtual ~MessageClientSocket();
    MessageClientSocket(const MessageClientSocket &) = delete;
    MessageClientSocket &operator=(const MessageClientSocket &) = delete;

    // `address` is a dotted IPv4 address; 1 when already connected.
    int connect(const char *address, int port, std::int32_t timeoutMs, SocketAbortEvent *abortEvent);
    // Frames the body and appends it to the outgoing queue: 1 when not
    // connected or the body is longer than kMaxBody, 5 when memory fails, 0.
    int queueMessage(const std::uint8_t *body, std::uint32_t length);
    // Sends the queued messages in order; replies arriving meanwhile are
    // parsed into the incoming queue.
    int sendQueued(std::int32_t timeoutMs, SocketAbortEvent *abortEvent);
    // The oldest complete incoming message, waiting for one; the caller
    // owns the body (null for an empty one).
    int receiveMessage(std::unique_ptr<std::uint8_t[]> &body, std::uint32_t &length, std::int32_t timeoutMs,
                       SocketAbortEvent *abortEvent);
    // 1 when not connected; else closes and clears everything: 0, or 1 when
    // the close failed.
    int disconnect();

    bool connected() const { return connected_; }

    // The most body octets one connection may deliver (the HTTP body limit
    // of the base library by default): a setting.
    std::uint64_t maxReceived = QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody;

private:
    void reset();
    void closeSocket();
    // One read of up to 1024 octets parsed: 0, 1 read error, 2 closed,
    // 5 memory, 6 limit.
    int receiveAndParse();
    // Polls the socket for `events` and the abort event until `deadline`
    // (milliseconds of a monotonic clock): the socket's revents, 0 on
    // time-out, -1 on abort, -2 when poll fails.
    int waitFor(short events, std::int64_t deadline, SocketAbortEvent *abortEvent);

    int fd_ = -1;
    bool connected_ = false;
    std::deque<FramedMessage> outgoing_;
    std::deque<FramedMessage> incoming_;
    MessageReceiveParser parser_;
    // A failure of the parser, returned once the messages before it are taken.
    int parseFailure_ = kMsgOk;
};
