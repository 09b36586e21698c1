#pragma once

// A TCP socket that speaks TLS to callers of the plain socket interface.
// Before the TLS connection (the tunnel phase, after connectProxy) it passes
// plain bytes; the handshake runs on the first send or receive after connect.

#include <sys/socket.h>

#include <memory>

#include "src/quenzellibs/abs_socket.h"
#include "src/tls/tls_session.h"

namespace QUENZELLIBS {

class Tls_Socket : public Abs_Socket, private Tls_Transport {
public:
    explicit Tls_Socket(std::unique_ptr<Tls_Session> session);
    Tls_Socket(std::unique_ptr<Tls_Session> session, SOCKET existing);
    ~Tls_Socket() override = default;

    // Server name indication: `serverName`, else `host`. After connectProxy
    // no TCP connect is made: TLS starts on the tunnel.
    void connect(const char *host, int port, const char *serverName) override;
    // The TCP connection to the proxy; plain bytes until the next connect.
    void connectProxy(const char *host, int port) override;
    void send(const void *buffer, int length) override;
    int recv(void *buffer, int capacity) override;

private:
    void sendRaw(const void *buffer, int length) override;
    int recvRaw(void *buffer, int capacity) override;
    void startTls();

    std::unique_ptr<Tls_Session> session_;
    bool needHandshake_ = true;
    bool proxyMode_ = false;
};

class Tls_Socket_Factory : public Abs_Socket_Factory {
public:
    // The configuration is not owned.
    explicit Tls_Socket_Factory(Tls_Configuration &configuration)
        : Abs_Socket_Factory(SOCK_STREAM), configuration_(configuration) {}
    Abs_Socket *fromHandle(SOCKET existing) override;
    Abs_Socket *create() override;

private:
    Tls_Configuration &configuration_;
};

}  // namespace QUENZELLIBS
