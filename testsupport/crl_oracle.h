#pragma once

// CRLs made by `openssl ca -gencrl` for a test CA. Throws std::runtime_error
// when openssl fails.

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/cert_oracle.h"

namespace orvalis::test {

// The CA's revocation state (an empty database, a CRL number counting up
// from 1000) in its own folder.
class OpensslCrlIssuer {
public:
    OpensslCrlIssuer(const std::filesystem::path &dir, const OpensslCert &ca);

    // The next CRL (DER); `extensions` are the lines of its CRL extension
    // section (authorityKeyIdentifier and the CRL number are always there),
    // `options` go to `openssl ca` (e.g. {"-crl_lastupdate", "20240101000000Z"}).
    Bytes issue(const std::string &extensions = "", const std::vector<std::string> &options = {});

private:
    std::filesystem::path dir_;
    OpensslCert ca_;
    int count_ = 0;
};

}  // namespace orvalis::test
