#pragma once

// What the TLS socket needs of a TLS library: one client session that runs
// its handshake and protects and unprotects application data over the plain
// byte stream of the socket beneath it. Failures throw abs_tls_exception.

#include <memory>
#include <string>

namespace QUENZELLIBS {

// The plain byte stream beneath a session.
class Tls_Transport {
public:
    virtual ~Tls_Transport() = default;
    virtual void sendRaw(const void *buffer, int length) = 0;  // all or throws
    // As Abs_Socket::recv: bytes, 0 closed, -1 error, -2 time-out.
    virtual int recvRaw(void *buffer, int capacity) = 0;
};

class Tls_Session {
public:
    virtual ~Tls_Session() = default;
    virtual void setServerName(const std::string &name) = 0;
    virtual void handshake(Tls_Transport &transport) = 0;
    virtual void send(Tls_Transport &transport, const void *buffer, int length) = 0;
    // Application bytes, 0 when the peer has ended the session, or the
    // transport's negative result.
    virtual int recv(Tls_Transport &transport, void *buffer, int capacity) = 0;
};

// One TLS configuration shared by the sessions it makes.
class Tls_Configuration {
public:
    virtual ~Tls_Configuration() = default;
    virtual std::unique_ptr<Tls_Session> createSession() = 0;
};

}  // namespace QUENZELLIBS
