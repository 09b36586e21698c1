/*
 * Runs an OpenSSL client session over the library's own transport. OpenSSL sees only two memory
 * BIOs: feed moves received bytes into one, flush sends what gathers in the other. Handshake, send
 * and recv call OpenSSL, flush its output and feed it when it wants more. Errors end in fail,
 * which adds the alert remembered by the info callback.
 */
#include "openssl_session.h"

#include <openssl/err.h>

#include <stdexcept>

#include "src/quenzellibs/abs_socket.h"

namespace tls_test {

namespace {

using QUENZELLIBS::abs_tls_exception;
using QUENZELLIBS::Tls_Transport;

class OpenSslSession : public QUENZELLIBS::Tls_Session {
public:
    explicit OpenSslSession(SSL_CTX *ctx) : ssl_(SSL_new(ctx)) {
        BIO *in = BIO_new(BIO_s_mem()), *out = BIO_new(BIO_s_mem());
        in_ = in;
        out_ = out;
        // SSL_set_bio hands both BIOs to the SSL, and SSL_free releases them. in_ and out_ are
        // only borrowed.
        SSL_set_bio(ssl_, in, out);
        SSL_set_connect_state(ssl_);
        SSL_set_app_data(ssl_, this);
        SSL_set_info_callback(ssl_, &OpenSslSession::info);
    }
    ~OpenSslSession() override { SSL_free(ssl_); }

    // Must come before the handshake: the name is sent to the server and also checked against its
    // certificate.
    void setServerName(const std::string &name) override {
        SSL_set_tlsext_host_name(ssl_, name.c_str());
        SSL_set1_host(ssl_, name.c_str());
    }

    void handshake(Tls_Transport &t) override {
        for (;;) {
            const int r = SSL_do_handshake(ssl_);
            // Flushed before the result is judged, so an alert raised by a failure still reaches
            // the peer.
            flush(t);
            if (r == 1) return;
            if (SSL_get_error(ssl_, r) != SSL_ERROR_WANT_READ) fail("TLS handshake");
            if (feed(t) <= 0) fail("TLS handshake: connection ended");
        }
    }

    void send(Tls_Transport &t, const void *buffer, int length) override {
        if (SSL_write(ssl_, buffer, length) != length) fail("TLS write");
        flush(t);
    }

    int recv(Tls_Transport &t, void *buffer, int capacity) override {
        int got = 0;
        auto *bytes = static_cast<unsigned char *>(buffer);
        while (got < capacity) {
            const int r = SSL_read(ssl_, bytes + got, capacity - got);
            if (r > 0) {
                got += r;
                continue;
            }
            const int e = SSL_get_error(ssl_, r);
            if (e == SSL_ERROR_ZERO_RETURN) {
                // The peer ended the session: answer it, so that the peer
                // closes the connection and the socket shows the end.
                SSL_shutdown(ssl_);
                flush(t);
                return got;
            }
            if (e != SSL_ERROR_WANT_READ) fail("TLS read");
            flush(t);
            // Everything that has arrived is handed out at once.
            if (got > 0) return got;
            // Reached only with nothing to hand out, so blocking for more input is right here. A
            // result of 0 or less goes to the caller unchanged.
            const int n = feed(t);
            if (n <= 0) return n;
        }
        return got;
    }

private:
    static void info(const SSL *ssl, int where, int ret) {
        auto *self = static_cast<OpenSslSession *>(SSL_get_app_data(ssl));
        // Keeps the first alert only. ret packs level and description: 0x0228 gives level 2,
        // description 40.
        if ((where & SSL_CB_ALERT) && self->level_ == 0) {
            self->level_ = ret >> 8;
            self->description_ = ret & 0xFF;
        }
    }

    void flush(Tls_Transport &t) {
        char chunk[16384];
        int n;
        while ((n = BIO_read(out_, chunk, sizeof chunk)) > 0) t.sendRaw(chunk, n);
    }

    int feed(Tls_Transport &t) {
        char chunk[16384];
        const int n = t.recvRaw(chunk, sizeof chunk);
        if (n > 0) BIO_write(in_, chunk, n);
        return n;
    }

    [[noreturn]] void fail(const char *what) {
        char text[256];
        ERR_error_string_n(ERR_get_error(), text, sizeof text);
        // The error queue belongs to the thread, so leftovers would turn up in a later failure's
        // text.
        ERR_clear_error();
        throw abs_tls_exception(std::string(what) + ": " + text, level_, description_);
    }

    SSL *ssl_;
    BIO *in_, *out_;
    int level_ = 0, description_ = 0;
};

}  // namespace

OpenSslConfiguration::OpenSslConfiguration(const std::string &caFile) : ctx_(SSL_CTX_new(TLS_client_method())) {
    if (!ctx_ || SSL_CTX_load_verify_locations(ctx_, caFile.c_str(), nullptr) != 1)
        throw std::runtime_error("OpenSSL client configuration");
    SSL_CTX_set_verify(ctx_, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_options(ctx_, SSL_OP_IGNORE_UNEXPECTED_EOF);
}

OpenSslConfiguration::~OpenSslConfiguration() { SSL_CTX_free(ctx_); }

// SSL_new takes its own reference to the context, so a session may outlive this configuration.
std::unique_ptr<QUENZELLIBS::Tls_Session> OpenSslConfiguration::createSession() {
    return std::make_unique<OpenSslSession>(ctx_);
}

}  // namespace tls_test
