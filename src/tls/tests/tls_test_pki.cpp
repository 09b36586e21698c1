/*
 * Creates the certificate set of the TLS tests with the openssl helpers and hands out one shared
 * instance. make() creates the self-signed CA first, because the certificates it issues need it as
 * an argument. The helpers get the path of the temporary directory that the same object owns, so
 * directory and certificates share one lifetime.
 */
#include "tls_test_pki.h"

#include "testsupport/issued_cert_oracle.h"

namespace ot = orvalis::test;

namespace tls_test {

namespace {

std::unique_ptr<TestPki> make() {
    auto pki = std::make_unique<TestPki>();
    const auto &d = pki->dir.path();
    const std::vector<std::string> rsa{"RSA", "-pkeyopt", "rsa_keygen_bits:2048"};
    const std::vector<std::string> p256{"EC", "-pkeyopt", "ec_paramgen_curve:P-256"};
    const std::string server = "subjectAltName = DNS:localhost\nextendedKeyUsage = serverAuth";
    pki->ca = ot::opensslSelfSigned(d, "ca", ot::opensslGenKey(d, "ca", rsa), {});
    pki->rsaServer = ot::opensslIssued(d, "rsaserver", ot::opensslGenKey(d, "rsaserver", rsa), "localhost", "31",
                                       pki->ca, server);
    pki->ecServer = ot::opensslIssued(d, "ecserver", ot::opensslGenKey(d, "ecserver", p256), "localhost", "32",
                                      pki->ca, server);
    const std::vector<std::string> p384{"EC", "-pkeyopt", "ec_paramgen_curve:P-384"};
    const std::vector<std::string> p521{"EC", "-pkeyopt", "ec_paramgen_curve:P-521"};
    pki->ec384Server = ot::opensslIssued(d, "ec384server", ot::opensslGenKey(d, "ec384server", p384), "localhost",
                                         "35", pki->ca, server);
    pki->ec521Server = ot::opensslIssued(d, "ec521server", ot::opensslGenKey(d, "ec521server", p521), "localhost",
                                         "36", pki->ca, server);
    pki->client = ot::opensslIssued(d, "client", ot::opensslGenKey(d, "client", p256), "Jan Kowalski", "33", pki->ca,
                                    "extendedKeyUsage = clientAuth");
    pki->rsaClient = ot::opensslIssued(d, "rsaclient", ot::opensslGenKey(d, "rsaclient", rsa), "Anna Nowak", "37",
                                       pki->ca, "extendedKeyUsage = clientAuth");
    // This second root stays a local variable: TestPki has no field for it, so a test can reach
    // only the certificate it issued. That certificate has the name and extensions of the other
    // server certificates, which leaves the issuer as the difference a test can rely on.
    const ot::OpensslCert other = ot::opensslSelfSigned(d, "other", ot::opensslGenKey(d, "other", p256), {});
    pki->untrustedServer = ot::opensslIssued(d, "untrusted", ot::opensslGenKey(d, "untrusted", p256), "localhost",
                                             "34", other, server);
    return pki;
}

}  // namespace

const TestPki &TestPki::get() {
    // A function-local static is initialised once even with concurrent callers; if make() throws,
    // the next call tries again.
    static const std::unique_ptr<TestPki> pki = make();
    return *pki;
}

}  // namespace tls_test
