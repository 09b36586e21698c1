/*
 * Runs the record and handshake machinery common to both sides of a connection. Bytes enter
 * through unprotect, are cut into records and then into messages, and each handshake message goes
 * to the processMessage of the derived side, whose replies collect in the output vector. New
 * cipher states wait in pendingRead and pendingWrite until a ChangeCipherSpec or the TLS 1.3 flow
 * moves them into the current pair, and the move restarts the sequence numbers. Errors are stored
 * by fail and become an alert record only in unprotect. init has to run before the first data.
 */
#include "src/tls/tls_connection.h"

#include <algorithm>

#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyexchange.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_reader.h"
#include "src/tls/tls_ticketmessages.h"

namespace TLSAPI {

namespace {

std::string ioStatusText(int status) { return "IOStatus: " + std::to_string(status); }

// The alert of a record or message status.
int alertOfStatus(int status) {
    // Statuses not listed fall to 80, internal_error. Callers also use 80 as the sign that a text
    // should be stored with the alert, so giving a listed status the value 80 would change their
    // path too.
    switch (status) {
    case IO_INVALID_LENGTH: return 47;
    case IO_DECODE_ERROR: return 50;
    case IO_UNEXPECTED_MESSAGE: return 10;
    case IO_PROTOCOL_VERSION: return 70;
    case IO_DECRYPTION_FAILED: return 21;
    case IO_BAD_RECORD_MAC: return 20;
    case IO_RECORD_OVERFLOW: return 22;
    default: return 80;
    }
}

}  // namespace

bool tlsLogEnabled(int level) { return getLogger()->isLevelEnabled(level); }

void tlsLog(int level, const std::string &line) {
    Logger *logger = getLogger();
    if (!logger->isLevelEnabled(level)) return;
    // The warning level is matched exactly, before the range test; of the rest, levels up to
    // kLogError are errors and higher ones are debug lines.
    if (level == kLogWarning)
        logger->warning(line.c_str(), "tls");
    else if (level <= kLogError)
        logger->error(line.c_str(), "tls");
    else
        logger->debug(line.c_str(), "tls");
}

// Sorts the public key by its algorithm identifier: 0 for RSA under either of its two identifiers,
// 1 for DSA, 2 for elliptic curve, 3 for RSASSA-PSS and -1 for anything else. init uses the same
// -1 for a key not determined yet.
int certificateKeyKind(SignedCertificate &certificate) {
    const ASNobjectId &oid = certificate.tbsCertificate.subjectPublicKeyInfo.algorithm.algorithm;
    if (oid == ASNobjectId("1.2.840.113549.1.1.1") || oid == ASNobjectId("2.5.8.1.1")) return 0;
    if (oid == ASNobjectId("1.2.840.10040.4.1")) return 1;
    if (oid == ASNobjectId("1.2.840.10045.2.1")) return 2;
    if (oid == ASNobjectId("1.2.840.113549.1.1.10")) return 3;
    return -1;
}

// Only stores the arguments. reset and selectCipherSuites are virtual and would not reach the
// derived side from a constructor, so that part of the setup waits for init.
TLSConnection::TLSConnection(TLSKeyServices *context, bool isClient, std::vector<std::uint32_t> suites,
                             std::map<int, int> options)
    : context(context),
      isClient(isClient),
      cipherSuites(std::move(suites)),
      options(std::move(options)),
      securityParams(isClient ? TLS_ENTITY_CLIENT : 0) {}

TLSConnection::~TLSConnection() = default;

int TLSConnection::getOption(int option) const {
    const auto it = options.find(option);
    return it == options.end() ? 0 : it->second;
}

// Stores a fatal alert and returns TLS_ALERT_RECORDED, so a handler can end with "return
// fail(...)". Nothing is sent and alertPresent stays as it is; unprotect does both later. A null
// text keeps the description stored earlier.
int TLSConnection::fail(int description, const char *text) {
    alertLevel = 2;
    alertDescription = description;
    if (text) intErrorDesc = text;
    return TLS_ALERT_RECORDED;
}

int TLSConnection::fail(int description, const std::string &text) { return fail(description, text.c_str()); }

// Reading clears the flag, so one set of new parameters is reported once.
bool TLSConnection::takeNewResumptionParameters() {
    const bool was = newResumptionParameters;
    newResumptionParameters = false;
    return was;
}

// With the current states gone, the next records are read and written without a cipher state, as a
// first handshake needs.
void TLSConnection::clear() {
    incompleteRecord.reset();
    currentRead.reset();
    currentWrite.reset();
    pendingRead.reset();
    pendingWrite.reset();
    ownVerifyData.clear();
    peerVerifyData.clear();
}

int TLSConnection::init() {
    clear();
    reset();
    signingPath.clear();
    decryptionPath.clear();
    recordBuffer = InputBuffer();
    messageBuffer = InputBuffer();
    signingKeyKind = -1;
    decryptionKeyKind = -1;
    readSequence = 0;
    writeSequence = 0;
    logCertificates = getOption(1) != 0;
    if (isClient) {
        selectCipherSuites();
        return TLS_OK;
    }
    // A server needs its certificate path before the suites are selected, and a failure here ends
    // init with that result. The client branch above leaves its path out, so a client without a
    // certificate can still start.
    const int result = setUserCrtPath();
    if (result == TLS_OK) selectCipherSuites();
    return result;
}

void TLSConnection::reset() {
    resumption = false;
    connectedOnce = false;
    helloRetryReceived = false;
    peerCertificateReceived = false;
    peerCertificateVerifyReceived = false;
    // Decided from the configured suites, because the hash starts before one of them has been
    // negotiated.
    const bool keepMessages = std::find(cipherSuites.begin(), cipherSuites.end(), 0xFF33u) != cipherSuites.end();
    securityParams.resetHandshakeHash(keepMessages);
}

void TLSConnection::setCurrentStep(int step) {
    currentStep = step;
    // connectedOnce is a latch: leaving HS_CONNECTED for another handshake does not clear it, only
    // reset does. processRecord relies on it to accept application data.
    if (step == HS_CONNECTED) connectedOnce = true;
}

int TLSConnection::getAlert(int &level, int &description) const {
    // Without an alert from the latest call both output arguments stay untouched.
    if (!alertPresent) return TLS_BAD_STATE;
    level = alertLevel;
    description = alertDescription;
    return TLS_OK;
}

// 0 while no handshake is complete, 1 after a full one, 2 after a resumed one.
int TLSConnection::getHandshakeStatus() const {
    if (currentStep != HS_CONNECTED) return 0;
    return resumption ? 2 : 1;
}

// Wraps processData and settles what its result means for the alert state. On return `length` may
// hold the number of bytes still missing.
int TLSConnection::unprotect(const std::uint8_t *data, int &length, ByteVector &out, ByteVector &applicationData) {
    alertPresent = false;
    const int result = processData(data, length, out, applicationData);
    if (result == TLS_ALERT_RECORDED) {
        alertPresent = true;
        writeClosed = true;
        // Replies gathered earlier in this call are dropped, so the caller receives the alert
        // record alone. If writing that record fails, its error is returned instead of
        // TLS_ALERT_RECORDED.
        out.clear();
        const AlertMsg alert(static_cast<std::uint8_t>(alertLevel), static_cast<std::uint8_t>(alertDescription));
        const int written = createRecord(alert, out);
        return written != TLS_OK ? written : TLS_ALERT_RECORDED;
    }
    if (result == TLS_ALERT_RECEIVED) {
        alertPresent = true;
        // Only a fatal alert closes the write side. A close_notify of level 1 is reported to the
        // caller, who may still send data and an own closeNotify.
        if (alertLevel == 2) writeClosed = true;
    }
    return result;
}

int TLSConnection::protect(const std::uint8_t *data, std::size_t length, ByteVector &out) {
    // Application data may leave only in the connected step, so protect is refused during a
    // handshake, and also after a sent closeNotify or a fatal alert.
    if (currentStep != HS_CONNECTED || writeClosed) return TLS_BAD_STATE;
    alertPresent = false;
    const IOStatus status = TLSRecord::WriteTLSRecords(writeSequence, getVersion(), currentWrite.get(),
                                                       TLS_CT_APPLICATION_DATA, data, length, out);
    if (status != IO_OK) {
        // fail is used here for its stored text and values; no alert record is written, and the
        // caller sees TLS_INTERNAL_ERROR.
        fail(80, "TLSConnection::protect. TLSRecord::WriteTLSRecords error: " + ioStatusText(status));
        return TLS_INTERNAL_ERROR;
    }
    return TLS_OK;
}

int TLSConnection::closeNotify(ByteVector &out) {
    if (currentStep != HS_CONNECTED || writeClosed) return TLS_BAD_STATE;
    alertPresent = false;
    const int result = createRecord(AlertMsg(1, 0), out);
    // Closes the write direction only: unprotect still takes incoming records, while a second
    // closeNotify gets TLS_BAD_STATE.
    if (result == TLS_OK) writeClosed = true;
    return result;
}

int TLSConnection::processData(const std::uint8_t *data, int &length, ByteVector &out,
                               ByteVector &applicationData) {
    // An empty input is how a client starts: in step HS_SEND_HELLO the null message makes
    // processMessage produce the first flight. In any other case there is simply nothing to read.
    if (length == 0) {
        if (isClient && currentStep == HS_SEND_HELLO) return processMessage(nullptr, out);
        return TLS_NEED_MORE_DATA;
    }
    if (!data || length < 0) return TLS_BAD_STATE;
    // Input is added to what earlier calls left over, so a record may arrive in pieces of any
    // size.
    recordBuffer.append(data, static_cast<std::size_t>(length));
    int result = TLS_ALERT_RECORDED;
    while (recordBuffer.remaining() > 0) {
        // A record object survives a call that ran out of bytes, and is created anew only after
        // the previous one was finished, ignored or refused.
        if (!incompleteRecord) {
            incompleteRecord = std::make_unique<TLSRecord>();
            incompleteRecord->init(0, TLS_VERSION_31);
            incompleteRecord->negotiatedVersion = getVersion();
        }
        const std::size_t start = recordBuffer.getPosition();
        std::size_t missing = 0;
        const IOStatus status = incompleteRecord->read(readSequence, currentRead.get(), recordBuffer, missing);
        if (status == IO_OK) {
            result = processRecord(*incompleteRecord, out, applicationData);
            incompleteRecord.reset();
            // TLS_NEED_MORE_DATA from processRecord means a message continues in the next record,
            // so the loop goes on. If the input ends there, that result reaches the caller.
            if (result != TLS_OK && result != TLS_NEED_MORE_DATA) return result;
        } else if (status == IO_NEED_MORE_DATA) {
            // Rewinds to the start of the record, so the next call reads it again from its first
            // byte once more input is appended. `length` then tells the caller how many bytes the
            // read found missing.
            recordBuffer.setPosition(start);
            length = static_cast<int>(missing);
            return TLS_NEED_MORE_DATA;
        } else if (status == IO_IGNORED) {
            incompleteRecord.reset();
        } else {
            incompleteRecord.reset();
            const int description = alertOfStatus(status);
            // Only an internal error gets a text; the other alerts already name what was wrong
            // with the received bytes.
            if (description == 80)
                return fail(80, "TLSConnection::processData. record->read error: " +
                                    (status == IO_INTERNAL_ERROR ? std::string("IOStatus: IO_INTERNAL_ERROR")
                                                                 : ioStatusText(status)));
            return fail(description);
        }
    }
    return result;
}

int TLSConnection::processRecord(TLSRecord &record, ByteVector &out, ByteVector &applicationData) {
    if (record.contentType == TLS_CT_APPLICATION_DATA) {
        // Alert 10, unexpected_message, for application data before the first handshake has
        // completed.
        if (!connectedOnce) return fail(10);
        if (tlsLogEnabled(kLogDebug))
            tlsLog(kLogDebug, "Received APPLICATION DATA message. Length: " + std::to_string(record.fragment.size()));
        // The record is dropped after this: its bytes move rather than copy.
        if (applicationData.empty())
            applicationData.swap(record.fragment);
        else
            appendVector(applicationData, record.fragment);
        return TLS_OK;
    }
    // Fragments are joined here because message and record borders are independent: one record may
    // hold several handshake messages, and one message may span several records.
    messageBuffer.append(record.fragment);
    if (messageBuffer.remaining() == 0) return TLS_INTERNAL_ERROR;
    int result = TLS_OK;
    while (messageBuffer.remaining() > 0) {
        const std::size_t start = messageBuffer.getPosition();
        if (record.contentType == TLS_CT_CHANGE_CIPHER_SPEC) {
            std::unique_ptr<ChangeCipherSpecMsg> message;
            if (readChangeCipherSpec(messageBuffer, message) != IO_OK) return fail(80);
            tlsLog(kLogDebug, "Received CHANGE CIPHER SPEC message.");
            // In TLS 1.3 this message exists for compatibility and changes no keys. One is
            // accepted, and a second is answered with alert 10.
            if (getVersion() == TLS_VERSION_34) {
                if (changeCipherSpec13Received) return fail(10);
                changeCipherSpec13Received = true;
                result = TLS_OK;
                if (isClient) {
                    ByteVector own;
                    result = createRecord(ChangeCipherSpecMsg(), own);
                    // The client's own ChangeCipherSpec goes in front of whatever this call has
                    // already gathered, so it precedes the encrypted part of the flight.
                    out.insert(out.begin(), own.begin(), own.end());
                }
                if (result != TLS_OK) return result;
                continue;
            }
            // Up to TLS 1.2 this message switches the read keys, so it is accepted only in the
            // step that waits for it and with a state ready. Taking it earlier would let the peer
            // switch before the keys are agreed.
            if (currentStep != HS_WAIT_CHANGE_CIPHER_SPEC || !pendingRead) return fail(10);
            // Numbering restarts with the new keys: the peer's Finished is record 0 under them.
            // Keeping the old count would make its check fail.
            readSequence = 0;
            currentRead = std::move(pendingRead);
            setCurrentStep(HS_WAIT_FINISHED);
            result = TLS_OK;
            continue;
        }
        if (record.contentType == TLS_CT_ALERT) {
            AlertMsg alert;
            if (alert.read(messageBuffer) == IO_NEED_MORE_DATA) {
                messageBuffer.setPosition(start);
                return TLS_NEED_MORE_DATA;
            }
            // The received values overwrite the stored alert; unprotect looks at the level to
            // decide whether writing ends, and getAlert hands both out.
            alertLevel = alert.level;
            alertDescription = alert.description;
            if (tlsLogEnabled(kLogDebug))
                tlsLog(kLogDebug, "Received ALERT message. Level: " + std::to_string(alert.level) +
                                      ", Description: " + std::to_string(alert.description) + ".");
            return TLS_ALERT_RECEIVED;
        }
        std::unique_ptr<HandshakeMsg> message;
        // How a body is parsed depends on the negotiated key exchange, hash and version, so
        // updateCipherSuites has to have run before messages that need them arrive.
        const IOStatus status =
            readHandshakeMessage(keyExchangeAlgorithm, hashIdentifier, context, &securityParams.session.version,
                                 static_cast<std::uint32_t>(getOption(7)), messageBuffer, message);
        if (status == IO_NEED_MORE_DATA) {
            // The partial message stays in the buffer and is parsed again from its first byte when
            // the next record has been appended.
            messageBuffer.setPosition(start);
            return TLS_NEED_MORE_DATA;
        }
        if (status != IO_OK) {
            const int description = alertOfStatus(status);
            // Statuses that belong to the record layer make no sense for a message body and are
            // reported as 80 with a text. A bad length, a decode error and an unexpected message
            // keep their own alerts, 47, 50 and 10.
            if (description == 80 || status == IO_PROTOCOL_VERSION || status == IO_DECRYPTION_FAILED ||
                status == IO_BAD_RECORD_MAC || status == IO_RECORD_OVERFLOW)
                return fail(80, "TLSConnection::processRecord. Read handshake message error: " + ioStatusText(status));
            return fail(description);
        }
        if (tlsLogEnabled(kLogDebug))
            tlsLog(kLogDebug,
                   std::string("Received HANDSHAKE message: ") + handshakeTypeName(message->getHandshakeType()) + ".");
        result = processMessage(message.get(), out);
        if (result == TLS_ALERT_RECEIVED) return result;
        // Every other failure of a handler becomes TLS_ALERT_RECORDED, which makes unprotect send
        // the alert values stored at that moment. A handler should therefore call fail before it
        // returns an error.
        if (result != TLS_OK) return TLS_ALERT_RECORDED;
    }
    return result;
}

// The way out for handshake, alert and ChangeCipherSpec messages: serialises, adds to the
// handshake hash where due, and appends the records to `out` under the current write state.
int TLSConnection::createRecord(const TLSMsg &message, ByteVector &out) {
    ByteVector bytes;
    message.write(bytes);
    const std::uint8_t type = message.getContentType();
    if (tlsLogEnabled(kLogDebug)) {
        std::string line;
        switch (type) {
        case TLS_CT_CHANGE_CIPHER_SPEC: line = "Sending CHANGE CIPHER SPEC message."; break;
        case TLS_CT_ALERT: {
            const auto &alert = static_cast<const AlertMsg &>(message);
            line = "Sending ALERT message. Level: " + std::to_string(alert.level) +
                   ", Description: " + std::to_string(alert.description) + ".";
            break;
        }
        case TLS_CT_HANDSHAKE:
            line = std::string("Sending HANDSHAKE message: ") +
                   handshakeTypeName(static_cast<const HandshakeMsg &>(message).getHandshakeType()) + ".";
            break;
        case TLS_CT_APPLICATION_DATA: line = "Sending APPLICATION DATA message."; break;
        default: line = "Sending UNKNOWN message.";
        }
        tlsLog(kLogDebug, line);
    }
    if (type == TLS_CT_HANDSHAKE) {
        const std::uint8_t handshakeType = static_cast<const HandshakeMsg &>(message).getHandshakeType();
        // Type 0, hello_request, is not part of the transcript. Type 20, Finished, is left out
        // here because sendFinished adds it itself through addHandshakeMessage; hashing it here as
        // well would count it twice.
        if (handshakeType != 0 && handshakeType != 20) securityParams.updateHandshakeHash(bytes.data(), bytes.size());
    }
    const IOStatus status =
        TLSRecord::WriteTLSRecords(writeSequence, getVersion(), currentWrite.get(), type, bytes.data(), bytes.size(), out);
    if (status != IO_OK) {
        fail(80, "TLSConnection::createRecord. TLSRecord::WriteTLSRecords error: " + ioStatusText(status));
        return TLS_INTERNAL_ERROR;
    }
    return TLS_OK;
}

TLSCipherSuiteBase *TLSConnection::referenceState() const {
    // Pending states come first because they belong to the handshake in progress, while a current
    // one may still serve an earlier handshake. Once the pending states have been moved, the
    // current ones answer.
    for (TLSCipherSuiteBase *state : {pendingRead.get(), pendingWrite.get(), currentRead.get(), currentWrite.get()})
        if (state) return state;
    return nullptr;
}

// Switches both directions together, with no ChangeCipherSpec involved. Both pending states have
// to exist, since they are used without a test.
void TLSConnection::installHandshakeStates() {
    pendingRead->installPendingKeys();
    pendingWrite->installPendingKeys();
    currentRead = std::move(pendingRead);
    currentWrite = std::move(pendingWrite);
    readSequence = 0;
    writeSequence = 0;
}

int TLSConnection::sendFinished(ByteVector &out) {
    tlsLog(kLogDebug, "Wysyłanie ostatniego komunikatu w handshake");
    const bool tls13 = getVersion() == TLS_VERSION_34;
    if (!tls13) {
        // The ChangeCipherSpec still has to leave under the old write state, so the new one is
        // moved in only after its record is written. The Finished is then record 0 under the new
        // keys.
        const int result = createRecord(ChangeCipherSpecMsg(), out);
        if (result != TLS_OK) return result;
        if (!pendingWrite) return fail(80, "TLSConnection::sendFinished. no pending write state");
        writeSequence = 0;
        currentWrite = std::move(pendingWrite);
    }
    if (!currentWrite) return fail(80, "TLSConnection::sendFinished. no write state");
    const int hash = currentWrite->getHash();
    // The verify data has 12 bytes up to TLS 1.2 and the length of the hash in TLS 1.3, for
    // example 32 with SHA-256.
    const std::size_t length = tls13 ? static_cast<std::size_t>(tlsDigestLength(hash)) : 12;
    FinishedMsg finished(length);
    finished.verifyData.resize(length);
    securityParams.computeVerifyData(isClient, *currentWrite, finished.verifyData.data(), length, hash);
    finished.updateLength();
    const int result = createRecord(finished, out);
    if (result != TLS_OK) return result;
    if (!tls13) ownVerifyData = finished.verifyData;
    // Added only now, because the verify data covers the transcript before this message, while the
    // peer's Finished, if it comes later, covers this one too.
    securityParams.addHandshakeMessage(finished);
    if (tls13) {
        if (!currentRead) return fail(80, "TLSConnection::sendFinished. no read state");
        if (!isClient) {
            // The server derives the application keys once its own Finished is in the transcript,
            // but installs them only in processFinished, after the client's Finished has been
            // verified. The client derives them in processFinished and installs them here, after
            // its Finished went out under the handshake keys.
            securityParams.computeKeys(*currentWrite, *currentRead);
        } else {
            installApplicationKeys("[Klient] Zaszywanie kluczy szyfrujących");
        }
    }
    return TLS_OK;
}

void TLSConnection::installApplicationKeys(const char *logText) {
    tlsLog(kLogDebug, logText);
    currentWrite->installPendingKeys();
    currentRead->installPendingKeys();
    readSequence = 0;
    writeSequence = 0;
    // The resumption secret covers the transcript up to the client's Finished. Both callers have
    // added that message before they come here, so the call must not move earlier.
    securityParams.computeResumptionMasterSecret(hashIdentifier);
}

int TLSConnection::processFinished(FinishedMsg &message) {
    tlsLog(kLogDebug, "Weryfikowanie ostatniego komunikatu handshake drugiej strony");
    TLSCipherSuiteBase *reference = referenceState();
    // The hash comes from the state in use rather than from an earlier negotiation; without a
    // state there is nothing to verify against, and alert 51, decrypt_error, follows.
    if (reference) hashIdentifier = reference->getHash();
    if (hashIdentifier == 0 || !reference) {
        tlsLog(kLogDebug, "Błąd wewnętrzny - brak ustawionego algorytmu haszującego");
        return fail(51);
    }
    const std::size_t length = message.verifyData.size();
    TLSSecretBytes expected(length);
    // The role is inverted, since the two sides use different labels or keys and this value was
    // made by the peer.
    securityParams.computeVerifyData(!isClient, *reference, expected.data(), length, hashIdentifier);
    // Compared in constant time, so the duration does not show how many leading bytes matched. An
    // empty value is refused instead of comparing equal.
    if (length == 0 || !laConstTimeEqual(expected.data(), message.verifyData.data(), length)) {
        tlsLog(kLogDebug, "Błąd weryfikacji - niepoprawne bajty weryfikacyjne");
        return fail(51);
    }
    const bool tls13 = getVersion() == TLS_VERSION_34;
    if (!tls13) peerVerifyData = message.verifyData;
    // Only a verified message enters the transcript, and only after the check, because its value
    // covers what came before it.
    securityParams.addHandshakeMessage(message);
    if (tls13) {
        if (!currentRead || !currentWrite) return fail(80, "TLSConnection::processFinished. no current states");
        if (isClient) {
            securityParams.computeKeys(*currentWrite, *currentRead);
        } else {
            installApplicationKeys("[Serwer] zaszywanie kluczy szyfrujących");
        }
    }
    return TLS_OK;
}

int TLSConnection::processKeyUpdate(KeyUpdateMsg &message, ByteVector &out) {
    tlsLog(kLogDebug, "Regenerowanie kluczy szyfrujących");
    if (!currentRead || !currentWrite) return fail(10);
    if (message.requestUpdate == 1) {
        // The answer has to be written before the keys change, since the peer still reads it with
        // the old ones. It carries 0, not 1, so that the two sides do not keep asking each other
        // for updates.
        const int result = createRecord(KeyUpdateMsg(0), out);
        if (result != TLS_OK) return result;
        securityParams.updateTrafficKeys(*currentWrite, *currentRead);
        readSequence = 0;
        writeSequence = 0;
        return TLS_OK;
    }
    if (message.requestUpdate != 0) return fail(47);
    // With 0 the peer has changed only its own sending key, so the read key and its sequence
    // number follow and the write direction stays as it is. Any value above 1 gets alert 47.
    securityParams.updateTrafficKey(*currentRead);
    readSequence = 0;
    return TLS_OK;
}

int TLSConnection::getPeerCertificates(CertificateMsg &message) {
    TLSCertificateList received;
    if (message.getCertificates(received) <= 0) {
        tlsLog(kLogDebug, "Received no peer certificates (empty CERTIFICATE msg)");
        return fail(46, "Brak certyfikatu klienta w nadesłanej wiadomości");
    }
    if (tlsLogEnabled(kLogDebug)) {
        std::string line = "Received " + std::to_string(received.GetCount()) + " peer certificates: ";
        for (ListPosition pos = received.GetHeadPosition(); pos;) {
            SignedCertificate *certificate = received.GetNext(pos);
            line.append("[").append(certificate->tbsCertificate.subject.toString(0)).append("] ");
        }
        tlsLog(kLogDebug, line);
    }
    TLSPeerCheck check;
    check.context = context;
    check.cipherSuite = static_cast<std::uint16_t>(securityParams.session.cipherSuiteId);
    check.serverName = serverName;
    const int result = message.validatePeerCertificate(getOption(2) != 0, isClient ? TLS_ENTITY_CLIENT : 0,
                                                       keyExchangeAlgorithm, received,
                                                       securityParams.session.peerCertificates, peerKey, check);
    // Stored before the alert is chosen: the cases without a text keep this description, while
    // result 1 and unknown results replace it with their own.
    if (!check.intErrorDesc.empty()) intErrorDesc = check.intErrorDesc;
    if (result == 0) return TLS_OK;
    // Each result gets the alert that names it to the peer, for example 3 gives 48, unknown_ca,
    // and 6 gives 45, certificate_expired.
    switch (result) {
    case 1: fail(80, "TLSConnection::getPeerCertificates. validatePeerCertificate. CRT_ERROR."); break;
    case 2: fail(42); break;
    case 3: fail(48); break;
    case 4: fail(46); break;
    case 5: fail(44); break;
    case 6: fail(45); break;
    case 7: fail(43); break;
    default: fail(80, "TLSConnection::getPeerCertificates. validatePeerCertificate. unknown error.");
    }
    if (tlsLogEnabled(kLogDebug)) {
        tlsLog(kLogDebug, "Błąd weryfikacji ścieżki certyfikatów TLS: " + std::to_string(result));
        const std::string report = context ? context->reportText() : std::string();
        tlsLog(kLogDebug, "Raport weryfikacji: " + (report.empty() ? std::string("brak") : report));
    }
    return TLS_ALERT_RECORDED;
}

namespace {

// A path builder failure other than "no path": alert 80 and result 7.
std::string findPathErrorText(int code) {
    if (code == 1) return "TLSConnection::setUserCrtPath. Orvalis findPath error: CE_MEM";
    if (code == 2) return "TLSConnection::setUserCrtPath. Orvalis findPath error: CE_DB";
    return "TLSConnection::setUserCrtPath. Orvalis findPath error: CommonError: " + std::to_string(code);
}

}  // namespace

int TLSConnection::setUserCrtPath() {
    SignedCertificate *signing = context ? context->userSigningCertificate() : nullptr;
    SignedCertificate *decryption = context ? context->userDecryptionCertificate() : nullptr;
    // Builds the path of `certificate` into `path`; 0, 5 with `noPathText`, or 7.
    auto build = [&](SignedCertificate &certificate, std::vector<SignedCertificate> &path, const char *noPathText) {
        path.clear();
        const int code = context->buildPathForCertificate(certificate, path);
        if (code == TLSKeyServices::PATH_BUILT) return TLS_OK;
        // A failed build leaves no partial path behind. A missing path sets only the text, so the
        // caller can decide what follows; other failures also store alert 80.
        path.clear();
        if (code == TLSKeyServices::PATH_NONE) {
            intErrorDesc = noPathText;
            return TLS_NO_USER_CERTIFICATE;
        }
        fail(80, findPathErrorText(code));
        return TLS_INTERNAL_ERROR;
    };
    if (isClient) {
        if (!signing) {
            intErrorDesc = "No signing user certificate";
            return TLS_NO_USER_CERTIFICATE;
        }
        int result = build(*signing, signingPath, "No path to signing user certificate");
        if (result == TLS_NO_USER_CERTIFICATE && context->runsModuleBuild()) {
            // The module presents the certificate alone.
            intErrorDesc.clear();
            signingPath.assign(1, *signing);
            result = TLS_OK;
        }
        // The key kind is set only together with a usable path; after a failure it keeps its
        // earlier value.
        if (result == TLS_OK) signingKeyKind = certificateKeyKind(*signing);
        return result;
    }
    if (!signing) {
        if (!decryption) {
            intErrorDesc = "TLSConnection::setUserCrtPath. Orvalis error: No paths for certificates provided";
            return TLS_NO_USER_CERTIFICATE;
        }
        const int result = build(*decryption, decryptionPath, "TLSConnection::setUserCrtPath. No path for decrypt certificate");
        if (result == TLS_OK) decryptionKeyKind = certificateKeyKind(*decryption);
        return result;
    }
    // The pointers are compared, not the certificates. One object given for both purposes needs a
    // single path, and its key kind counts for signing and decryption alike.
    if (signing == decryption) {
        const int result = build(*signing, signingPath, "TLSConnection::setUserCrtPath. No path for signing certificate");
        if (result == TLS_OK) {
            signingKeyKind = decryptionKeyKind = certificateKeyKind(*signing);
            sameCertificate = true;
        }
        return result;
    }
    const int result = build(*signing, signingPath, "TLSConnection::setUserCrtPath. No path for signing certificate (2)");
    if (result == TLS_OK) signingKeyKind = certificateKeyKind(*signing);
    return result;
}

int TLSConnection::updateCipherSuites() {
    std::unique_ptr<TLSCipherSuiteBase> read, write;
    if (!securityParams.createCipherSuites(context, &read, &write))
        return fail(80, "TLSConnection::updateCipherSuites. securityParams.createCipherSuites error.");
    keyExchangeAlgorithm = read->getKeyExchangeAlgorithm();
    hashIdentifier = read->getHash();
    if (getVersion() == TLS_VERSION_34) {
        // In TLS 1.3 the key exchange data sits in the pending states made earlier, so it is
        // handed to the new pair before that old pair is replaced below.
        if (pendingRead) pendingRead->moveKeyExchange(*read);
        if (pendingWrite) pendingWrite->moveKeyExchange(*write);
    }
    if (offeredVersion != 0) {
        // The version offered in the hello can be higher than the negotiated one, and an RSA key
        // exchange puts the offered one into the premaster secret.
        read->setClientVersion(offeredVersion);
        write->setClientVersion(offeredVersion);
    }
    // Replaced only after everything above has succeeded. The current states are not touched, so
    // traffic stays under the old keys until the switch.
    pendingRead = std::move(read);
    pendingWrite = std::move(write);
    return TLS_OK;
}

int TLSConnection::updateOrvalisDB() {
    std::string text;
    const int result = context ? context->storeFetchedCertsAndCrls(text) : 0;
    // Results up to 10 count as success, as does a connection without a context, which has nothing
    // to store.
    if (result > 10) {
        fail(80, "TLSConnection::updateOrvalisDB. Orvalis error: " + text);
        return TLS_INTERNAL_ERROR;
    }
    return TLS_OK;
}

}  // namespace TLSAPI
