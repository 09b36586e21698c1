#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "src/tls/tls_extensions.h"
#include "src/tls/tls_messages.h"
#include "src/tls/tls_peercertificate.h"

namespace TLSAPI {

class TLSKeyServices;

// Certificate of TLS 1.0-1.2: a list of DER certificates, the sender's first.
class CertificateMsg : public HandshakeMsg {
public:
    explicit CertificateMsg(TLSKeyServices *context);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    // The message holds the certificates of `path` in order: 0, or
    // IO_INTERNAL_ERROR when one cannot be encoded (those before it stay).
    int build(std::vector<SignedCertificate> &path);
    virtual void clear();
    virtual bool isEmpty() const;
    // With certificates: `out` emptied and filled with those that decode;
    // their number. Without: 0 and `out` untouched.
    virtual int getCertificates(TLSCertificateList &out) const;
    // The check of the received chain: 0 accepted (peer key and session
    // certificates filled); 1 to 7 name the alert (see validatePeerChain).
    virtual int validatePeerCertificate(bool tolerateRevocationGaps, std::uint8_t entity, std::uint8_t keyExchange,
                                        TLSCertificateList &received, TLSCertificateList &sessionCertificates,
                                        TLSPeerKey &peerKey, TLSPeerCheck &connection);
    virtual void addCertificate(const std::uint8_t *der, std::size_t length);

    std::vector<ByteVector> certificateList;

protected:
    void writeBody(ByteVector &out) const override;

    TLSKeyServices *context;
};

// Certificate of TLS 1.3: a request context and entries of a certificate
// and its extension block.
class CertificateMsg13 : public CertificateMsg {
public:
    struct Entry {
        ByteVector certData;
        TLSExtensionList extensions;
    };

    explicit CertificateMsg13(TLSKeyServices *context);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;
    void clear() override;
    bool isEmpty() const override;
    int getCertificates(TLSCertificateList &out) const override;
    // `keyExchange` is not used in TLS 1.3.
    int validatePeerCertificate(bool tolerateRevocationGaps, std::uint8_t entity, std::uint8_t keyExchange,
                                TLSCertificateList &received, TLSCertificateList &sessionCertificates,
                                TLSPeerKey &peerKey, TLSPeerCheck &connection) override;
    void addCertificate(const std::uint8_t *der, std::size_t length) override;

    ByteVector certificateRequestContext;
    std::vector<Entry> entries;

protected:
    void writeBody(ByteVector &out) const override;
};

// CertificateRequest of TLS 1.0-1.2; the signature algorithms are on the
// wire only when the connection's version (read at each use) is TLS 1.2.
class CertificateRequestMsg : public HandshakeMsg {
public:
    explicit CertificateRequestMsg(const std::uint16_t *version);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    void addCertificateType(std::uint8_t type);
    void addSignatureAlgorithm(std::uint8_t hash, std::uint8_t signature);
    void setCertificateAuthorities(const std::vector<ByteVector> &names);
    bool hasCertificateType(std::uint8_t type) const;

    ByteVector certificateTypes;
    std::vector<SignatureAndHashAlgorithm> supportedSignatureAlgorithms;
    std::vector<ByteVector> certificateAuthorities;

protected:
    void writeBody(ByteVector &out) const override;

private:
    bool isTls12() const { return version && *version == 0x0303; }

    const std::uint16_t *version;
};

// CertificateRequest of TLS 1.3: a context and an extension block.
class CertificateRequestMsg13 : public HandshakeMsg {
public:
    CertificateRequestMsg13() : HandshakeMsg(13) { updateLength(); }

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    void setSignatureAlgorithms(const std::vector<SignatureAndHashAlgorithm> &schemes);
    bool getSignatureAlgorithms(std::vector<SignatureAndHashAlgorithm> &schemes) const;
    // The names of every certificate_authorities extension that decode, in order.
    void getCertificateAuthorities(std::vector<std::unique_ptr<DistinguishedName>> &names) const;
    // True when no usable name is listed or one equals `issuer`.
    bool isAcceptedIssuer(DistinguishedName &issuer) const;

    ByteVector certificateRequestContext;
    TLSExtensionList extensions;

protected:
    void writeBody(ByteVector &out) const override;
};

}  // namespace TLSAPI
