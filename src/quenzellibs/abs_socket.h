#pragma once

// The portable layer's TCP socket over IPv4, with optional waits before each
// send and receive. Error codes are the Winsock numbers (10035 would block,
// 10061 refused, ...); texts come from errorText.

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace QUENZELLIBS {

class abs_socket_exception : public std::runtime_error {
public:
    explicit abs_socket_exception(const std::string &message, bool timedOut = false)
        : std::runtime_error(message), timedOut(timedOut) {}
    // The operation ran out of time (ioTimeout or the socket's deadline).
    bool timedOut;
};

// A failure of a TLS socket; level and description of the TLS alert sent or
// received, 0 when the failure is not an alert.
class abs_tls_exception : public abs_socket_exception {
public:
    explicit abs_tls_exception(const std::string &message, int level = 0, int description = 0)
        : abs_socket_exception(message), alertLevel(level), alertDescription(description) {}
    int alertLevel;
    int alertDescription;
};

using SOCKET = int;
inline constexpr SOCKET INVALID_SOCKET = -1;

// Results of Abs_Socket::wait.
inline constexpr int kWaitReadable = 1;
inline constexpr int kWaitWritable = 2;
inline constexpr int kWaitConnectFailed = 3;
inline constexpr int kWaitTimeout = 4;

class Abs_Socket {
public:
    struct WrapHandle {};

    // A new socket of `type` (SOCK_STREAM ...); throws "Błąd funkcji socket".
    explicit Abs_Socket(int type);
    // Takes over an open handle.
    Abs_Socket(WrapHandle, SOCKET existing);
    virtual ~Abs_Socket();
    Abs_Socket(const Abs_Socket &) = delete;
    Abs_Socket &operator=(const Abs_Socket &) = delete;

    // Connects to host:port (the server name is for TLS sockets). On a
    // non-blocking socket it may return before the connection is made (last
    // error 10035 or 10036): wait for writing then tells the outcome.
    virtual void connect(const char *host, int port, const char *serverName);
    // Only for sockets that talk through a proxy; throws here.
    virtual void connectProxy(const char *host, int port);
    // Sends everything or throws.
    virtual void send(const void *buffer, int length);
    // Bytes received, 0 when the peer has closed, -1 on error, -2 when the
    // I/O time-out passed.
    virtual int recv(void *buffer, int capacity);

    // Mode 1 read, other modes write; `ms` -1 no limit, 0 poll. Results kWait*.
    // A socket that buffers what it has received answers for it.
    virtual int wait(int mode, int ms);

    static void GetSockName(const char *host, int port, sockaddr_in *address);
    // Sleeps on a monotonic clock; -1 throws.
    static void Wait(int ms);

    SOCKET accept(sockaddr_in *address);
    void bind(const in_addr *address, int port);
    void listen(int backlog);
    void localAddress(sockaddr_in *address);
    void setNonBlocking(bool on);

    // The text of an error code; static, never null.
    static const char *errorText(int code);

    SOCKET handle = INVALID_SOCKET;
    std::int32_t lastError = 0;
    // Milliseconds; 0: send and receive do not wait first.
    std::int32_t ioTimeout = 0;
    // When set, send and receive wait no later than this, whatever
    // ioTimeout says: past it a receive answers -2 and a send throws a
    // time-out, so that a peer pacing its bytes cannot hold a whole exchange.
    std::optional<std::chrono::steady_clock::time_point> deadline;

protected:
    // The wait before one send or receive: false for none (a blocking call);
    // else `ms` for wait, 0 once the deadline has passed.
    bool ioWait(int &ms) const;
};

// Bounds a socket's sends and receives to `ms` from now (or to an earlier
// deadline already set) while it lives; the previous deadline comes back after.
class Abs_Socket_Deadline {
public:
    Abs_Socket_Deadline(Abs_Socket &socket, std::int64_t ms);
    ~Abs_Socket_Deadline() { socket_.deadline = previous_; }
    Abs_Socket_Deadline(const Abs_Socket_Deadline &) = delete;
    Abs_Socket_Deadline &operator=(const Abs_Socket_Deadline &) = delete;

private:
    Abs_Socket &socket_;
    std::optional<std::chrono::steady_clock::time_point> previous_;
};

// Closes a handle that is open and sets it to INVALID_SOCKET.
void closeSocketHandle(SOCKET &handle);

// The Winsock code of an errno value (other values pass unchanged).
int winsockCode(int errnoValue);

class Abs_Socket_Factory {
public:
    explicit Abs_Socket_Factory(int type) : socketType(type) {}
    virtual ~Abs_Socket_Factory() = default;
    // New sockets, owned by the caller.
    virtual Abs_Socket *fromHandle(SOCKET existing);
    virtual Abs_Socket *create();

    int socketType;
};

}  // namespace QUENZELLIBS
