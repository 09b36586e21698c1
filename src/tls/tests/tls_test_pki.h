#pragma once

// The certificates of the TLS peer tests, made once per test program: a
// CA, RSA-2048 and ECDSA P-256, P-384 and P-521 server certificates for
// localhost (a dNSName only, serverAuth), ECDSA P-256 and RSA-2048 client
// certificates (clientAuth) and a server certificate from a CA nobody trusts.

#include <memory>

#include "testsupport/cert_oracle.h"
#include "testsupport/tempdir.h"

namespace tls_test {

struct TestPki {
    static const TestPki &get();

    orvalis::test::TempDir dir;
    orvalis::test::OpensslCert ca, rsaServer, ecServer, ec384Server, ec521Server, client, rsaClient, untrustedServer;
};

}  // namespace tls_test
