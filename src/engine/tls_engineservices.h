#pragma once

// The key services of one TLS session made on an engine context: random
// bytes from the context's key manager and, for a client whose profile has
// a key device, the signing certificate, the token sessions and the
// signatures too, with the path of its certificate from the context's
// certificate manager; the RSA decryption of a client or server whose
// profile's key file or token holds a decryption certificate (with its token
// sessions); its options and its store of fetched certificates and CRLs.
// The other keys of a server or of a profile without a key device (memory,
// none) with their paths come from the configuration's services. Peer
// certificates are checked by the engine's TLS certificate check (the
// installed signature verifier) in peer mode, option 55 its strict-path
// switch, unless the configuration's services bring a verifier of their
// own; without an installed check a peer cannot be verified. With engine
// option 37 every certificate counts as verified on a path of its own.

#include <memory>

#include "src/tls/tls_keyservices.h"

struct ORVctx;

namespace TLSAPI {

class TLSEngineServices : public TLSKeyServices {
public:
    // The engine option that skips certificate validity and path checks.
    static constexpr int OPTION_SKIP_CERTIFICATE_CHECKS = 37;

    // `engine` is not owned and must outlive the session; `client`: the
    // key manager holds the session's own key.
    TLSEngineServices(ORVctx *engine, std::shared_ptr<TLSKeyServices> keys, bool client);

    ORVctx *engineContext() const { return engine; }

    int rbgFill(std::uint8_t *buffer, std::size_t length) override;
    std::string resultText(int code) const override;
    bool isTokenDevice() const override;
    bool keepSessionOpen() const override;
    long deviceLastError() const override;
    int openSession(int purpose) override;
    void forgetPinsAndCloseSession() override;
    bool usesExternalPin() const override;
    // Room for a signature of the key manager's signing key.
    std::size_t signingKeyLength() const override;
    std::size_t decryptionKeyLength() const override;
    int createRawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length, std::uint8_t *out,
                           std::size_t &outLength, int hashAlgorithm) override;
    int createMsgSignature(int scheme, const std::uint8_t *digest, std::size_t length, std::uint8_t *out,
                           std::size_t &outLength, int hashAlgorithm) override;
    int createECDSARawSignature(unsigned int flags, const std::uint8_t *data, std::size_t length, std::uint8_t *out,
                                std::size_t &outLength, int hashAlgorithm) override;
    int decryptRaw(const std::uint8_t *in, std::size_t length, std::uint8_t *out, std::size_t &outLength) override;
    int getIntOption(int option) const override;
    int buildPathForCertificate(const SignedCertificate &certificate, std::vector<SignedCertificate> &path) override;
    void verifyCertificate(const SignedCertificate &certificate, const std::vector<const SignedCertificate *> &carried,
                           bool strict, bool optionSwitch, TLSCertificateVerdict &verdict) override;
    SignedCertificate *userSigningCertificate() override;
    SignedCertificate *userDecryptionCertificate() override;
    std::vector<SignedCertificate *> trustedCaCertificates() override { return keys->trustedCaCertificates(); }
    int storeFetchedCertsAndCrls(std::string &errorText) override;
    std::string reportText() const override { return keys->reportText(); }
    bool runsModuleBuild() const override;

private:
    // The key manager holds the session's own key.
    bool managerKeys() const;
    // The key manager decrypts: a key file or token with a decryption certificate.
    bool managerDecrypts() const;
    // The key manager opens the token sessions.
    bool managerSessions() const { return managerKeys() || managerDecrypts(); }
    bool skipCertificateChecks() const { return getIntOption(OPTION_SKIP_CERTIFICATE_CHECKS) != 0; }
    void verifyWithEngine(const SignedCertificate &certificate, const std::vector<const SignedCertificate *> &carried,
                          bool peerMode, bool strictPath, TLSCertificateVerdict &verdict);

    ORVctx *engine;
    std::shared_ptr<TLSKeyServices> keys;
    bool client;
};

}  // namespace TLSAPI
