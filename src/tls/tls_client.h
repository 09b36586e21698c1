#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "src/tls/tls_connection.h"
#include "src/tls/tls_extensions.h"

namespace TLSAPI {

class CertificateRequestMsg13;
class ServerHelloMsg;
class ServerKeyExchangeMsg;
class TLSConfiguration;

// Connection options of the client.
constexpr int TLS_OPTION_ALLOW_EMPTY_USER_CERT = 8;
constexpr int TLS_OPTION_REQUIRE_SECURE_RENEGOTIATION = 11;

// The client side: its hello for the enabled versions, the checks of the
// server's answers, the TLS 1.0-1.2 client flight, the TLS 1.3 flow and
// the resumption parameters.
class TLSClientConnection : public TLSConnection {
public:
    // `configuration`, when given, is where option 8 is read at the moment
    // of use; it must outlive the connection.
    TLSClientConnection(TLSKeyServices *context, std::vector<std::uint32_t> suites, std::map<int, int> options,
                        const TLSConfiguration *configuration = nullptr)
        : TLSConnection(context, true, std::move(suites), std::move(options)), configuration(configuration) {}

    void reset() override;
    int selectCipherSuites() override;
    int processMessage(HandshakeMsg *message, ByteVector &out) override;

    // 0 with the parameters in `out`; 6 when there are none; 7.
    int getResumeParams(ByteVector &out);
    // 0, or 6 for parameters that do not read.
    int setResumeParams(const std::uint8_t *bytes, std::size_t length);

protected:
    int sendClientHello(ByteVector &out);
    int processServerHello(ServerHelloMsg &message, ByteVector &out);
    int retryClientHello(std::uint16_t group, const ByteVector *cookie, ByteVector &out);
    int processServerKeyExchange(ServerKeyExchangeMsg &message);
    int processCertificateRequestMsg13(CertificateRequestMsg13 &message);
    int processServerHelloDone(ByteVector &out);
    int createCertificateMsgTLS13(ByteVector &out);

private:
    int processTicket(HandshakeMsg &message);
    int processFlightMessage(HandshakeMsg &message, ByteVector &out);
    int processCertificateRequest(HandshakeMsg &message);
    // The stored session is not offered or not taken: no resumption, no tickets.
    void dropResumption();
    // The PSK binders of `hello` over the transcript so far (TLS 1.3 resumption).
    int setBinders(ClientHelloMsg &hello);
    // Alert 80; result 9 for a generator without seed (`generatorResult` 1), else 3.
    int randomFailure(int generatorResult);
    // Option 8 of the configuration, else of the connection.
    bool allowEmptyUserCert() const;

    const TLSConfiguration *configuration;

    bool encryptedExtensionsReceived = false;
    bool certificateRequestReceived = false;
    bool serverKeyExchangeReceived = false;
    bool userPathBuilt = false;
    bool sendCertificateVerify = false;
    SignatureAndHashAlgorithm certificateVerifyScheme;
    // Version and suite of the stored session a hello offers.
    std::uint16_t resumedVersion = 0;
    std::uint32_t resumedSuite = 0;
};

}  // namespace TLSAPI
