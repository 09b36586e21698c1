#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lahash/lahash.h"
#include "src/tls/tls_extensions.h"
#include "src/tls/tls_messages.h"
#include "src/tls/tls_random.h"

namespace TLSAPI {

class TLSKeyServices;
class TLSSecurityParameters;

// The random of a HelloRetryRequest (RFC 8446, 4.1.3).
extern const std::uint8_t HELLO_RETRY_RANDOM[32];

// The body both hellos share: version, random, session id (0..32 bytes) and
// an extension block, which neither writes nor reads while the connection's
// option 7 (`noExtensions`) is set.
class HelloMsg : public HandshakeMsg {
public:
    HelloMsg(std::uint8_t handshakeType, TLSKeyServices *context, std::uint32_t noExtensions)
        : HandshakeMsg(handshakeType), random(context), context(context), noExtensions(noExtensions) {}

    // Fills the random: 0 done, 1 generator not seeded, 2 other failure
    // (the reason in `errorText`); a failure leaves the message unchanged.
    int generateRandom(std::string *errorText = nullptr);
    void setSessionId(const ByteVector &id);
    const ByteVector &getSessionId() const { return legacySessionId; }
    bool writesExtensions() const { return extensionsPresent && noExtensions == 0; }

    std::uint16_t legacyVersion = 0;
    Random random;
    ByteVector legacySessionId;
    bool extensionsPresent = false;
    TLSExtensionList extensions;

protected:
    // Version, random and session id; the first failure is the result.
    IOStatus readPrefix(InputBuffer &in);
    void writePrefix(ByteVector &out) const;
    // The block when bytes remain and extensions are read; sets the flag.
    IOStatus readExtensionBlock(InputBuffer &in);
    std::size_t extensionBlockLength() const { return writesExtensions() ? extensions.encodedLength() : 0; }

    TLSKeyServices *context;
    std::uint32_t noExtensions;
};

class ClientHelloMsg : public HelloMsg {
public:
    ClientHelloMsg(TLSKeyServices *context, std::uint32_t noExtensions);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    void addCipherSuite(std::uint16_t code);
    void addCompressionMethod(std::uint8_t method);
    // A fresh 32-byte session id (the TLS 1.3 compatibility form); results
    // as generateRandom.
    int generateSessionId(std::string *errorText = nullptr);

    std::vector<std::uint16_t> cipherSuites;
    ByteVector legacyCompressionMethods;

protected:
    void writeBody(ByteVector &out) const override;
};

// ServerHello, and the HelloRetryRequest that differs only by its random.
class ServerHelloMsg : public HelloMsg {
public:
    ServerHelloMsg(TLSKeyServices *context, std::uint32_t noExtensions);

    IOStatus read(InputBuffer &in) override;
    void updateLength() override;

    // 0x0304 goes out as legacy version 0x0303.
    void setVersion(std::uint16_t version);
    void setHelloRetryRandom();
    bool isHelloRetryRequest() const;
    void setCipherSuite(std::uint16_t code);
    void setCompressionMethod(std::uint8_t method);

    std::uint16_t cipherSuite = 0;
    std::uint8_t compressionMethod = 0;
    // The legacy version unless supported_versions names another.
    std::uint16_t selectedVersion = 0;

protected:
    void writeBody(ByteVector &out) const override;
};

// Copies of the five running transcript digests of a connection, so that a
// partial ClientHello hashed for the binders can be forgotten again.
class TranscriptCheckpoint {
public:
    void save(TLSSecurityParameters &parameters);
    // Puts the saved states back; false when nothing was saved.
    bool restore();

private:
    TLSSecurityParameters *parameters = nullptr;
    std::vector<std::unique_ptr<LaHash>> saved;
};

// The transcript hash (SHA-256 for hash identifier 3, SHA-384 for 4) over the
// handshake so far and `encoded` without its last `cut` bytes (a ClientHello
// without its PSK binders), leaving the running transcript as it was; false
// for another hash identifier.
bool binderTranscript(TLSSecurityParameters &parameters, int hashIdentifier, const ByteVector &encoded,
                      std::size_t cut, std::uint8_t out[48]);

}  // namespace TLSAPI
