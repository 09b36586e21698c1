#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "lahash/lahash.h"
#include "src/tls/tls_buffer.h"
#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_secret.h"
#include "src/tls/tls_sessionrecord.h"

namespace TLSAPI {

class HandshakeMsg;
class TLSKeyServices;

// The secrets and transcript of one connection and the key schedule of
// TLS 1.0 to 1.3 over them. Keys go into the connection's write and read
// suite objects: TLS 1.0-1.2 into the active records, TLS 1.3 into the
// pending ones (see TLSCipherSuiteBase::installPendingKeys).
class TLSSecurityParameters {
public:
    // `entity` 1 is the client, any other value the server.
    explicit TLSSecurityParameters(std::uint8_t entity);
    ~TLSSecurityParameters();

    // TLS 1.0-1.2 master secret from the pre-master secret into the register.
    void computeMasterSecret(const std::uint8_t *preMaster, std::size_t preMasterLen, int hashType);
    // TLS 1.0-1.2: the key block cut into both suites; TLS 1.3: the
    // application traffic keys.
    void computeKeys(TLSCipherSuiteBase &writeSuite, TLSCipherSuiteBase &readSuite);
    // TLS 1.3 ladder.
    void computeEarlySecret(int hashType, const TLSSecretBytes *psk);
    void computeHandshakeKeys(TLSCipherSuiteBase &writeSuite, TLSCipherSuiteBase &readSuite,
                              const std::uint8_t *sharedSecret, std::size_t sharedLen);
    void computeResumptionMasterSecret(int hashType);
    void computeResumptionPsk(int hashType, const ByteVector &ticketNonce, TLSSecretBytes &pskOut);
    // The PSK binder over the hash of the truncated ClientHello (L bytes).
    void computeBinderData(int hashType, const TLSSecretBytes *psk, const std::uint8_t *transcriptHash,
                           ByteVector &binderOut);
    // Finished verify data of the sender (`senderIsClient`) under `senderSuite`.
    void computeVerifyData(bool senderIsClient, TLSCipherSuiteBase &senderSuite, std::uint8_t *out,
                           std::size_t outLen, int hashType);
    // Both directions to the next TLS 1.3 traffic secret.
    void updateTrafficKeys(TLSCipherSuiteBase &writeSuite, TLSCipherSuiteBase &readSuite);
    // One direction to its next TLS 1.3 traffic secret.
    void updateTrafficKey(TLSCipherSuiteBase &suite);

    // Two suite objects of the session's suite and version; false (both
    // cleared) when the id is 0 or a suite cannot be made.
    bool createCipherSuites(TLSKeyServices *context, std::unique_ptr<TLSCipherSuiteBase> *writeOut,
                            std::unique_ptr<TLSCipherSuiteBase> *readOut);

    // Transcript: every hash a version may need runs until the handshake
    // knows that no other will be read (the TLS 1.3 handshake keys; a TLS
    // 1.2 flight without client certificates); from then on only the hash of
    // the suite's PRF runs (the others read as an internal error). A reset
    // runs them all again.
    void resetHandshakeHash(bool keepMessages);
    // The transcript of `hashType` (SHA-384, otherwise SHA-256) alone runs on.
    void keepOnlyTranscript(int hashType);
    void updateHandshakeHash(const std::uint8_t *bytes, std::size_t len);
    void addHandshakeMessage(const HandshakeMsg &message);
    void replaceTranscriptForRetry();
    void transcriptMd5(std::uint8_t out[16]) const;
    void transcriptSha1(std::uint8_t out[20]) const;
    void transcriptSha256(std::uint8_t out[32]) const;
    void transcriptSha384(std::uint8_t out[48]) const;
    void transcriptSha512(std::uint8_t out[64]) const;

    std::uint8_t clientRandom[32] = {};
    std::uint8_t serverRandom[32] = {};
    std::uint8_t entity;
    TLSSessionRecord session;
    std::unique_ptr<ByteVector> handshakeMessages;

private:
    enum TranscriptIndex { MD5 = 0, SHA1, SHA256, SHA384, SHA512, TRANSCRIPTS };

    void snapshot(TranscriptIndex which, std::uint8_t *out) const;
    // The TLS 1.2 and 1.3 transcript hash of `hashType` into `out` (its length returned).
    std::size_t transcriptFor(int hashType, std::uint8_t *out, const char *unknownText) const;
    // secret, "key" and "iv" of one direction into the suite's pending record.
    void deriveTrafficKeys(TLSCipherSuiteBase &suite, int hashType, std::size_t keyLength, std::size_t ivLength,
                           const char *label, const std::uint8_t *transcript, std::size_t transcriptLen);

    friend class TranscriptCheckpoint;
    std::unique_ptr<LaHash> transcript[TRANSCRIPTS];
};

}  // namespace TLSAPI
