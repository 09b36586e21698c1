#pragma once

// Certificates and signatures made by the openssl command and libcrypto, as
// peers for the X.509 tests. Every function throws std::runtime_error when
// openssl fails.

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/hex.h"

namespace orvalis::test {

// A key and the self-signed certificate made for it by `openssl req -x509`.
struct OpensslCert {
    std::filesystem::path keyPem;
    std::filesystem::path certPem;
    std::string pem;  // the certificate's PEM text
    Bytes der;        // the certificate's DER
};

// A private key from `openssl genpkey` with the given options (after
// "-algorithm"), e.g. {"EC", "-pkeyopt", "ec_paramgen_curve:P-256"}.
std::filesystem::path opensslGenKey(const std::filesystem::path &dir, const std::string &name,
                                    const std::vector<std::string> &algorithmAndOptions);

// A self-signed CA certificate (basicConstraints critical CA:TRUE and a
// subject key identifier) for `keyPem`; `signOptions` go to `openssl req`
// (e.g. {"-sha384"} or {"-sigopt", "rsa_padding_mode:pss"}).
OpensslCert opensslSelfSigned(const std::filesystem::path &dir, const std::string &name,
                              const std::filesystem::path &keyPem, const std::vector<std::string> &signOptions);

// A version-1 certificate (no extensions) by `openssl x509 -req -signkey`.
OpensslCert opensslVersion1(const std::filesystem::path &dir, const std::string &name,
                            const std::filesystem::path &keyPem);

// A P-256 certificate "/O=Orvalis test/CN=<name>" (or `subject`, in
// openssl's "/type=value" form, when given) with serial `serial` and the
// extensions of `extensions` (the lines of an openssl section), issued by
// `issuer`, self-signed without one; valid for 30 days.
OpensslCert opensslIssueEc(const std::filesystem::path &dir, const std::string &name, const std::string &extensions,
                           int serial, const OpensslCert *issuer, const std::string &subject = "");

// `openssl verify` of `cert` with `caCert` as the only trust anchor
// (-partial_chain), the anchor's own signature checked too (-check_ss_sig).
bool opensslVerifies(const std::filesystem::path &caCertPem, const std::filesystem::path &certPem);

// The signature libcrypto makes over `data` with the PEM key: digest by EVP
// name ("SHA256"; empty for Ed25519), PSS padding with salt length `pssSalt`
// when `pss` is set.
Bytes opensslSign(const std::filesystem::path &keyPem, const std::string &digestName, const Bytes &data,
                  bool pss = false, int pssSalt = 32);

// The DER SubjectPublicKeyInfo of a PEM private key.
Bytes opensslPublicKeyInfo(const std::filesystem::path &keyPem);

// PEM text of DER with the given label ("CERTIFICATE").
std::string derToPem(const Bytes &der, const std::string &label);

void writeFile(const std::filesystem::path &path, const Bytes &data);
void writeFile(const std::filesystem::path &path, const std::string &text);
Bytes readFileBytes(const std::filesystem::path &path);

}  // namespace orvalis::test
