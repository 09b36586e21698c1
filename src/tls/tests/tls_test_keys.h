#pragma once

// Key services over OpenSSL for the message tests: signatures and RSA
// decryption with a PEM private key, and a certificate verifier on
// X509_verify_cert over one test CA.

#include <openssl/evp.h>
#include <openssl/x509_vfy.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "src/tls/tls_keyservices.h"

namespace tls_test {

class OpensslKeyServices : public TLSAPI::TLSSoftwareKeyServices {
public:
    // `keyPem` may be empty (no own key); `caPem` empty: nothing verifies.
    OpensslKeyServices(const std::filesystem::path &keyPem, const std::filesystem::path &caPem);
    ~OpensslKeyServices() override;
    OpensslKeyServices(const OpensslKeyServices &) = delete;
    OpensslKeyServices &operator=(const OpensslKeyServices &) = delete;

    int openSession(int) override { return 0; }
    std::size_t signingKeyLength() const override;
    std::size_t decryptionKeyLength() const override { return signingKeyLength(); }
    int createRawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length, std::uint8_t *out,
                           std::size_t &outLength, int hashAlgorithm) override;
    int createMsgSignature(int scheme, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                           std::size_t &outLength, int hashAlgorithm) override;
    int createECDSARawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length, std::uint8_t *out,
                                std::size_t &outLength, int hashAlgorithm) override;
    int decryptRaw(const std::uint8_t *in, std::size_t length, std::uint8_t *out, std::size_t &outLength) override;
    int getIntOption(int option) const override { return option == 55 ? option55 : 0; }
    // Status 4 with the chain X509_verify_cert built; an expired certificate
    // status 2 reason 7, a revoked one status 2 reason 6, any other failure
    // status 1. With `skipChecks` (option 37) every certificate verifies.
    // The carried certificates are offered as untrusted intermediates.
    void verifyCertificate(const SignedCertificate &certificate,
                           const std::vector<const SignedCertificate *> &carried, bool strict, bool optionSwitch,
                           TLSAPI::TLSCertificateVerdict &verdict) override;
    // It stands in for the engine's verifier.
    bool hasCertificateVerifier() const override { return true; }

    bool skipChecks = false;
    int option55 = 0;
    int verifications = 0;

private:
    int sign(const EVP_MD *md, int padding, bool pss, const std::uint8_t *data, std::size_t length, std::uint8_t *out,
             std::size_t &outLength);

    // The CA file's store, read on the first check (as a libssl context
    // holds its trust store) and kept; null while the file does not load.
    X509_STORE *trustStore();

    EVP_PKEY *key = nullptr;
    std::filesystem::path caPem;
    std::mutex storeLock;
    X509_STORE *store = nullptr;
};

// The key services of a user or server with one certificate for signing
// and decryption, its path the certificate alone, and the CA certificates
// the engine context trusts.
class UserKeyServices : public OpensslKeyServices {
public:
    UserKeyServices(const std::filesystem::path &keyPem, const std::vector<std::uint8_t> &certificateDer,
                    const std::filesystem::path &caPem);

    SignedCertificate *userSigningCertificate() override { return &certificate; }
    SignedCertificate *userDecryptionCertificate() override { return &certificate; }
    int buildPathForCertificate(const SignedCertificate &of, std::vector<SignedCertificate> &path) override;
    std::vector<SignedCertificate *> trustedCaCertificates() override;
    void addTrustedCa(const std::vector<std::uint8_t> &der);

private:
    SignedCertificate certificate;
    std::vector<std::unique_ptr<SignedCertificate>> trusted;
};

// A fresh key ("P-256" or "RSA-2048") written to `dir`/key.pem and a
// self-signed certificate for it with the subject CN=localhost, written to
// `dir`/cert.pem; returns the certificate's DER. Throws std::runtime_error.
std::vector<std::uint8_t> writeSelfSignedKey(const std::filesystem::path &dir, const std::string &algorithm);

// The EVP digest of a library hash type (1, 3, 4, 5); null for another.
const EVP_MD *digestOfHashType(int hashType);

}  // namespace tls_test
