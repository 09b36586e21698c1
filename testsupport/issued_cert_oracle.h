#pragma once

// Certificates issued by a test CA with `openssl x509 -req`, for the
// timestamp and OCSP tests. Throws std::runtime_error when openssl fails.

#include <filesystem>
#include <string>

#include "testsupport/cert_oracle.h"

namespace orvalis::test {

// A certificate for `keyPem` with subject CN=`commonName`, serial `serial`
// (decimal), issued by `issuer` and carrying the extensions of the config
// section text `extensions` (lines such as "extendedKeyUsage = critical,timeStamping").
OpensslCert opensslIssued(const std::filesystem::path &dir, const std::string &name,
                          const std::filesystem::path &keyPem, const std::string &commonName, const std::string &serial,
                          const OpensslCert &issuer, const std::string &extensions);

}  // namespace orvalis::test
