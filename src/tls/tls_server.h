#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "src/tls/tls_connection.h"
#include "src/tls/tls_extensions.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_secret.h"

namespace TLSAPI {

class CertificateVerifyMsg;
class ClientKeyExchangeMsg;
class TLSSessionCache;

// Connection options of the server.
constexpr int TLS_OPTION_CLIENT_AUTHENTICATION = 0;
constexpr int TLS_OPTION_SESSION_TICKETS = 10;

// Client-authentication modes (option 0).
constexpr int TLS_CLIENT_AUTH_NONE = 0;
constexpr int TLS_CLIENT_AUTH_REQUIRED = 1;
constexpr int TLS_CLIENT_AUTH_OPTIONAL = 2;

// The server side: the answer to the ClientHello (version, suite, session
// resumption, the server's flight), the client's second flight, the
// session cache bookkeeping and TLS 1.3 tickets. The session cache belongs
// to the server configuration and must outlive the connection.
class TLSServerConnection : public TLSConnection {
public:
    TLSServerConnection(TLSKeyServices *context, std::vector<std::uint32_t> suites, std::map<int, int> options,
                        TLSSessionCache &sessionCache);
    ~TLSServerConnection() override;

    int init() override;
    void reset() override;
    int selectCipherSuites() override;
    int processMessage(HandshakeMsg *message, ByteVector &out) override;

    int processClientHello(ClientHelloMsg &hello, ByteVector &out);
    // The encrypted TLS 1.3 flight after the ServerHello.
    int processClientHelloExTLS13(ClientHelloMsg &hello, ByteVector &out);
    int processClientKeyExchange(ClientKeyExchangeMsg &message);
    // One TLS 1.3 NewSessionTicket.
    int issueSessionTicket(ByteVector &out);
    // The DER names of the trusted CAs for the CertificateRequest, once.
    int setUserDnList();

private:
    int dispatch(HandshakeMsg &message, ByteVector &out);
    int afterClientHello(ClientHelloMsg &hello, ByteVector &out);
    int processClientCertificate(CertificateMsg &message);
    int processClientCertificateVerify(CertificateVerifyMsg &message);
    int processClientFinished(FinishedMsg &message, ByteVector &out);
    // Version, session, suite and compression of a ClientHello; fills `hello` of the answer.
    int negotiateVersion(ClientHelloMsg &hello);
    int negotiateSession(ClientHelloMsg &hello);
    int negotiateCipherSuite(ClientHelloMsg &hello);

    // TLS 1.0-1.2 after the ServerHello is built.
    int continueHello12(ClientHelloMsg &hello, ServerHelloMsg &answer, ByteVector &out);
    int checkRenegotiation(ClientHelloMsg &hello, ServerHelloMsg &answer);
    int sendCertificate12(ByteVector &out);
    // `offered`: the client's signature_algorithms, null without them.
    int sendServerKeyExchange(std::uint16_t curve, const std::vector<SignatureAndHashAlgorithm> *offered,
                              ByteVector &out);
    int sendCertificateRequest12(ByteVector &out);
    // The pre-master secret of RSA key transport; random bytes in its place
    // whenever the decryption or its version check fails.
    int decryptRsaPreMaster(ClientKeyExchangeMsg &message, TLSSecretBytes &preMaster);

    // TLS 1.3 after the ServerHello is built.
    int continueHello13(ClientHelloMsg &hello, ServerHelloMsg &answer, ByteVector &out);
    int chooseSignatureScheme(ClientHelloMsg &hello);
    // 0 with the share chosen in `share`; 6 when there is none to use.
    int chooseKeyShare(ClientHelloMsg &hello, std::uint16_t &preferred, TLS13KeyShare &share);
    int sendHelloRetryRequest(ClientHelloMsg &hello, ServerHelloMsg &answer, std::uint16_t group,
                              bool emptyKeyShare, ByteVector &out);
    int agreeKeyShare(TLS13KeyShare &share, ServerHelloMsg &answer, TLSSecretBytes &shared);
    int checkPreSharedKey(ClientHelloMsg &hello, ServerHelloMsg &answer);

    TLSSessionCache &sessionCache;
    std::vector<ByteVector> userDnList;
    int clientAuthenticationMode = TLS_CLIENT_AUTH_NONE;
    bool sessionIdReserved = false;
    TLSECParameters ecdheParameters;
    std::uint64_t ticketCounter = 0;
    SignatureAndHashAlgorithm signatureScheme;
    // TLS 1.0-1.2: the ClientKeyExchange followed a non-empty Certificate.
    bool certificateVerifyExpected = false;
    bool clientKeyExchangeReceived = false;
    // Optional authentication: the client's certificate failed its check and was dropped.
    bool peerCertificateDropped = false;
    // TLS 1.3: the PSK of the ticket that resumes the session.
    TLSSecretBytes resumptionPsk;
    bool pskAccepted = false;
};

}  // namespace TLSAPI
