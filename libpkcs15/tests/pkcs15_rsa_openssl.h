#pragma once

// The openssl command as the independent judge of RSA results: digests by
// `openssl dgst -binary`, signatures checked by `openssl pkeyutl -verify`
// (raw ones recovered by -verifyrecover),
// cryptograms made by `openssl pkeyutl -encrypt`, all with a public key
// (n, e) written as PEM into a temporary directory.

#include <string>
#include <vector>

#include "libsmartcard/tests/cardmodel/card_rsa.h"
#include "testsupport/cert_oracle.h"
#include "testsupport/hex.h"
#include "testsupport/key_oracle.h"
#include "testsupport/run_command.h"
#include "testsupport/tempdir.h"

namespace pkcs15test {

class OpensslRsa {
public:
    using Bytes = orvalis::test::Bytes;

    OpensslRsa(const Bytes &n, const Bytes &e)
    {
        orvalis::test::writeFile(m_dir.file("key.pem"), orvalis::test::cardRsaPublicPem(n, e));
    }

    // `openssl dgst -<name> -binary` of the message.
    Bytes digest(const std::string &name, const std::string &message)
    {
        orvalis::test::writeFile(m_dir.file("message"), message);
        const std::string out =
            orvalis::test::runChecked({"openssl", "dgst", "-" + name, "-binary", m_dir.file("message").string()});
        return Bytes(out.begin(), out.end());
    }

    // `pkeyopts`: "digest:sha256" for a PKCS#1 signature of a digest,
    // "rsa_padding_mode:none" for a raw block.
    bool verifies(const Bytes &digest, const Bytes &signature, const std::vector<std::string> &pkeyopts)
    {
        return orvalis::test::opensslVerifiesDigest(m_dir.file("key.pem"), digest, signature, pkeyopts);
    }

    // The block a raw signature carries (`openssl pkeyutl -verifyrecover`, no padding).
    Bytes recover(const Bytes &signature)
    {
        orvalis::test::writeFile(m_dir.file("signature"), signature);
        const std::string out = orvalis::test::runChecked(
            {"openssl", "pkeyutl", "-verifyrecover", "-pubin", "-inkey", m_dir.file("key.pem").string(), "-in",
             m_dir.file("signature").string(), "-pkeyopt", "rsa_padding_mode:none"});
        return Bytes(out.begin(), out.end());
    }

    // PKCS#1 v1.5, or raw with "rsa_padding_mode:none".
    Bytes encrypt(const Bytes &message, const std::vector<std::string> &pkeyopts = {})
    {
        orvalis::test::writeFile(m_dir.file("plain"), std::string(message.begin(), message.end()));
        std::vector<std::string> argv{"openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey",
                                      m_dir.file("key.pem").string(), "-in", m_dir.file("plain").string(), "-out",
                                      m_dir.file("cipher").string()};
        for (const std::string &option : pkeyopts) {
            argv.push_back("-pkeyopt");
            argv.push_back(option);
        }
        orvalis::test::runChecked(argv);
        return orvalis::test::readFileBytes(m_dir.file("cipher"));
    }

private:
    orvalis::test::TempDir m_dir;
};

}  // namespace pkcs15test
