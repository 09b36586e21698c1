#pragma once

// Signature checks by the openssl command for the private-key tests: over a
// ready digest (`openssl pkeyutl -verify`) and over a message (`openssl dgst
// -verify`). The key is a PEM private or public key file (a public key
// only for the digest check).

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/hex.h"

namespace orvalis::test {

// `pkeyopts` go to -pkeyopt each (e.g. "digest:sha256", "rsa_padding_mode:pss").
bool opensslVerifiesDigest(const std::filesystem::path &keyPem, const Bytes &digest, const Bytes &signature,
                           const std::vector<std::string> &pkeyopts);
// `digestName` as `openssl dgst` takes it ("sha256"); `sigopts` go to -sigopt each.
bool opensslVerifiesMessage(const std::filesystem::path &keyPem, const std::string &digestName, const Bytes &message,
                            const Bytes &signature, const std::vector<std::string> &sigopts = {});

}  // namespace orvalis::test
