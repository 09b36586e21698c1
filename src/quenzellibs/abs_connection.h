#pragma once

// One socket's receive buffer read in CRLF-terminated lines under a time
// budget, and the fields of one HTTP response.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "src/quenzellibs/abs_socket.h"

namespace QUENZELLIBS {

// Results of Abs_Connection::receiveOnce and Abs_Connection::readLine.
inline constexpr int kReadOk = 0;
inline constexpr int kReadTimeout = 1;
inline constexpr int kReadBodyTooLarge = 5;
inline constexpr int kReadBadBody = 16;
inline constexpr int kReadLineTooLong = 32;
inline constexpr int kReadPeerClosed = 64;
inline constexpr int kReadError = 128;
inline constexpr int kReadTlsAlert = 256;

class Abs_Connection {
public:
    static constexpr std::uint32_t kBlockSize = 81920;
    static constexpr std::uint32_t kMaxLine = 10240;

    Abs_Connection();
    virtual ~Abs_Connection() = default;
    Abs_Connection(const Abs_Connection &) = delete;
    Abs_Connection &operator=(const Abs_Connection &) = delete;

    virtual void close() {}

    // Remembers the socket (not owned) and empties the buffer.
    void attach(Abs_Socket *socket);
    // `clear`: empties the buffer and reserves `reserve` bytes; otherwise
    // drops the consumed bytes and keeps the rest.
    void resetForResponse(std::uint32_t reserve, bool clear);
    void sendCounted(const void *buffer, int length);
    // A socket is attached with nothing pending and no close by the peer.
    bool isIdleUsable();
    void localAddress(sockaddr_in *address);

    // Milliseconds of a monotonic clock.
    static std::int64_t GetClock();
    static std::uint32_t elapsedMs(std::int64_t start);

    // One receive into the buffer: kReadOk, kReadTimeout, kReadPeerClosed,
    // kReadError or kReadTlsAlert.
    int receiveOnce();
    // The next line without its terminator; `crlf` tells CR LF from a bare LF.
    int readLine(std::string &line, bool &crlf);

    // One FTP reply (RFC 959), multi-line replies included: kReadOk with its
    // code and the text of its last line, kReadTimeout, or kReadError for
    // anything else (also without a socket).
    int readReply(std::string &text, int &code);
    // Appends what the peer sends to `data` until it closes: kReadOk,
    // kReadTimeout, kReadBodyTooLarge once `data` would pass `maxSize`, or
    // kReadError for anything else (also without a socket).
    int readUntilClosed(std::vector<std::uint8_t> &data, std::size_t maxSize = SIZE_MAX);

    std::uint32_t receiveBudget = 5000;  // ms still allowed for receiving
    std::uint32_t secondTimeout = 5000;  // ms

    // Takes the time since `since` (GetClock) off receiveBudget.
    void spend(std::int64_t since);

protected:

    std::string buffer_;
    std::uint32_t readPos_ = 0;
    Abs_Socket *socket_ = nullptr;
    std::unique_ptr<char[]> block_;
};

class Abs_Http_Connection : public Abs_Connection {
public:
    static constexpr std::uint32_t kMaxHead = 16384;
    static constexpr std::uint32_t kDefaultMaxBody = 256u << 20;

    virtual int readResponse(bool readBody, bool clearBuffer) = 0;

    // The stored value of host, from, user-agent, connection,
    // content-encoding or content-type (any case); empty for other names.
    std::string getHeader(const std::string &name) const;

    std::int32_t status = 500;
    std::uint32_t maxHeadSize = kMaxHead;
    std::uint32_t headLength = 0;
    const char *body = nullptr;  // into the receive buffer, valid until the next reset
    std::uint32_t contentLength = 0;
    bool contentLengthFlag = false;
    // The largest body read (a setting).
    std::uint32_t maxBodySize = kDefaultMaxBody;

protected:
    std::string contentType_, contentEncoding_, host_, from_, userAgent_, connection_;
};

}  // namespace QUENZELLIBS
