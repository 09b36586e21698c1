#pragma once

#include <cstdint>
#include <string>

#include "src/tls/tls_extensions.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_messages.h"
#include "src/tls/tls_secret.h"

class LaGeneralDsaPublicKey;
class RSAPublicKey;

namespace TLSAPI {

class TLSCipherSuiteBase;
class TLSKeyServices;
class TLSSecurityParameters;
struct TLSPeerKey;

// EncryptedExtensions of TLS 1.3: the extension block alone.
class EncryptedExtensionsMsg : public HandshakeMsg {
public:
    EncryptedExtensionsMsg() : HandshakeMsg(8) { updateLength(); }

    IOStatus read(InputBuffer &in) override;
    void updateLength() override { bodyLength.set(static_cast<std::uint32_t>(extensions.encodedLength())); }

    // Every extension of a type a server may send here (an empty list too).
    bool hasOnlyAllowedExtensions() const;

    TLSExtensionList extensions;

protected:
    void writeBody(ByteVector &out) const override { extensions.write(out); }
};

// ServerKeyExchange of TLS 1.0-1.2: the DHE (kind 1) or ECDHE (any other
// kind) parameters and the server's signature over both randoms and them;
// the signature algorithm is on the wire when the version is TLS 1.2.
class ServerKeyExchangeMsg : public HandshakeMsg {
public:
    ServerKeyExchangeMsg(std::uint8_t keyExchange, const std::uint16_t *version);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    // 23, 24 or 25; another curve throws std::runtime_error.
    void setCurve(std::uint16_t namedCurve);
    // The digest of client random, server random and the params for hash
    // type 1, 3, 4, 5 or 8 into `out`; VididException for another type.
    void calculateHash(const TLSSecurityParameters &parameters, int hashType, ByteVector &out) const;
    // In TLS 1.2 with the pair the caller set in `algorithm` (chosen from the
    // client's signature_algorithms), or the suite's hash and signature when
    // it is left 0/0. On failure false with the alert (level 2) and where
    // known the reason.
    bool createSignature(TLSCipherSuiteBase &suite, const TLSSecurityParameters &parameters, std::uint8_t &alertLevel,
                         std::uint8_t &alertDescription, std::string &errorText);
    bool verifySignature(TLSCipherSuiteBase &suite, const TLSPeerKey &peerKey, const TLSSecurityParameters &parameters,
                         std::uint8_t &alertLevel, std::uint8_t &alertDescription, std::string &errorText);
    // The client's own key pair for the received params.
    bool applyToCipherSuite(TLSCipherSuiteBase &suite, std::uint8_t &alertLevel, std::uint8_t &alertDescription);

    std::uint8_t keyExchange;
    ServerDHParams dhParams;
    ServerECDHParams ecParams;
    SignatureAndHashAlgorithm algorithm;
    ByteVector signature;

protected:
    void writeBody(ByteVector &out) const override;

private:
    bool isTls12() const { return version && *version == 0x0303; }
    bool isDhe() const { return keyExchange == 1; }
    void writeParams(ByteVector &out) const;
    // client_random || server_random || params.
    ByteVector signedParams(const TLSSecurityParameters &parameters) const;

    const std::uint16_t *version;
};

// ClientKeyExchange of TLS 1.0-1.2 in the form of the suite's key exchange:
// 0 the RSA-encrypted pre-master secret, 1 dh_Yc, 2 the ECDH point.
class ClientKeyExchangeMsg : public HandshakeMsg {
public:
    ClientKeyExchangeMsg(std::uint8_t form, TLSKeyServices *context);

    // 0; IO_NEED_MORE_DATA; IO_INVALID_LENGTH for an empty DH value or
    // point; IO_INTERNAL_ERROR for an unknown form.
    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    // RSA form: the pre-master secret encrypted to the server's key.
    bool generate(RSAPublicKey &serverKey, const TLSSecretBytes &preMaster);
    bool setDHPublicKey(const ByteVector &value);
    bool setECDHPublicKey(const LaGeneralDsaPublicKey *key);
    // Server, RSA form: 0 with the `expectedLength` bytes in `out`; 7 for
    // another form; 9 for no value or a plaintext of another length; the
    // suite's status when the decryption fails.
    int decryptPreMasterSecret(TLSCipherSuiteBase &suite, TLSSecretBytes &out, std::size_t expectedLength);

    std::uint8_t form;
    ByteVector encryptedPreMaster;
    ByteVector dhPublic;
    ByteVector ecPoint;

protected:
    void writeBody(ByteVector &out) const override;

private:
    TLSKeyServices *context;
};

}  // namespace TLSAPI
