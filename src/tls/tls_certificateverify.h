#pragma once

#include <cstdint>
#include <string>

#include "src/tls/tls_extensions.h"
#include "src/tls/tls_messages.h"

namespace TLSAPI {

class TLSCipherSuiteBase;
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

    // The own signature over the transcript. On failure false, with the
    // alert (level 2, description 80) and where known the reason.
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
