#pragma once

// A TCP socket that speaks TLS to callers of the plain socket interface,
// over a session of the flat TLS functions. The factory holds one client or
// server configuration and the resumption parameters its client sockets
// share by host, port and server name. Before TLS (the tunnel phase after connectProxy)
// the socket passes plain bytes; the handshake runs on the first send or
// receive after connect. Failures are exceptions (abs_tls_exception for TLS
// statuses and alerts).

#include <sys/socket.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/engine/tls_flat.h"
#include "src/quenzellibs/abs_socket.h"
#include "src/quenzellibs/abs_sync.h"
#include "src/tls/tls_secret.h"

struct ORVctx;

namespace QUENZELLIBS {

inline constexpr int TLS_SIDE_CLIENT = 0;
inline constexpr int TLS_SIDE_SERVER = 1;

// The longest a server's handshake may take, from its first read to its
// end, when the factory is not told otherwise.
inline constexpr int kTlsServerHandshakeLimitMs = 30000;

// The longest an orderly close waits for the peer to end the TCP connection.
inline constexpr int kTlsCloseDrainLimitMs = 1000;

// The cipher suites a factory offers when it is given none.
inline constexpr std::uint32_t kTlsSocketDefaultSuites[] = {
    0x000A, 0x0016, 0x002F, 0x0035, 0x0033, 0x0039, 0xFF33, 0xC023, 0xC024, 0xC02B, 0xC02C, 0xC030,
    0xC028, 0xC02F, 0xC027, 0xC014, 0xC013, 0x003C, 0x003D, 0x0067, 0x006B, 0x1301, 0x1302};

// Throws abs_tls_exception: `context`, a blank and the text of `status`;
// for 3 and 4 with a session also the alert's text, its level and description.
[[noreturn]] void throwTlsError(const std::string &context, int status, TLSSession session = nullptr);
// The readable alert of log lines: "Poziom: ..., Opis: ...".
std::string describeAlert(int level, int description);

class Tls_Socket_Factory;

class Tls_Socket : public Abs_Socket {
public:
    // A client socket (a new TCP socket) with its session; the factory must be a client's.
    explicit Tls_Socket(Tls_Socket_Factory &factory);
    // A server socket around an accepted connection.
    Tls_Socket(Tls_Socket_Factory &factory, SOCKET accepted);
    ~Tls_Socket() override;

    // Server name indication: `serverName`, else `host`. After connectProxy
    // no TCP connect is made: TLS starts on the tunnel.
    void connect(const char *host, int port, const char *serverName) override;
    // The TCP connection to the proxy; plain bytes until the next connect.
    void connectProxy(const char *host, int port) override;
    void send(const void *buffer, int length) override;
    // Application bytes, 0 once the peer has ended the session, or the base
    // socket's -1 (error) or -2 (time-out).
    int recv(void *buffer, int capacity) override;
    // Readable at once while decrypted bytes wait or after the peer's close.
    int wait(int mode, int ms) override;
    // The orderly close, also made by the destructor: a connected session
    // sends its close_notify (RFC 8446 6.1) without waiting for the peer's
    // alert, ends its sending side and reads and drops whatever the peer
    // still sends until it closes, for at most kTlsCloseDrainLimitMs; then
    // the TCP connection is closed. Never throws.
    void close();

private:
    friend class Tls_Socket_Factory;

    // One tlsUnprotect of `length` received bytes; the records it produced are sent.
    struct Unprotected {
        int status = 0;
        int handshake = 0;
        std::string application;
    };
    Unprotected unprotect(const std::uint8_t *data, int length, const char *logPrefix);
    void handshake();
    void doClientHandshake();
    void doServerHandshake();
    // Reads into the work buffer; the failures of a handshake read throw.
    int handshakeRead(const char *name);
    // Logs the session's alert of a failed handshake.
    void handshakeAlert(const char *name, const char *whose);
    int handOut(void *buffer, int capacity);

    Tls_Socket_Factory &factory_;
    ORVctx *context_ = nullptr;
    TLSSession session_ = nullptr;
    std::string pending_;
    std::uint8_t needHandshake_ = 1;
    std::uint8_t closed_ = 0;
    std::uint8_t proxyMode_ = 0;
    int side_ = TLS_SIDE_CLIENT;
    std::vector<std::uint8_t> readBuffer_;
    // Set by connect: the factory's cache entry of this peer.
    std::string resumeKey_;
};

class Tls_Socket_Factory : public Abs_Socket_Factory {
public:
    // `side` TLS_SIDE_CLIENT or TLS_SIDE_SERVER; `suites` null for the
    // default list. `context` is not owned and must outlive the factory,
    // which must outlive its sockets.
    Tls_Socket_Factory(ORVctx *context, int side, const std::uint32_t *suites, int suiteCount,
                       bool noResumption);
    ~Tls_Socket_Factory() override;
    Tls_Socket_Factory(const Tls_Socket_Factory &) = delete;
    Tls_Socket_Factory &operator=(const Tls_Socket_Factory &) = delete;

    void setAllowEmptyUserCert(bool allow);
    void setVersions(bool tls10, bool tls11, bool tls12, bool tls13);
    // Sockets made afterwards accept the peer's certificate without its
    // validity and path checks (engine option 37 on their contexts).
    void setSkipCertificateChecks(bool skip) { skipCertificateChecks_ = skip ? 1 : 0; }
    // Server side: the limit of a whole handshake in milliseconds, for the
    // sockets' handshakes from now on (an earlier deadline of the socket holds).
    void setServerHandshakeLimit(int ms) { serverHandshakeLimitMs_ = ms; }

    // Server side: wraps an accepted connection.
    Abs_Socket *fromHandle(SOCKET accepted) override;
    // Client side: a new socket.
    Abs_Socket *create() override;

    TLSAPI::TLSConfiguration *configuration() const { return configuration_; }
    int side() const { return side_; }

private:
    friend class Tls_Socket;

    void createSession(Tls_Socket &socket);
    // The socket session's resumption parameters under the socket's cache
    // key; when it has none, the entry is dropped with `forgetWhenNone`,
    // else kept.
    void storeResumeParams(const Tls_Socket &socket, bool forgetWhenNone = true);
    void loadResumeParams(TLSSession session, const std::string &key);
    void setOption(int option, int value, int length, const char *context);

    ORVctx *context_;
    TLSAPI::TLSConfiguration *configuration_ = nullptr;
    int side_;
    Abs_Mutex resumptionLock_{true};
    Abs_Mutex sessionLock_{true};
    std::uint8_t noResumption_;
    std::uint8_t skipCertificateChecks_ = 0;
    int serverHandshakeLimitMs_ = kTlsServerHandshakeLimitMs;
    // The parameters carry the session's secrets: wiped when released.
    std::unordered_map<std::string, TLSAPI::TLSSecretBytes> resumption_;
};

}  // namespace QUENZELLIBS
