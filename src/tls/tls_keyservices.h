#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "libx509/certificate.h"

class LaRbg;

namespace TLSAPI {

// What the signature verifier reports of a certificate: a status (4
// verified; 1, 2, 3 failure classes), a reason and the certificates of the
// path it built, the checked certificate first.
struct TLSCertificateVerdict {
    static constexpr int VERIFIED = 4;
    static constexpr int CANNOT_VERIFY = 1;

    int status = CANNOT_VERIFY;
    int reason = 0;
    std::vector<SignedCertificate> path;
};

// The key manager operations the TLS library needs: random bytes and the
// operations with the profile's private keys. Results follow the key
// manager: 0 success; KEY_NO_KEY when no key is available.
class TLSKeyServices {
public:
    static constexpr int KEY_OK = 0;
    static constexpr int KEY_DECRYPTION_FAILED = 14;
    static constexpr int KEY_DEVICE_COMMUNICATION = 20;  // EKM_TRV_COM
    static constexpr int KEY_NO_KEY = 38;

    // Signature schemes of createMsgSignature.
    static constexpr int SCHEME_PKCS1 = 256;
    static constexpr int SCHEME_PSS = 1024;
    // Flags of the raw signatures.
    static constexpr unsigned int FLAG_RAW_DATA = 0x200;
    static constexpr unsigned int FLAG_DIGEST_INFO = 0x100;
    // Session purposes.
    static constexpr int PURPOSE_SIGN = 2;
    static constexpr int PURPOSE_DECRYPT = 8;

    virtual ~TLSKeyServices() = default;

    // Random bytes; results as orvRbgFill: 10 or below is success.
    virtual int rbgFill(std::uint8_t *buffer, std::size_t length) = 0;
    // The text of a result of rbgFill (orvErrorText without a context).
    virtual std::string resultText(int code) const;

    // A PKCS#11 token holds the profile's keys (sessions are opened per operation).
    virtual bool isTokenDevice() const { return false; }
    // The engine keeps the token session open between operations.
    virtual bool keepSessionOpen() const { return false; }
    // The device library's last error, for the texts of a device failure.
    virtual long deviceLastError() const { return 0; }
    virtual int openSession(int purpose) = 0;
    virtual void forgetPinsAndCloseSession() = 0;
    virtual bool usesExternalPin() const = 0;
    // Key lengths in bytes; 0 when there is no key.
    virtual std::size_t signingKeyLength() const = 0;
    virtual std::size_t decryptionKeyLength() const = 0;
    virtual int createRawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length,
                                   std::uint8_t *out, std::size_t &outLength, int hashAlgorithm) = 0;
    virtual int createMsgSignature(int scheme, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                                   std::size_t &outLength, int hashAlgorithm) = 0;
    // A DER ECDSA-Sig-Value.
    virtual int createECDSARawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length,
                                        std::uint8_t *out, std::size_t &outLength, int hashAlgorithm) = 0;
    virtual int decryptRaw(const std::uint8_t *in, std::size_t length, std::uint8_t *out, std::size_t &outLength) = 0;

    // The engine's integer option (ConfigurationManager::getIntOption).
    virtual int getIntOption(int option) const = 0;
    // The certificate manager's path builder: the path of `certificate`, the
    // certificate first. 0 built, 1 out of memory, 2 database error, 10 no path.
    static constexpr int PATH_BUILT = 0;
    static constexpr int PATH_NONE = 10;
    virtual int buildPathForCertificate(const SignedCertificate &certificate,
                                        std::vector<SignedCertificate> &path) = 0;
    // The signature verifier: builds and checks the path of `certificate`
    // into `verdict`. `carried`: the other certificates the peer sent (not
    // owned), candidates for the path of this check only. `strict` is the
    // verifier's first switch, `optionSwitch` its second (engine option 55).
    // May throw OrvApiException.
    virtual void verifyCertificate(const SignedCertificate &certificate,
                                   const std::vector<const SignedCertificate *> &carried, bool strict,
                                   bool optionSwitch, TLSCertificateVerdict &verdict) = 0;
    // Whether verifyCertificate is a verifier of its own; a session on an
    // engine context verifies with the context's signature verifier otherwise.
    virtual bool hasCertificateVerifier() const { return true; }

    // The profile's user certificates for signing and decryption; null when
    // none is installed. The same object when one certificate serves both.
    virtual SignedCertificate *userSigningCertificate() { return nullptr; }
    virtual SignedCertificate *userDecryptionCertificate() { return nullptr; }
    // The trusted CA certificates of the engine context, in its order.
    virtual std::vector<SignedCertificate *> trustedCaCertificates() { return {}; }
    // Stores the certificates and CRLs fetched while verifying: the engine's
    // result (above 10 a failure, with its text in `errorText`).
    virtual int storeFetchedCertsAndCrls(std::string &) { return 0; }
    // The verifier's report of the last check; empty when there is none.
    virtual std::string reportText() const { return {}; }
    // The session runs in the PKCS#11 module's build of the engine: a client
    // certificate without a path is presented alone, and the resumption
    // offer and its refusal write no line.
    virtual bool runsModuleBuild() const { return false; }
};

// What stands in until a key manager is attached: random bytes from the
// crypto library's hash generator, reseeded from the system on every call;
// no private key, so every key operation answers KEY_NO_KEY; no path and
// "cannot verify" for every certificate, so no peer is accepted unchecked
// (a session on an engine context verifies with the engine instead).
class TLSSoftwareKeyServices : public TLSKeyServices {
public:
    TLSSoftwareKeyServices();
    ~TLSSoftwareKeyServices() override;

    int rbgFill(std::uint8_t *buffer, std::size_t length) override;
    int openSession(int) override { return KEY_NO_KEY; }
    void forgetPinsAndCloseSession() override {}
    bool usesExternalPin() const override { return false; }
    std::size_t signingKeyLength() const override { return 0; }
    std::size_t decryptionKeyLength() const override { return 0; }
    int createRawSignature(unsigned int, const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t &,
                           int) override {
        return KEY_NO_KEY;
    }
    int createMsgSignature(int, const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t &, int) override {
        return KEY_NO_KEY;
    }
    int createECDSARawSignature(unsigned int, const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t &,
                                int) override {
        return KEY_NO_KEY;
    }
    int decryptRaw(const std::uint8_t *, std::size_t, std::uint8_t *, std::size_t &) override { return KEY_NO_KEY; }
    int getIntOption(int) const override { return 0; }
    int buildPathForCertificate(const SignedCertificate &, std::vector<SignedCertificate> &) override {
        return PATH_NONE;
    }
    void verifyCertificate(const SignedCertificate &, const std::vector<const SignedCertificate *> &, bool, bool,
                           TLSCertificateVerdict &verdict) override;
    bool hasCertificateVerifier() const override { return false; }

private:
    std::mutex lock;
    std::unique_ptr<LaRbg> generator;
    bool seeded = false;
};

}  // namespace TLSAPI
