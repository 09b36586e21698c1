#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "src/tls/tls_buffer.h"
#include "src/tls/tls_ciphersuite.h"
#include "src/tls/tls_messages.h"
#include "src/tls/tls_peercertificate.h"
#include "src/tls/tls_record.h"
#include "src/tls/tls_securityparameters.h"

namespace TLSAPI {

class CertificateMsg;
class ClientHelloMsg;
class ServerHelloMsg;
class TLSKeyServices;

// Handshake steps shared by both sides.
constexpr int HS_SEND_HELLO = 1;
constexpr int HS_WAIT_HELLO = 2;
constexpr int HS_WAIT_FLIGHT = 4;
constexpr int HS_WAIT_CHANGE_CIPHER_SPEC = 8;
constexpr int HS_WAIT_FINISHED = 16;
constexpr int HS_CONNECTED = 32;

// Results of the connection operations.
constexpr int TLS_OK = 0;
constexpr int TLS_NEED_MORE_DATA = 1;
constexpr int TLS_BAD_STATE = 2;
constexpr int TLS_ALERT_RECORDED = 3;
constexpr int TLS_ALERT_RECEIVED = 4;
constexpr int TLS_NO_USER_CERTIFICATE = 5;
constexpr int TLS_NOT_APPLICABLE = 6;
constexpr int TLS_INTERNAL_ERROR = 7;
constexpr int TLS_NOT_SEEDED = 9;
constexpr int TLS_NEW_RESUMPTION_PARAMETERS = 10;

// Options that enable the protocol versions.
constexpr int TLS_OPTION_USE_VERSION_10 = 4;
constexpr int TLS_OPTION_USE_VERSION_11 = 5;
constexpr int TLS_OPTION_USE_VERSION_12 = 6;
constexpr int TLS_OPTION_USE_VERSION_13 = 9;

// Record limits.
constexpr std::size_t TLS_MAX_PLAINTEXT = 0x4000;
constexpr std::size_t TLS_MAX_COMPRESSED = 0x4400;
constexpr std::size_t TLS_MAX_CIPHERTEXT = 0x4800;

// One TLS session, client or server: record layer, message reassembly,
// alerts, protection states, Finished, KeyUpdate and the peer's chain. The
// caller hands in received bytes and sends what comes back.
class TLSConnection {
public:
    // `context` stays owned by the caller and must outlive the connection.
    TLSConnection(TLSKeyServices *context, bool isClient, std::vector<std::uint32_t> suites,
                  std::map<int, int> options);
    virtual ~TLSConnection();
    TLSConnection(const TLSConnection &) = delete;
    TLSConnection &operator=(const TLSConnection &) = delete;

    virtual int init();
    virtual void reset();
    virtual int selectCipherSuites() = 0;
    // `message` null asks a client for its hello.
    virtual int processMessage(HandshakeMsg *message, ByteVector &out) = 0;

    // Received bytes in; records to send and application data out. `length`
    // receives the missing byte count when a record is incomplete.
    int unprotect(const std::uint8_t *data, int &length, ByteVector &out, ByteVector &applicationData);
    int protect(const std::uint8_t *data, std::size_t length, ByteVector &out);
    // The close_notify alert (RFC 8446 6.1) into `out` on a connected session
    // that no fatal alert has ended, once; TLS_BAD_STATE otherwise. Nothing
    // is protected after it.
    int closeNotify(ByteVector &out);

    int getAlert(int &level, int &description) const;
    int getHandshakeStatus() const;
    void setCurrentStep(int step);
    int getCurrentStep() const { return currentStep; }
    bool isConnectedOnce() const { return connectedOnce; }
    std::uint16_t getVersion() const { return securityParams.session.version; }
    const std::vector<std::uint32_t> &getCipherSuites() const { return cipherSuites; }
    int getOption(int option) const;
    void setServerName(const std::string &name) { serverName = name; }
    const std::string &getServerName() const { return serverName; }
    const std::string &getIntErrorDesc() const { return intErrorDesc; }
    void setIntErrorDesc(const std::string &text) { intErrorDesc = text; }
    // Stores the certificates and CRLs fetched while validating: 0, or 7 with alert 80.
    int updateOrvalisDB();
    // Set when tickets arrived or were dropped; cleared by the read.
    bool takeNewResumptionParameters();
    TLSSessionRecord &getSession() { return securityParams.session; }
    const ByteVector &getSessionId() const { return sessionId; }

protected:
    int processData(const std::uint8_t *data, int &length, ByteVector &out, ByteVector &applicationData);
    int processRecord(TLSRecord &record, ByteVector &out, ByteVector &applicationData);
    int createRecord(const TLSMsg &message, ByteVector &out);
    int sendFinished(ByteVector &out);
    int processFinished(FinishedMsg &message);
    // TLS 1.3: the pending keys of both directions take over, the sequence
    // numbers restart and the resumption secret is derived.
    void installApplicationKeys(const char *logText);
    int processKeyUpdate(KeyUpdateMsg &message, ByteVector &out);
    int getPeerCertificates(CertificateMsg &message);
    int setUserCrtPath();
    int updateCipherSuites();
    void clear();

    // Level 2 alert `description` with result 3; `text` replaces intErrorDesc when given.
    int fail(int description, const char *text = nullptr);
    int fail(int description, const std::string &text);
    // The first present of pending read, pending write, current read, current write.
    TLSCipherSuiteBase *referenceState() const;
    // Makes the pending states current after a TLS 1.3 hello.
    void installHandshakeStates();

    TLSKeyServices *context;
    const bool isClient;
    int currentStep = HS_SEND_HELLO;
    bool connectedOnce = false;
    bool resumption = false;
    std::vector<std::uint32_t> cipherSuites;
    std::map<int, int> options;

    std::unique_ptr<TLSCipherSuiteBase> currentRead, currentWrite, pendingRead, pendingWrite;
    std::uint64_t readSequence = 0;
    std::uint64_t writeSequence = 0;
    TLSSecurityParameters securityParams;
    ByteVector sessionId;
    InputBuffer recordBuffer;
    InputBuffer messageBuffer;
    std::unique_ptr<TLSRecord> incompleteRecord;

    std::uint8_t keyExchangeAlgorithm = 255;
    int hashIdentifier = 0;
    bool secureRenegotiation = false;
    ByteVector ownVerifyData, peerVerifyData;
    std::unique_ptr<ClientHelloMsg> firstClientHello;
    std::unique_ptr<ServerHelloMsg> firstServerHello;
    bool newResumptionParameters = false;

    int alertLevel = 2;
    int alertDescription = 80;
    bool alertPresent = false;
    // A close_notify or a fatal alert was sent, or a fatal alert received.
    bool writeClosed = false;
    std::string intErrorDesc;
    std::string serverName;

    std::vector<SignedCertificate> signingPath, decryptionPath;
    int signingKeyKind = -1;
    int decryptionKeyKind = -1;
    bool sameCertificate = false;
    TLSPeerKey peerKey;

    bool helloRetryReceived = false;
    bool changeCipherSpec13Received = false;
    bool peerCertificateReceived = false;
    bool peerCertificateVerifyReceived = false;
    bool logCertificates = false;
    // The version of the client's hello, for the RSA pre-master secret.
    std::uint16_t offeredVersion = 0;
};

bool tlsLogEnabled(int level);
// The line to the engine log, category "tls", when `level` is enabled.
void tlsLog(int level, const std::string &line);

// Key kind of a certificate's key: 0 RSA, 1 DSA, 2 EC, 3 RSASSA-PSS; -1 other.
int certificateKeyKind(SignedCertificate &certificate);

}  // namespace TLSAPI
