/*
 * Puts a TLS session behind the plain socket calls: connecting only marks a handshake as due, and
 * the first send or recv runs it before any application data. The session is handed the socket
 * itself, whose sendRaw and recvRaw go past the TLS layer to the TCP connection. Through a proxy
 * the order is connectProxy, plain traffic to set up the tunnel, then connect.
 */
#include "src/tls/tls_socket.h"

#include <sys/socket.h>

namespace QUENZELLIBS {

Tls_Socket::Tls_Socket(std::unique_ptr<Tls_Session> session) : Abs_Socket(SOCK_STREAM), session_(std::move(session)) {
    if (!session_) throw abs_tls_exception("Tls_Socket: brak sesji TLS");
}

Tls_Socket::Tls_Socket(std::unique_ptr<Tls_Session> session, SOCKET existing)
    : Abs_Socket(WrapHandle{}, existing), session_(std::move(session)) {
    if (!session_) throw abs_tls_exception("Tls_Socket: brak sesji TLS");
}

void Tls_Socket::connect(const char *host, int port, const char *serverName) {
    if (!host) throw abs_socket_exception("Abs_Socket::connect: błędny argument");
    session_->setServerName(serverName ? serverName : host);
    // After connectProxy the TCP connection already exists, so only the server name and the flags
    // change.
    if (!proxyMode_) Abs_Socket::connect(host, port, nullptr);
    proxyMode_ = false;
    needHandshake_ = true;
}

void Tls_Socket::connectProxy(const char *host, int port) {
    Abs_Socket::connect(host, port, nullptr);
    proxyMode_ = true;
}

void Tls_Socket::startTls() {
    if (!needHandshake_) return;
    session_->handshake(*this);
    // Cleared only after handshake returns, so one that throws is still due at the next call.
    needHandshake_ = false;
}

void Tls_Socket::send(const void *buffer, int length) {
    if (proxyMode_) return Abs_Socket::send(buffer, length);
    startTls();
    // A send of zero bytes still completes the handshake.
    if (length > 0) session_->send(*this, buffer, length);
}

int Tls_Socket::recv(void *buffer, int capacity) {
    if (proxyMode_) return Abs_Socket::recv(buffer, capacity);
    startTls();
    return session_->recv(*this, buffer, capacity);
}

void Tls_Socket::sendRaw(const void *buffer, int length) { Abs_Socket::send(buffer, length); }

int Tls_Socket::recvRaw(void *buffer, int capacity) { return Abs_Socket::recv(buffer, capacity); }

Abs_Socket *Tls_Socket_Factory::fromHandle(SOCKET existing) {
    return new Tls_Socket(configuration_.createSession(), existing);
}

Abs_Socket *Tls_Socket_Factory::create() { return new Tls_Socket(configuration_.createSession()); }

}  // namespace QUENZELLIBS
