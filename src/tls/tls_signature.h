#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "src/tls/tls_iostatus.h"

class LaRsaPublicKey;
class LaGeneralDsaPublicKey;

namespace TLSAPI {

class TLSKeyServices;

// The signature half of a suite: signing and RSA decryption with the
// profile's keys through the key services, verification with a peer's key.
// Operations a kind lacks answer IO_INTERNAL_ERROR.
class TLSAsymmetricAlgorithm {
public:
    explicit TLSAsymmetricAlgorithm(TLSKeyServices *context) : context(context) {}
    TLSAsymmetricAlgorithm(const TLSAsymmetricAlgorithm &) = delete;
    TLSAsymmetricAlgorithm &operator=(const TLSAsymmetricAlgorithm &) = delete;
    virtual ~TLSAsymmetricAlgorithm() = default;

    // The algorithm of signature kind `kind` (1 RSA, 3 ECDSA); null for another kind.
    static std::shared_ptr<TLSAsymmetricAlgorithm> ofKind(std::uint8_t kind, TLSKeyServices *context);

    // The certificate type of CertificateRequest: 1 rsa_sign, 64 ecdsa_sign.
    virtual std::uint8_t getClientCrtType() const { return 1; }
    virtual IOStatus sign(const std::uint8_t *, std::size_t, int, std::uint8_t *, std::size_t *, std::string &) {
        return IO_INTERNAL_ERROR;
    }
    virtual IOStatus signPkcs1(int, const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t *, std::string &) {
        return IO_INTERNAL_ERROR;
    }
    virtual IOStatus signPss(int, const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t *, std::string &) {
        return IO_INTERNAL_ERROR;
    }
    // ECDSA over a digest.
    virtual IOStatus verify(const LaGeneralDsaPublicKey &, int, const std::uint8_t *, std::size_t,
                            const std::uint8_t *, std::size_t) {
        return IO_INTERNAL_ERROR;
    }
    // Raw PKCS#1 v1.5 block (the TLS 1.0/1.1 MD5 and SHA-1 concatenation).
    virtual IOStatus verify(const LaRsaPublicKey &, const std::uint8_t *, std::size_t, const std::uint8_t *,
                            std::size_t) {
        return IO_INTERNAL_ERROR;
    }
    virtual IOStatus verifyPkcs1(const LaRsaPublicKey &, int, const std::uint8_t *, std::size_t,
                                 const std::uint8_t *, std::size_t) {
        return IO_INTERNAL_ERROR;
    }
    virtual IOStatus verifyPss(const LaRsaPublicKey &, int, const std::uint8_t *, std::size_t, const std::uint8_t *,
                               std::size_t) {
        return IO_INTERNAL_ERROR;
    }
    // RSA decryption of the pre-master secret.
    virtual IOStatus decrypt(const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t *) {
        return IO_INTERNAL_ERROR;
    }

protected:
    // The session steps around a key operation of `purpose`; `call` runs the
    // key manager operation. Texts are built from `prefix` and `operation`.
    template <class Call>
    IOStatus withKey(int purpose, const char *prefix, const char *operation, std::string *errorText, Call &&call);

    TLSKeyServices *context;
};

class TLSRsa : public TLSAsymmetricAlgorithm {
public:
    using TLSAsymmetricAlgorithm::TLSAsymmetricAlgorithm;

    IOStatus sign(const std::uint8_t *data, std::size_t length, int hashAlgorithm, std::uint8_t *out,
                  std::size_t *outLength, std::string &errorText) override;
    IOStatus signPkcs1(int hashAlgorithm, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                       std::size_t *outLength, std::string &errorText) override;
    IOStatus signPss(int hashAlgorithm, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                     std::size_t *outLength, std::string &errorText) override;
    IOStatus verify(const LaRsaPublicKey &key, const std::uint8_t *data, std::size_t length,
                    const std::uint8_t *signature, std::size_t signatureLength) override;
    using TLSAsymmetricAlgorithm::verify;
    IOStatus verifyPkcs1(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest, std::size_t length,
                         const std::uint8_t *signature, std::size_t signatureLength) override;
    IOStatus verifyPss(const LaRsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest, std::size_t length,
                       const std::uint8_t *signature, std::size_t signatureLength) override;
    IOStatus decrypt(const std::uint8_t *in, std::size_t length, std::uint8_t *out, std::size_t *outLength) override;

private:
    IOStatus signWithScheme(int scheme, const char *prefix, const char *operation, int hashAlgorithm,
                            const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                            std::size_t *outLength, std::string &errorText);
};

class TLSEcDsa : public TLSAsymmetricAlgorithm {
public:
    using TLSAsymmetricAlgorithm::TLSAsymmetricAlgorithm;

    std::uint8_t getClientCrtType() const override { return 64; }
    // The key manager returns the DER ECDSA-Sig-Value TLS carries.
    IOStatus sign(const std::uint8_t *digest, std::size_t length, int hashAlgorithm, std::uint8_t *out,
                  std::size_t *outLength, std::string &errorText) override;
    IOStatus verify(const LaGeneralDsaPublicKey &key, int hashAlgorithm, const std::uint8_t *digest,
                    std::size_t length, const std::uint8_t *signature, std::size_t signatureLength) override;
    using TLSAsymmetricAlgorithm::verify;
};

}  // namespace TLSAPI
