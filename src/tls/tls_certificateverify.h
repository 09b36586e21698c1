#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "src/tls/tls_extensions.h"
#include "src/tls/tls_messages.h"

namespace TLSAPI {

class TLSCipherSuiteBase;
class TLSKeyServices;
class TLSSecurityParameters;
struct TLSPeerKey;

// The crypto library's hash-type code of a TLS hash byte (2 SHA-1, 4
// SHA-256, 5 SHA-384, 6 SHA-512); std::out_of_range "invalid map<K, T> key"
// for any other byte.
int hashTypeOfHashByte(std::uint8_t hash);
// The same, 0 for any other byte.
int hashTypeOfHashByteOrZero(std::uint8_t hash);
// The TLS hash byte of hash type 1, 3, 4 or 5; 0 for another type.
std::uint8_t hashByteOfHashType(int hashType);

// The running transcript digest of hash type `hashType` (8 MD5, 1 SHA-1, 3
// SHA-256, 4 SHA-384, 5 SHA-512) into `out`; its length, 0 for another type.
std::size_t transcriptDigest(const TLSSecurityParameters &parameters, int hashType, std::uint8_t *out);

// A TLS 1.2 pair this library signs with: RSA PKCS#1 v1.5 with SHA-1 or
// SHA-256 to SHA-512, ECDSA with SHA-256 to SHA-512.
bool isSignableTls12(const SignatureAndHashAlgorithm &algorithm);
// The TLS 1.2 pair a key of signature byte `signature` (1 RSA, 3 ECDSA) signs
// with, taken from the pairs the peer offered (RFC 5246 7.4.1.4.1, 7.4.8):
// the one with the hash of `hashType` (the suite's) when offered, else the
// first signable one of that signature. False when none fits.
bool chooseSignatureAlgorithm(const std::vector<SignatureAndHashAlgorithm> &offered, std::uint8_t signature,
                              int hashType, SignatureAndHashAlgorithm &chosen);
// The TLS 1.2 signature of a `hashType` digest with the key of `context`
// for the signable pair `algorithm`, whatever kind of key the suite names.
IOStatus signTls12Digest(TLSKeyServices *context, const SignatureAndHashAlgorithm &algorithm, int hashType,
                         const std::uint8_t *digest, std::size_t length, std::uint8_t *out, std::size_t *outLength,
                         std::string &errorText);

// CertificateVerify of every version; the algorithm pair is on the wire
// from TLS 1.2 on (the connection's version is read at each use).
// The signed element of CertificateVerify and ServerKeyExchange: the scheme
// (TLS 1.2 and 1.3 only), then the signature behind a 16-bit length.
IOStatus readDigitallySigned(InputBuffer &in, bool withAlgorithm, SignatureAndHashAlgorithm &algorithm,
                             ByteVector &signature);
void writeDigitallySigned(ByteVector &out, bool withAlgorithm, const SignatureAndHashAlgorithm &algorithm,
                          const ByteVector &signature);

class CertificateVerifyMsg : public HandshakeMsg {
public:
    // The largest signature made or accepted.
    static constexpr std::size_t MAX_SIGNATURE = 0x8000;

    explicit CertificateVerifyMsg(const std::uint16_t *version);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    // The own signature over the transcript. In TLS 1.2 and 1.3 the caller
    // sets `algorithm` beforehand; a TLS 1.2 pair left 0/0 becomes the
    // suite's hash and signature. On failure false, with the alert (level 2,
    // description 80) and where known the reason.
    bool createSignature(TLSCipherSuiteBase &suite, TLSSecurityParameters &parameters, std::uint8_t &alertLevel,
                         std::uint8_t &alertDescription, std::string &errorText);
    // The peer's signature over the transcript with its certificate key.
    bool verifySignature(TLSCipherSuiteBase &suite, const TLSPeerKey &peerKey, TLSSecurityParameters &parameters,
                         std::uint8_t &alertLevel, std::uint8_t &alertDescription, std::string &errorText);
    // The TLS 1.3 signed content (64 spaces, the side's context string, 0,
    // the `len` bytes of `inOut`) hashed with `hashType` into `inOut`.
    static void buildSignedContent(bool isClient, int hashType, std::uint8_t *inOut, std::size_t &len);

    SignatureAndHashAlgorithm algorithm;
    ByteVector signature;

protected:
    void writeBody(ByteVector &out) const override;

private:
    bool hasAlgorithm() const { return version && *version >= 0x0303; }
    bool isTls13() const { return version && *version == 0x0304; }

    const std::uint16_t *version;
};

}  // namespace TLSAPI
