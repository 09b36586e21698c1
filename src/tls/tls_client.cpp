/*
 * Drives the client side of a TLS 1.0 to 1.3 handshake as a state machine. processMessage sends
 * the ClientHello when called with no message, then hands each received message to a handler
 * chosen by currentStep, which checks it and appends any reply to the caller's output. The
 * handlers share securityParams (session, transcript, secrets), the pending cipher suites and a
 * set of received flags that enforce message order. A stored session loaded by setResumeParams is
 * offered in the next ClientHello, and processServerHello decides whether it stands.
 * getResumeParams exports such a session once a connection has been made.
 */
#include "src/tls/tls_client.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "libutils/src/hexcodec.h"
#include "libutils/src/logger.h"
#include "src/tls/tls_tables.h"
#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_clientextensions.h"
#include "src/tls/tls_configuration.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_ticketmessages.h"

namespace TLSAPI {

namespace {

// Compared with the first seven of the last eight bytes of the server random. The eighth byte
// varies, so processServerHello checks it separately.
constexpr std::uint8_t DOWNGRADE_SENTINEL[7] = {0x44, 0x4F, 0x57, 0x4E, 0x47, 0x52, 0x44};

bool inList(const std::vector<std::uint32_t> &list, std::uint32_t code) {
    return std::find(list.begin(), list.end(), code) != list.end();
}

// Appends the codes of `table` that `configured` holds, in the table's order.
void takeSuites(const TlsCipherSuite *table, std::size_t count, const std::vector<std::uint32_t> &configured,
                std::vector<std::uint32_t> &out) {
    // Walking the table rather than the configured list means that repeated codes come out once
    // and codes the table lacks disappear. With a table of A, B, C and a configured list of C, A,
    // C, the result is A, C.
    for (std::size_t i = 0; i < count; ++i)
        if (inList(configured, table[i].id)) out.push_back(table[i].id);
}

}  // namespace

// Runs when a HelloRequest reaches a connected client. The step is set after the base reset, so
// the next call without a message is accepted and sends a new ClientHello.
void TLSClientConnection::reset() {
    TLSConnection::reset();
    setCurrentStep(HS_SEND_HELLO);
    certificateRequestReceived = false;
    serverKeyExchangeReceived = false;
}

// The shared configuration takes precedence; the connection's own option is read only when there
// is no configuration.
bool TLSClientConnection::allowEmptyUserCert() const {
    const int value = configuration ? configuration->getOption(TLS_OPTION_ALLOW_EMPTY_USER_CERT)
                                    : getOption(TLS_OPTION_ALLOW_EMPTY_USER_CERT);
    return value != 0;
}

// Records alert 80 (internal_error) whatever the cause, but lets the caller tell an unseeded
// generator (result 1) from other generator failures.
int TLSClientConnection::randomFailure(int generatorResult) {
    fail(80);
    return generatorResult == 1 ? TLS_NOT_SEEDED : TLS_ALERT_RECORDED;
}

// Narrows cipherSuites to the enabled versions, putting TLS 1.3 suites first. sendClientHello
// relies on that order: it takes cipherSuites[0] as the provisional TLS 1.3 suite. Codes belonging
// to no enabled version are dropped, so the list can end up empty.
int TLSClientConnection::selectCipherSuites() {
    std::vector<std::uint32_t> selected;
    std::size_t count = 0;
    if (getOption(TLS_OPTION_USE_VERSION_13)) {
        const TlsCipherSuite *table = tls13CipherSuites(count);
        takeSuites(table, count, cipherSuites, selected);
    }
    if (getOption(TLS_OPTION_USE_VERSION_10) || getOption(TLS_OPTION_USE_VERSION_11) ||
        getOption(TLS_OPTION_USE_VERSION_12)) {
        const TlsCipherSuite *table = tls12CipherSuites(count);
        takeSuites(table, count, cipherSuites, selected);
    }
    cipherSuites = std::move(selected);
    return TLS_OK;
}

// Takes one handshake message, or null to start the handshake. Anything that does not fit the
// current step ends in alert 10 (unexpected_message), so a new message type needs both a step that
// accepts it and a decision about the transcript below.
int TLSClientConnection::processMessage(HandshakeMsg *message, ByteVector &out) {
    if (!message) {
        if (currentStep != HS_SEND_HELLO)
            return fail(80, "TLSClientConnection::processMessage. (message == NULL) && (currentStep != HS_SEND_HELLO)");
        const int result = sendClientHello(out);
        if (result == TLS_OK) setCurrentStep(HS_WAIT_HELLO);
        return result;
    }
    const std::uint8_t type = message->getHandshakeType();
    const bool tls13 = getVersion() == TLS_VERSION_34;
    // These types must not enter the transcript here. ServerHello (2) is added by
    // processServerHello, after a possible transcript replacement for a retry. CertificateVerify
    // (15) and Finished (20) are checked against the transcript that precedes them. HelloRequest
    // (0) is not part of the handshake hash, and types 4 and 24 arrive after the handshake.
    if (type != 0 && type != 2 && type != 4 && type != 15 && type != 20 && type != 24)
        securityParams.addHandshakeMessage(*message);
    // In TLS 1.3 the server's Finished directly ends its flight, so the step moves on here and the
    // switch below handles the same message. A server that did not resume must have sent both
    // Certificate and CertificateVerify by now; a resumed one is authenticated by the pre-shared
    // key.
    if (tls13 && currentStep == HS_WAIT_FLIGHT && type == 20) {
        if (!resumption && !(peerCertificateReceived && peerCertificateVerifyReceived)) return fail(10);
        setCurrentStep(HS_WAIT_FINISHED);
    }
    // HelloRequest does not exist in TLS 1.3. In older versions it restarts a connected client,
    // and during a handshake it is ignored without changing the step.
    if (type == 0) {
        if (tls13) return fail(10);
        if (currentStep == HS_CONNECTED) reset();
        return TLS_OK;
    }
    switch (currentStep) {
    case HS_WAIT_HELLO: {
        if (type != 2) break;
        auto &hello = static_cast<ServerHelloMsg &>(*message);
        const int result = processServerHello(hello, out);
        if (result != TLS_OK) return result;
        // After a HelloRetryRequest the step stays at HS_WAIT_HELLO, because the real ServerHello
        // is still to come.
        if (getVersion() == TLS_VERSION_34 && hello.isHelloRetryRequest()) return TLS_OK;
        // A resumed session before TLS 1.3 has no certificate flight: the server goes straight to
        // ChangeCipherSpec. Resumed TLS 1.3 still waits for the flight, which starts with
        // EncryptedExtensions.
        setCurrentStep(resumption && getVersion() != TLS_VERSION_34 ? HS_WAIT_CHANGE_CIPHER_SPEC : HS_WAIT_FLIGHT);
        return TLS_OK;
    }
    case HS_WAIT_FLIGHT: return processFlightMessage(*message, out);
    case HS_WAIT_FINISHED: {
        if (type != 20) break;
        // The server's Finished is checked before anything is sent in reply.
        int result = processFinished(static_cast<FinishedMsg &>(*message));
        if (result != TLS_OK) return result;
        // The client's Certificate and CertificateVerify must precede its own Finished, since that
        // Finished covers them.
        if (tls13 && certificateRequestReceived) {
            result = createCertificateMsgTLS13(out);
            if (result != TLS_OK) return result;
        }
        // In a full handshake before TLS 1.3 the client's Finished already went out after
        // ServerHelloDone, so nothing is sent here. In a resumed handshake or in TLS 1.3 the
        // server finishes first and the client answers now.
        if (resumption || tls13) {
            result = sendFinished(out);
            if (result != TLS_OK) return result;
        }
        setCurrentStep(HS_CONNECTED);
        return TLS_OK;
    }
    case HS_CONNECTED:
        if (tls13 && type == 4) return processTicket(*message);
        if (tls13 && type == 24) return processKeyUpdate(static_cast<KeyUpdateMsg &>(*message), out);
        break;
    // This step waits for a ChangeCipherSpec, which is not a handshake message, so any handshake
    // message other than HelloRequest is an error here.
    case HS_WAIT_CHANGE_CIPHER_SPEC:
        return fail(80, "TLSClientConnection::processMessage. invalid currenStep");
    default: break;
    }
    return fail(10);
}

// Handles the server's messages between ServerHello and its Finished or ServerHelloDone. The
// received flags fix the TLS 1.3 order: EncryptedExtensions, optional CertificateRequest,
// Certificate, CertificateVerify. A case that breaks out of the switch is a message out of order
// or repeated, and gets alert 10.
int TLSClientConnection::processFlightMessage(HandshakeMsg &message, ByteVector &out) {
    const bool tls13 = getVersion() == TLS_VERSION_34;
    switch (message.getHandshakeType()) {
    case 8:
        if (!tls13 || encryptedExtensionsReceived) break;
        if (!static_cast<EncryptedExtensionsMsg &>(message).hasOnlyAllowedExtensions()) return fail(47);
        encryptedExtensionsReceived = true;
        return TLS_OK;
    case 11:
        // A resumed TLS 1.3 session must not carry a certificate, as the pre-shared key stands in
        // for it.
        if (peerCertificateReceived || (tls13 && (!encryptedExtensionsReceived || resumption))) break;
        peerCertificateReceived = true;
        return getPeerCertificates(static_cast<CertificateMsg &>(message));
    case 12:
        if (tls13) break;
        return processServerKeyExchange(static_cast<ServerKeyExchangeMsg &>(message));
    case 13:
        if (certificateRequestReceived) break;
        // A TLS 1.3 request is accepted only between EncryptedExtensions and the server's
        // Certificate.
        if (tls13 && (!encryptedExtensionsReceived || peerCertificateReceived || peerCertificateVerifyReceived)) break;
        certificateRequestReceived = true;
        return processCertificateRequest(message);
    // ServerHelloDone makes the client send its whole answer at once. sendFinished must follow
    // processServerHelloDone, which derives the keys, and only then does the client wait for the
    // server's ChangeCipherSpec.
    case 14: {
        if (tls13) break;
        int result = processServerHelloDone(out);
        if (result != TLS_OK) return result;
        result = sendFinished(out);
        if (result != TLS_OK) return result;
        setCurrentStep(HS_WAIT_CHANGE_CIPHER_SPEC);
        return TLS_OK;
    }
    case 15: {
        if (!tls13 || !peerCertificateReceived || peerCertificateVerifyReceived || resumption) break;
        peerCertificateVerifyReceived = true;
        // A TLS 1.3 suite names no signature algorithm, so it comes from the peer's certificate
        // key. setSignatureAlgo throws when one is already set; the received flag tested above
        // keeps a second CertificateVerify from getting here.
        currentRead->setSignatureAlgo(peerKey.type);
        // Fatal internal_error is what gets recorded unless verifySignature writes another level
        // and description.
        std::uint8_t level = 2, description = 80;
        std::string text;
        auto &verify = static_cast<CertificateVerifyMsg &>(message);
        if (!verify.verifySignature(*currentRead, peerKey, securityParams, level, description, text)) {
            alertLevel = level;
            alertDescription = description;
            if (!text.empty()) intErrorDesc = text;
            return TLS_ALERT_RECORDED;
        }
        // Added only after the check, because the signature covers the transcript up to the
        // Certificate and not the message that carries it.
        securityParams.addHandshakeMessage(message);
        return TLS_OK;
    }
    default: break;
    }
    return fail(10);
}

// Decides whether the client can answer the server's request. Before TLS 1.3 it only checks the
// certificate type and signature algorithm; the certificate path is built later, in
// processServerHelloDone.
int TLSClientConnection::processCertificateRequest(HandshakeMsg &message) {
    if (getVersion() == TLS_VERSION_34)
        return processCertificateRequestMsg13(static_cast<CertificateRequestMsg13 &>(message));
    auto &request = static_cast<CertificateRequestMsg &>(message);
    SignedCertificate *certificate = context ? context->userSigningCertificate() : nullptr;
    // The user's key signs with its own type, whatever the suite's (RFC 5246
    // 7.4.4 and 7.4.8); without a certificate the suite's type is asked for.
    const int kind = certificate ? certificateKeyKind(*certificate) : -1;
    // Maps the key kind to the TLS signature code: kind 0 to RSA (1), kind 2 to ECDSA (3),
    // anything else to 0.
    const std::uint8_t signature = kind == 0 ? 1 : kind == 2 ? 3 : 0;
    // Turns the signature code into the certificate type looked for in the request: 1 for RSA, 64
    // for ECDSA. For example, kind 2 gives signature 3 and then type 64. A certificate of any
    // other kind gives type 0, which is refused below with alert 40.
    const std::uint8_t type = !certificate && pendingRead ? pendingRead->getClientCrtType()
                              : signature == 1            ? 1
                              : signature == 3            ? 64
                                                          : 0;
    if (!pendingRead || type == 0 || !request.hasCertificateType(type)) {
        tlsLog(kLogDebug, "Nieobsługiwany typ certyfikatu!");
        return fail(40);
    }
    // Only the TLS 1.2 request lists signature algorithms. The chosen pair stays in
    // certificateVerifyScheme until processServerHelloDone signs with it.
    if (certificate && getVersion() == TLS_VERSION_33 &&
        !chooseSignatureAlgorithm(request.supportedSignatureAlgorithms, signature, pendingRead->getHash(),
                                  certificateVerifyScheme)) {
        tlsLog(kLogDebug, "[Klient] serwer zażądał nieobsługiwanego sposobu podpisu dla zainstalowanych certyfikatów");
        return fail(40, "TLSConnection::processCertificateRequest. Serwer zazadal nieobslugiwanego sposobu podpisu dla "
                        "zainstalowanych certyfikatow.");
    }
    return TLS_OK;
}

// Builds and sends the first ClientHello. The highest enabled version becomes the session version,
// and lower ones are offered beside it. For TLS 1.3 a key share is generated before the server has
// chosen a suite, so a provisional suite is needed. Fails with alert 70 (protocol_version) when no
// version is enabled.
int TLSClientConnection::sendClientHello(ByteVector &out) {
    const bool v10 = getOption(TLS_OPTION_USE_VERSION_10) != 0;
    const bool v11 = getOption(TLS_OPTION_USE_VERSION_11) != 0;
    const bool v12 = getOption(TLS_OPTION_USE_VERSION_12) != 0;
    const bool v13 = getOption(TLS_OPTION_USE_VERSION_13) != 0;
    if (tlsLogEnabled(kLogDebug))
        tlsLog(kLogDebug, "[Klient] wysyłanie clientHello do '" + serverName + "'. Włączone wersje TLS: " +
                              (v10 ? "1.0 " : "") + (v11 ? "1.1 " : "") + (v12 ? "1.2 " : "") + (v13 ? "1.3 " : ""));
    if (!v10 && !v11 && !v12 && !v13) return fail(70);
    // A stored session is offered beside everything a new session would
    // offer, so that a server that does not resume it makes a new one.
    if (resumption) {
        // Saved now because session.version is overwritten below with the highest version offered.
        // processServerHello compares the server's choice with these two values.
        resumedVersion = securityParams.session.version;
        resumedSuite = securityParams.session.cipherSuiteId;
        const bool versionOffered = (resumedVersion == TLS_VERSION_34 && v13) ||
                                    (resumedVersion == TLS_VERSION_33 && v12) ||
                                    (resumedVersion == TLS_VERSION_32 && v11) ||
                                    (resumedVersion == TLS_VERSION_31 && v10);
        // A session whose version has been disabled, or whose suite is no longer configured,
        // cannot be offered; the handshake goes on as a new one.
        if (!versionOffered || !inList(cipherSuites, resumedSuite)) dropResumption();
    }
    {
        // Holds the offered version until processServerHello stores the server's choice in its
        // place.
        std::uint16_t &version = securityParams.session.version;
        if (v13) {
            version = TLS_VERSION_34;
            tlsLog(kLogDebug, "TLS_VERSION_34 ON");
        } else if (v12) {
            version = TLS_VERSION_33;
            tlsLog(kLogDebug, "TLS_VERSION_33 ON");
        } else if (v11) {
            version = TLS_VERSION_32;
            tlsLog(kLogDebug, "TLS_VERSION_32 ON");
        } else {
            version = TLS_VERSION_31;
            tlsLog(kLogDebug, "TLS_VERSION_31 ON");
        }
    }
    if (cipherSuites.empty()) tlsLog(kLogDebug, "[Klient] brak skonfigurowanych szyfrów");
    const bool tls13 = getVersion() == TLS_VERSION_34;
    const bool resuming13 = resumption && resumedVersion == TLS_VERSION_34;

    ClientHelloMsg hello(context, static_cast<std::uint32_t>(getOption(7)));
    // TLS 1.3 keeps the version field at the TLS 1.2 value and announces the real versions in an
    // extension.
    hello.legacyVersion = tls13 ? TLS_VERSION_33 : getVersion();
    offeredVersion = hello.legacyVersion;
    hello.addCompressionMethod(0);
    std::string text;
    int generated = hello.generateRandom(&text);
    if (generated != 0) return randomFailure(generated);
    // Kept because the client random goes into the key derivation.
    hello.random.write(securityParams.clientRandom, 32);
    if (resumption) {
        tlsLog(kLogDebug, "[Klient] próba wznowienia sesji TLS");
        // The session's suite first, then the others as a new session offers them.
        hello.addCipherSuite(static_cast<std::uint16_t>(resumedSuite));
        // The session's suite is already first in the list, so it is skipped here to avoid
        // offering it twice.
        for (std::uint32_t code : cipherSuites)
            if (code != resumedSuite) hello.addCipherSuite(static_cast<std::uint16_t>(code));
        hello.setSessionId(sessionId);
    } else {
        tlsLog(kLogDebug, "[Klient] tworzenie nowej sesji");
        for (std::uint32_t code : cipherSuites) hello.addCipherSuite(static_cast<std::uint16_t>(code));
        // TLS 1.3 does not resume by session ID, but the server must echo whatever was sent;
        // processServerHello rejects a different value. For older versions a new session is
        // offered without an ID.
        if (tls13) {
            generated = hello.generateSessionId(&text);
            if (generated != 0) return randomFailure(generated);
            sessionId = hello.getSessionId();
        }
    }

    if (tls13 && !resuming13) {
        // The key share needs a suite before the server has picked one, so the first configured
        // suite is assumed. It must be a TLS 1.3 suite, which the ordering in selectCipherSuites
        // provides whenever one is configured. processServerHello rebuilds the suites if the
        // server chooses another.
        if (cipherSuites.empty() || !findTlsCipherSuite(TLS_VERSION_34, static_cast<std::uint16_t>(cipherSuites[0]))) {
            tlsLog(kLogDebug, "[Klient] brak skonfigurowanych szyfrów TLS 1.3");
            return fail(80);
        }
        securityParams.session.cipherSuiteId = cipherSuites[0];
    }
    TLSClientExtensionValues values;
    values.legacyVersions = v10 || v11 || v12;
    // On a renegotiation the extension proves continuity by carrying the client's verify data from
    // the previous handshake.
    if (secureRenegotiation) values.renegotiationVerifyData = ownVerifyData;
    values.hostName = serverName;
    values.tls13 = tls13;
    if (tls13) {
        // Lower versions are listed from newest to oldest, in order of preference.
        if (v12) values.lowerVersions.push_back(TLS_VERSION_33);
        if (v11) values.lowerVersions.push_back(TLS_VERSION_32);
        if (v10) values.lowerVersions.push_back(TLS_VERSION_31);
        // Must run before pendingRead and hashIdentifier are used below. When resuming TLS 1.3,
        // the suite is still the stored session's.
        const int result = updateCipherSuites();
        if (result != TLS_OK) return result;
        values.keyShare.setDomain(securityParams.session.keyShareGroup);
        if (pendingRead->generateExchangeKey(&values.keyShare) != IO_OK) return fail(80);
        if (resuming13) {
            tlsLog(kLogDebug, "[Klient] próba wznowienia sesji po TLS 1.3");
            values.tickets = &securityParams.session.tickets;
            // The binders can be computed only over the finished message, so their length is fixed
            // first: one digest per ticket, for example 32 bytes with SHA-256.
            values.binderLength = static_cast<std::size_t>(tlsDigestLength(hashIdentifier));
            values.now = static_cast<std::int64_t>(std::time(nullptr));
        }
    }
    // The order from here matters: extensions, then lengths, then binders. The binders hash the
    // serialized hello including its length fields, so a later change to the message would
    // invalidate them.
    setClientHelloExtensions(hello.extensions, values);
    hello.extensionsPresent = true;
    hello.updateLength();
    if (resuming13) {
        const int result = setBinders(hello);
        if (result != TLS_OK) return result;
    }
    // A HelloRetryRequest is answered with a modified copy of this hello, so it is kept complete.
    if (tls13) firstClientHello = std::make_unique<ClientHelloMsg>(hello);
    return createRecord(hello, out);
}

// Turns the handshake into a new session and discards the stored tickets. The lock guards the
// ticket list; the session ID and version are left alone.
void TLSClientConnection::dropResumption() {
    resumption = false;
    std::lock_guard<std::mutex> guard(securityParams.session.lock);
    securityParams.session.tickets.clear();
}

// Fills in one binder per offered ticket, proving knowledge of each ticket's key. The hello must
// already contain binder fields of the right size and correct lengths.
int TLSClientConnection::setBinders(ClientHelloMsg &hello) {
    const std::size_t L = static_cast<std::size_t>(tlsDigestLength(hashIdentifier));
    const auto &tickets = securityParams.session.tickets;
    ByteVector bytes;
    hello.write(bytes);
    // Size of the binder list at the end of the message, which the transcript hash must leave out:
    // two bytes of list length, then one length byte and L digest bytes per ticket. With SHA-256
    // and two tickets that is 2 + 33 * 2 = 68 bytes. This works only while the pre-shared key
    // extension is the last one.
    const std::size_t cut = 2 + (L + 1) * tickets.size();
    if (bytes.size() < cut) return fail(80);
    // Large enough for a SHA-384 digest.
    std::uint8_t transcript[48];
    if (!binderTranscript(securityParams, hashIdentifier, bytes, cut, transcript)) {
        fail(80);
        return TLS_INTERNAL_ERROR;
    }
    std::vector<ByteVector> binders;
    // Binders must follow the order of the offered tickets, since the server matches them to
    // identities by position.
    for (const TLSTicketRecord &ticket : tickets) {
        binders.emplace_back();
        securityParams.computeBinderData(hashIdentifier, &ticket.resumptionPsk, transcript, binders.back());
    }
    hello.extensions.setPskBinders(binders);
    hello.updateLength();
    return TLS_OK;
}

// Settles version, resumption and suite in that order, as each check depends on the one before.
// Before TLS 1.3 it then derives keys only for a resumed session. In TLS 1.3 it either answers a
// HelloRetryRequest or completes the key exchange and installs the handshake keys.
int TLSClientConnection::processServerHello(ServerHelloMsg &message, ByteVector &out) {
    if (getOption(TLS_OPTION_USE_VERSION_13)) {
        // After a retry, a second HelloRetryRequest is refused, and the version and suite must
        // match those of the first answer, which was stored on the previous pass.
        if (helloRetryReceived) {
            if (message.selectedVersion == TLS_VERSION_34 && message.isHelloRetryRequest()) return fail(10);
            tlsLog(kLogDebug, "[Klient] weryfikacja ServerHello");
            if (!firstServerHello) {
                tlsLog(kLogDebug,
                       "[Klient] błąd wewnętrzny, nie zapisano pierwszego ServerHello - zgłoś błąd orvalisa");
                return fail(80);
            }
            if (message.selectedVersion != firstServerHello->selectedVersion ||
                message.cipherSuite != firstServerHello->cipherSuite) {
                tlsLog(kLogDebug,
                       "[Klient] połączenie odrzucone, serwer zmienił wersję protokołu lub wybrany szyfr");
                return fail(47);
            }
        } else {
            firstServerHello = std::make_unique<ServerHelloMsg>(message);
        }
    }
    const std::uint16_t selected = message.selectedVersion;
    if (selected < TLS_VERSION_31 || selected > TLS_VERSION_34) return fail(70);
    if (selected != getVersion()) {
        const std::uint16_t offered = getVersion();
        const std::uint8_t *tail = message.random.bytes + 24;
        // A server that supports a newer version than it negotiated marks its random. A final byte
        // of 1 means it supports TLS 1.3, so it counts only if TLS 1.3 was offered; 0 means it
        // supports TLS 1.2. An offer of 1.3 answered with 1.2 and a marker ending in 1 therefore
        // stops with alert 47. A server that picks the offered version skips this test.
        if (offered >= TLS_VERSION_33 && std::memcmp(tail, DOWNGRADE_SENTINEL, 7) == 0 &&
            (tail[7] == 0 || (tail[7] == 1 && offered == TLS_VERSION_34))) {
            tlsLog(kLogDebug, "[Klient] wykryto próbę ataku downgrade, anulowanie połączenia");
            return fail(47);
        }
        // The choice must be individually enabled: with 1.3 and 1.1 on and 1.2 off, an answer of
        // 1.2 gets alert 70. A version above the offer fails here too.
        const bool enabled = (selected == TLS_VERSION_33 && getOption(TLS_OPTION_USE_VERSION_12)) ||
                             (selected == TLS_VERSION_32 && getOption(TLS_OPTION_USE_VERSION_11)) ||
                             (selected == TLS_VERSION_31 && getOption(TLS_OPTION_USE_VERSION_10));
        if (!enabled) return fail(70);
        securityParams.session.version = selected;
        if (offered == TLS_VERSION_34) {
            // The pending suites were built for TLS 1.3 and do not fit an older version, so they
            // are dropped for updateCipherSuites to build new ones.
            pendingRead.reset();
            pendingWrite.reset();
        }
    }
    // A session of another version is not resumed by this server.
    if (resumption && getVersion() != resumedVersion) {
        dropResumption();
        if (!(context && context->runsModuleBuild())) tlsLog(kLogDebug, "Serwer odrzucił propozycję wznowienia sesji");
    }
    const bool tls13 = getVersion() == TLS_VERSION_34;
    std::uint16_t selectedIdentity = 0;
    // In TLS 1.3 the server accepts a ticket by naming its index. Without that answer the
    // handshake continues as a new session. A HelloRetryRequest is exempt because the server has
    // not decided yet.
    if (tls13 && resumption && !message.isHelloRetryRequest() &&
        !message.extensions.getSelectedIdentity(selectedIdentity)) {
        tlsLog(kLogDebug, "[Klient] serwer odmówił wznowienia sesji (TLS 1.3)");
        dropResumption();
        newResumptionParameters = true;
    }
    if (!tls13) {
        ByteVector info;
        const bool present = message.extensions.getRenegotiationInfo(info);
        bool good = true;
        if (!present) {
            good = getOption(TLS_OPTION_REQUIRE_SECURE_RENEGOTIATION) == 0;
        } else if (secureRenegotiation) {
            // On a secure renegotiation the server must return the client's previous verify data
            // followed by its own, in exactly that order.
            ByteVector expected = ownVerifyData;
            appendVector(expected, peerVerifyData);
            good = info == expected;
        } else {
            secureRenegotiation = true;
            // On the first handshake there is no earlier verify data, so the extension has to be
            // empty.
            good = info.empty();
        }
        if (!good) return fail(40, "Wymuszono nowy sposób renegocjacji połączenia, ale serwer go nie obsługuje");
        // Before TLS 1.3 an echoed session ID means the session is resumed; any other ID starts a
        // new one.
        if (resumption && message.getSessionId() != sessionId) {
            resumption = false;
            if (!(context && context->runsModuleBuild()))
                tlsLog(kLogDebug, "Serwer odrzucił propozycję wznowienia sesji");
        }
    } else if (message.getSessionId() != sessionId) {
        tlsLog(kLogDebug, "[Klient] walidacja SessionID serwera niepomyślna (TLS 1.3)");
        return fail(47);
    }
    // For older versions this may be a new ID assigned by the server, which getResumeParams
    // exports later.
    sessionId = message.getSessionId();
    if (tlsLogEnabled(kLogDebug)) {
        std::string sid;
        binaryToHexLowerString(sessionId.data(), static_cast<std::int32_t>(sessionId.size()), nullptr, sid);
        tlsLog(kLogDebug, (resumption ? "Session resumed sid: " : "Session not resumed sid: ") + sid);
    }

    const std::uint16_t suite = message.cipherSuite;
    // A new session's suite must be one that was offered and must also belong to the negotiated
    // version; either failure gives alert 40.
    if (!resumption) {
        if (!inList(cipherSuites, suite)) {
            tlsLog(kLogDebug, "[Klient] nie udało się uzgodnić algorytmu szyfrowania!");
            return fail(40, "Nie udało się uzgodnić algorytmu szyfrowania");
        }
        if (!findTlsCipherSuite(getVersion(), suite)) {
            if (tls13) {
                tlsLog(kLogDebug, "[Klient] serwer użył niepoprawnego algorytmu szyfrowania dla TLS 1.3");
                return fail(40, "Serwer użył niepoprawnego algorytmu szyfrowania dla TLS 1.3");
            }
            tlsLog(kLogDebug, "[Klient] serwer użył niepoprawnego algorytmu szyfrowania dla danej wersji TLS");
            return fail(40, "Serwer użył niepoprawnego algorytmu szyfrowania dla danej wersji TLS");
        }
        securityParams.session.cipherSuiteId = suite;
        // When the server picks the provisional suite, pendingRead is kept, and with it the
        // exchange key that matches the key share already sent.
        if (tls13 && (!pendingRead || pendingRead->getCode() != suite)) {
            const int result = updateCipherSuites();
            if (result != TLS_OK) return result;
        }
    } else if (suite != resumedSuite) {
        tlsLog(kLogDebug, "Różne zestawy szyfrów klienta i serwera!");
        return fail(40);
    } else {
        securityParams.session.cipherSuiteId = suite;
    }
    message.random.write(securityParams.serverRandom, 32);

    if (!tls13) {
        const int result = updateCipherSuites();
        if (result != TLS_OK) return result;
        tlsLog(kLogDebug, "Cipher Suite: " + cipherSuiteName(suite));
        // A resumed session already has its master secret, so keys can be derived at once. A new
        // session gets them in processServerHelloDone.
        if (resumption) securityParams.computeKeys(*pendingWrite, *pendingRead);
        securityParams.addHandshakeMessage(message);
        return TLS_OK;
    }

    const bool retry = message.isHelloRetryRequest();
    if (retry) {
        helloRetryReceived = true;
        // After a retry the first ClientHello is represented in the transcript by its hash. This
        // has to happen before the retry message is added below.
        securityParams.replaceTranscriptForRetry();
    }
    TLS13KeyShare share;
    // A HelloRetryRequest names only the wanted group, without a public key.
    share.bareGroup = retry;
    if (!message.extensions.getServerKeyShare(share)) {
        tlsLog(kLogDebug, "[Klient] serwer nie wysłał pożądanej krzywej do wymiany kluczy");
        return fail(109, "TLSClientConnection::processServerHello. srvHelloMsg->getServerKeyShare not present.");
    }
    // Only the curves P-256 (23), P-384 (24) and P-521 (25) are accepted. retryClientHello depends
    // on this check when it narrows the group to one byte.
    if (share.group != 23 && share.group != 24 && share.group != 25) {
        tlsLog(kLogDebug, "[Klient] serwer nie wysłał obsługiwanej krzywej do wymiany kluczy");
        return fail(47, "TLSClientConnection::processServerHello. srvHelloMsg->getServerKeyShare unknown domain.");
    }
    securityParams.addHandshakeMessage(message);
    if (retry) {
        ByteVector cookie;
        const bool hasCookie = message.extensions.getCookie(cookie);
        return retryClientHello(share.group, hasCookie ? &cookie : nullptr, out);
    }
    // The server's key must be on the curve of the share the client sent, including one sent after
    // a retry.
    if (share.group != securityParams.session.keyShareGroup) return fail(47);

    TLSECParameters curve;
    ByteVector point;
    IOStatus status = share.toECDHParameters(curve, point);
    // Despite the setter's name, the point passed in is the server's public key; the suite
    // combines it with its own private key.
    if (status == IO_OK) status = pendingRead->setECDHClientPublicKey(curve, point);
    // A point of the wrong length gets alert 47, an undecodable one alert 50 (decode_error), and
    // anything else alert 80.
    if (status == IO_INVALID_LENGTH) return fail(47);
    if (status == IO_DECODE_ERROR) return fail(50);
    if (status != IO_OK) return fail(80);
    TLSSecretBytes shared;
    std::string text;
    if (pendingRead->generatePreMasterSecret(shared, text) != IO_OK) return fail(80, text);

    const TLSSecretBytes *psk = nullptr;
    TLSSecretBytes chosen;
    if (resumption) {
        auto &tickets = securityParams.session.tickets;
        // The index refers to the offered ticket list; with two tickets, only 0 and 1 are valid.
        if (selectedIdentity >= tickets.size()) {
            tlsLog(kLogDebug, "[Klient] serwer wysłał nieprawidłowy identyfikator biletu sesji (TLS 1.3)");
            return fail(47);
        }
        tlsLog(kLogDebug, "[Klient] serwer zgodził się na wznowienie sesji (TLS 1.3)");
        auto it = std::next(tickets.begin(), selectedIdentity);
        // Copied before the ticket is erased, since erasing destroys the record that holds the
        // key. Removing it keeps the ticket from being offered again.
        chosen = it->resumptionPsk;
        tickets.erase(it);
        psk = &chosen;
    }
    // The early secret comes first because the handshake secret builds on it; psk is null for a
    // new session. The ServerHello must already be in the transcript, as the handshake keys depend
    // on it.
    securityParams.computeEarlySecret(hashIdentifier, psk);
    securityParams.computeHandshakeKeys(*pendingWrite, *pendingRead, shared.data(), shared.size());
    tlsLog(kLogDebug, "Cipher Suite: " + cipherSuiteName(suite));
    tlsLog(kLogDebug, "[Klient] zaszywanie kluczy do szyfrowania handshake (TLS 1.3)");
    installHandshakeStates();
    return TLS_OK;
}

// Answers a HelloRetryRequest. The copy keeps the random, session ID and suites of the first hello
// and changes the key share, the cookie and, when resuming, the binders. The new binders are
// needed because both the message and the transcript before it have changed.
int TLSClientConnection::retryClientHello(std::uint16_t group, const ByteVector *cookie, ByteVector &out) {
    if (!firstClientHello) {
        fail(80);
        return TLS_INTERNAL_ERROR;
    }
    tlsLog(kLogDebug, "[Klient] ponowna próba negocjacji sesji TLS 1.3");
    ClientHelloMsg hello(*firstClientHello);
    securityParams.session.keyShareGroup = static_cast<std::uint8_t>(group);
    TLS13KeyShare share;
    share.setDomain(group);
    if (!pendingRead || pendingRead->generateExchangeKey(&share) != IO_OK) return fail(80);
    hello.extensions.setKeyShares({share});
    if (cookie) hello.extensions.setCookie(*cookie);
    hello.updateLength();
    if (resumption) {
        const int result = setBinders(hello);
        if (result != TLS_OK) return result;
    }
    return createRecord(hello, out);
}

// Only DHE (1) and ECDHE (2) suites have this message. It must have been processed before
// ServerHelloDone when such a suite is in use.
int TLSClientConnection::processServerKeyExchange(ServerKeyExchangeMsg &message) {
    const std::uint8_t kx = pendingRead ? pendingRead->getKeyExchangeAlgorithm() : 255;
    if (kx != 1 && kx != 2)
        return fail(80, "TLSClientConnection::processServerKeyExchange. invalid key exchange algorithm");
    std::uint8_t level = 2, description = 80;
    std::string text;
    // The signature is checked first; the short-circuit keeps parameters with a failed signature
    // from reaching the cipher suite.
    if (!message.verifySignature(*pendingRead, peerKey, securityParams, level, description, text) ||
        !message.applyToCipherSuite(*pendingRead, level, description)) {
        alertLevel = level;
        alertDescription = description;
        if (!text.empty()) intErrorDesc = text;
        return TLS_ALERT_RECORDED;
    }
    serverKeyExchangeReceived = true;
    return TLS_OK;
}

// Ends in one of three ways: an error, success with sendCertificateVerify set, or success without
// setting it. In the last case createCertificateMsgTLS13 sends an empty certificate list.
int TLSClientConnection::processCertificateRequestMsg13(CertificateRequestMsg13 &message) {
    std::vector<SignatureAndHashAlgorithm> schemes;
    if (!message.getSignatureAlgorithms(schemes)) return fail(109);
    const bool allowEmpty = allowEmptyUserCert();
    SignedCertificate *certificate = context ? context->userSigningCertificate() : nullptr;
    if (!certificate) {
        if (!allowEmpty) {
            tlsLog(kLogDebug, "[Klient] serwer zażądał certyfikatu do uwierzytelnienia, ale certyfikat użytkownika "
                              "nie jest zainstalowany");
            return fail(40, "TLSConnection::processCertificateRequestMsg13. serwer zażądał certyfikatu do "
                            "uwierzytelnienia, ale certyfikat użytkownika nie jest zainstalowany.");
        }
        tlsLog(kLogWarning, "[Klient] serwer zażądał certyfikatu do uwierzytelnienia, ale certyfikat użytkownika nie "
                            "jest zainstalowany, próba połączenia bez certyfikatu");
        return TLS_OK;
    }
    const int kind = certificateKeyKind(*certificate);
    // An EC key (kind 2) fits ECDSA schemes with any hash. An RSA key (kind 0) fits only RSA-PSS
    // with hash 4 to 6, since TLS 1.3 does not allow PKCS #1 signatures in CertificateVerify. The
    // first fitting scheme in the server's order wins.
    const auto fits = [&](const SignatureAndHashAlgorithm &scheme) {
        if (kind == 2) return scheme.signature == 3;
        if (kind == 0) return scheme.signature == 8 && scheme.hash >= 4 && scheme.hash <= 6;
        return false;
    };
    const auto found = std::find_if(schemes.begin(), schemes.end(), fits);
    if (found == schemes.end()) {
        tlsLog(kLogDebug, "[Klient] serwer zażądał nieobsługiwanego sposobu podpisu dla zainstalowanych certyfikatów");
        return fail(40, "TLSConnection::processCertificateRequestMsg13. Serwer zazadal nieobslugiwanego sposobu "
                        "podpisu dla zainstalowanych certyfikatow.");
    }
    certificateVerifyScheme = *found;
    if (!message.isAcceptedIssuer(certificate->tbsCertificate.issuer)) {
        tlsLog(kLogWarning, "[Klient] serwer zażądał certyfikatu do uwierzytelnienia, ale wystawca certyfikatu "
                            "klienta nie pasuje do obsługiwanych przez serwer wystawców, próba połączenia bez "
                            "certyfikatu");
        return TLS_OK;
    }
    // A path built earlier is reused instead of being built again.
    if (userPathBuilt) {
        sendCertificateVerify = true;
        return TLS_OK;
    }
    const int result = setUserCrtPath();
    if (result == TLS_OK) {
        userPathBuilt = true;
        sendCertificateVerify = true;
        return TLS_OK;
    }
    // Only a missing user certificate can fall back to an empty answer; other errors from building
    // the path are returned as they are.
    if (result != TLS_NO_USER_CERTIFICATE) return result;
    if (!allowEmpty) {
        tlsLog(kLogDebug,
               "[Klient] serwer zażądał certyfikatu do uwierzytelnienia, ale nie można zbudować poprawnej ścieżki");
        return fail(40, "TLSConnection::processCertificateRequestMsg13. serwer zażądał certyfikatu do "
                        "uwierzytelnienia, ale nie można zbudować poprawnej ścieżki.");
    }
    tlsLog(kLogWarning, "[Klient] serwer zażądał certyfikatu do uwierzytelnienia, ale nie można zbudować poprawnej "
                        "ścieżki, próba połączenia bez certyfikatu");
    return TLS_OK;
}

// Sends the client's Certificate even without a usable one, because a server that asked must get
// an answer. CertificateVerify follows only a real certificate, and after it, since the signature
// covers the Certificate message.
int TLSClientConnection::createCertificateMsgTLS13(ByteVector &out) {
    CertificateMsg13 certificate(context);
    std::vector<SignedCertificate> none;
    if (certificate.build(sendCertificateVerify ? signingPath : none) != IO_OK)
        return fail(80, "TLSClientConnection::createCertificateMsgTLS13. CertificateMsg13.build error");
    int result = createRecord(certificate, out);
    if (result != TLS_OK || !sendCertificateVerify) return result;
    CertificateVerifyMsg verify(&securityParams.session.version);
    verify.algorithm = certificateVerifyScheme;
    std::uint8_t level = 2, description = 80;
    std::string text;
    if (!verify.createSignature(*currentWrite, securityParams, level, description, text)) {
        alertLevel = level;
        alertDescription = description;
        if (!text.empty()) intErrorDesc = text;
        return TLS_ALERT_RECORDED;
    }
    return createRecord(verify, out);
}

// Sends Certificate, ClientKeyExchange and CertificateVerify, in that order, and then derives the
// connection keys. Finished and the step change are left to processFlightMessage.
int TLSClientConnection::processServerHelloDone(ByteVector &out) {
    if (!peerCertificateReceived) return fail(10);
    if (certificateRequestReceived) {
        // Without a path, an empty certificate list is sent if the option allows it; otherwise the
        // handshake stops with alert 40.
        if (!userPathBuilt) {
            const int result = setUserCrtPath();
            if (result == TLS_OK) {
                userPathBuilt = true;
            } else if (result != TLS_NO_USER_CERTIFICATE) {
                return result;
            } else if (!allowEmptyUserCert()) {
                tlsLog(kLogDebug, "[Klient] serwer zażądał certyfikatu do uwierzytelnienia, ale nie można zbudować "
                                  "poprawnej ścieżki.");
                return fail(40, "TLSConnection::processServerHelloDone. Serwer zażądał certyfikatu do "
                                "uwierzytelnienia, ale nie można zbudować poprawnej ścieżki.");
            }
        }
        CertificateMsg certificate(context);
        std::vector<SignedCertificate> none;
        if (certificate.build(userPathBuilt ? signingPath : none) != IO_OK)
            return fail(80, "TLSClientConnection::processServerHelloDone. CertificateMsg.build error");
        const int result = createRecord(certificate, out);
        if (result != TLS_OK) return result;
    }
    if (!pendingRead || !pendingWrite) return fail(80);
    const std::uint8_t kx = pendingRead->getKeyExchangeAlgorithm();
    ClientKeyExchangeMsg exchange(kx, context);
    TLSSecretBytes preMaster;
    std::string text;
    // RSA key transport: the client makes up the pre-master secret and encrypts it with the key
    // from the server's certificate, so that key has to be RSA.
    if (kx == 0) {
        if (pendingRead->generatePreMasterSecret(preMaster, text) != IO_OK) return fail(80, text);
        if (peerKey.type != TLSPeerKey::RSA || !exchange.generate(peerKey.rsaCertificateKey, preMaster))
            return fail(80, "TLSClientConnection::processServerHelloDone. EX_RSA ClientKeyExchangeMsg.generate error");
    } else if (kx == 1 || kx == 2) {
        // The shared secret cannot be computed until the server's exchange parameters have
        // arrived.
        if (!serverKeyExchangeReceived) return fail(10);
        if (pendingRead->generatePreMasterSecret(preMaster, text) != IO_OK) return fail(80, text);
        if (kx == 1 && !exchange.setDHPublicKey(pendingRead->getDHClientPublicKey()))
            return fail(80, "TLSClientConnection::processServerHelloDone. ClientKeyExchangeMsg.setDHPublicKey error");
        if (kx == 2 && !exchange.setECDHPublicKey(pendingRead->getECDHClientPublicKey()))
            return fail(80,
                        "TLSClientConnection::processServerHelloDone. ClientKeyExchangeMsg.setECDHPublicKey error");
    } else {
        return fail(80, "TLSClientConnection::processServerHelloDone. invalid key exchange algorithm");
    }
    int result = createRecord(exchange, out);
    if (result != TLS_OK) return result;
    // Sent after ClientKeyExchange, because the signature covers that message as well. There is
    // nothing to prove when an empty certificate was sent.
    if (certificateRequestReceived && userPathBuilt) {
        CertificateVerifyMsg verify(&securityParams.session.version);
        // Only TLS 1.2 names the algorithm in the message; older versions fix it by key type.
        if (getVersion() == TLS_VERSION_33) verify.algorithm = certificateVerifyScheme;
        std::uint8_t level = 2, description = 80;
        if (!verify.createSignature(*pendingRead, securityParams, level, description, text)) {
            alertLevel = level;
            alertDescription = description;
            if (!text.empty()) intErrorDesc = text;
            return TLS_ALERT_RECORDED;
        }
        result = createRecord(verify, out);
        if (result != TLS_OK) return result;
    }
    TLSCipherSuiteBase *reference = referenceState();
    const int hash = reference ? reference->getHash() : 0;
    if (hash == 0) return fail(80);
    // The master secret must exist before computeKeys expands it into keys for both directions.
    securityParams.computeMasterSecret(preMaster.data(), preMaster.size(), hash);
    securityParams.computeKeys(*pendingWrite, *pendingRead);
    // Without a certificate request only the Finished messages read the transcript.
    if (getVersion() == TLS_VERSION_33 && !certificateRequestReceived) securityParams.keepOnlyTranscript(hash);
    return TLS_OK;
}

// Stores a TLS 1.3 ticket for later resumption. A lifetime of zero means the ticket must be
// discarded. The key is derived with the ticket's nonce, so several tickets on one connection get
// different keys. The arrival time is kept to work out the ticket's age later.
int TLSClientConnection::processTicket(HandshakeMsg &message) {
    auto &ticket = static_cast<NewSessionTicketMsg &>(message);
    if (ticket.ticketLifetime == 0) return TLS_OK;
    TLSSecretBytes psk;
    securityParams.computeResumptionPsk(hashIdentifier, ticket.ticketNonce, psk);
    securityParams.session.addTicket(psk, ticket.ticket, ticket.ticketLifetime, ticket.ticketAgeAdd,
                                     static_cast<std::int64_t>(std::time(nullptr)));
    newResumptionParameters = true;
    return TLS_OK;
}

// Exports the session as one length byte, the session ID, and the serialized session record. With
// a 32-byte ID the record starts at offset 33. The output is written only on success, and there is
// nothing to export before a first connection, without an ID (older versions) or without a live
// ticket (TLS 1.3).
int TLSClientConnection::getResumeParams(ByteVector &out) {
    if (!connectedOnce) return TLS_NOT_APPLICABLE;
    const bool tls13 = getVersion() == TLS_VERSION_34;
    if (!tls13 && sessionId.empty()) return TLS_NOT_APPLICABLE;
    TLSSessionRecord &session = securityParams.session;
    // Takes the record's lock itself.
    if (tls13) session.removeExpiredTickets(static_cast<std::int64_t>(std::time(nullptr)));
    // Held over the check, the export and the removal, so that the ticket list cannot change
    // between them.
    std::lock_guard<std::mutex> guard(session.lock);
    if (tls13 && session.tickets.empty()) return TLS_NOT_APPLICABLE;
    ByteVector blob;
    blob.push_back(static_cast<std::uint8_t>(sessionId.size()));
    appendVector(blob, sessionId);
    if (session.exportSession(blob) != IO_OK) return TLS_INTERNAL_ERROR;
    // The front ticket is removed once exported, so the next export does not hand it out again.
    if (tls13) session.tickets.pop_front();
    out = std::move(blob);
    return TLS_OK;
}

// Reads back the layout written by getResumeParams; the caller's bytes must hold the full ID, so a
// length byte of 32 needs at least 33 bytes. Null, empty or truncated input returns
// TLS_NOT_APPLICABLE.
int TLSClientConnection::setResumeParams(const std::uint8_t *bytes, std::size_t length) {
    init();
    if (!bytes || length < 1 || bytes[0] > 32 || length < 1u + bytes[0]) return TLS_NOT_APPLICABLE;
    sessionId.assign(bytes + 1, bytes + 1 + bytes[0]);
    InputBuffer reader;
    reader.append(bytes + 1 + bytes[0], length - 1 - bytes[0]);
    if (securityParams.session.importSession(reader) != IO_OK) return TLS_NOT_APPLICABLE;
    // Set last, so a blob that fails to import does not lead to a resumption attempt.
    resumption = true;
    if (!(context && context->runsModuleBuild())) tlsLog(kLogDebug, "Ustawiono parametry wznawiania sesji");
    return TLS_OK;
}

}  // namespace TLSAPI
