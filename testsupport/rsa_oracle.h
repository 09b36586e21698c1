#pragma once

// OpenSSL RSA (EVP_PKEY) as a peer for the tests: key generation with its
// components, PKCS#1 v1.5 and PSS signatures, PKCS#1 v1.5 and OAEP
// encryption. Failures of OpenSSL calls throw std::runtime_error; the
// verify and decrypt calls report a refusal as false / std::nullopt.

#include <filesystem>
#include <memory>
#include <optional>

#include "testsupport/hex.h"

namespace orvalis::test {

// Big-endian components of an RSA key (minimal length).
struct RsaKeyParts {
    Bytes n, e, d, p, q, dp, dq, qinv;
};

// Digest and MGF1 digests by EVP name ("SHA256", "SHA1", ...).
struct RsaPadding {
    enum Kind { pkcs1, pss, oaep } kind = pkcs1;
    const char *md = "SHA256";
    const char *mgf1Md = "SHA256";
    int pssSaltLength = 32;
    Bytes oaepLabel;
};

class RsaPeer {
public:
    // A new key of `bits` bits with public exponent 65537.
    static RsaPeer generate(unsigned int bits);
    // A public key (n, e); the private operations then throw.
    static RsaPeer fromPublic(const Bytes &n, const Bytes &e);
    // The private key of a PEM file.
    static RsaPeer fromPem(const std::filesystem::path &keyPem);

    RsaPeer(RsaPeer &&) noexcept;
    RsaPeer &operator=(RsaPeer &&) noexcept;
    ~RsaPeer();

    RsaKeyParts parts() const;

    Bytes sign(const Bytes &digest, const RsaPadding &padding) const;
    bool verify(const Bytes &digest, const Bytes &signature, const RsaPadding &padding) const;
    Bytes encrypt(const Bytes &message, const RsaPadding &padding) const;
    std::optional<Bytes> decrypt(const Bytes &cipherText, const RsaPadding &padding) const;

    // The EVP_PKEY (for benchmarks).
    void *pkey() const { return key_.get(); }

private:
    struct Free {
        void operator()(void *key) const;
    };
    explicit RsaPeer(void *key);
    std::unique_ptr<void, Free> key_;
};

}  // namespace orvalis::test
