#pragma once

// The TLS socket's session interface over OpenSSL's libssl (memory BIOs),
// for the tests: a client that verifies the server against one CA file.

#include <openssl/ssl.h>

#include <string>

#include "src/tls/tls_session.h"

namespace tls_test {

class OpenSslConfiguration : public QUENZELLIBS::Tls_Configuration {
public:
    explicit OpenSslConfiguration(const std::string &caFile);
    ~OpenSslConfiguration() override;
    std::unique_ptr<QUENZELLIBS::Tls_Session> createSession() override;

private:
    SSL_CTX *ctx_;
};

}  // namespace tls_test
