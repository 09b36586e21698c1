/*
 * Runs the server side of the TLS handshake as a state machine. processMessage feeds an incoming
 * message to the transcript where its type allows, and dispatch picks the handler by currentStep
 * and answers a message that does not fit with an alert. A ClientHello settles version, session
 * and suite in that order, then continues separately for TLS 1.3 and for earlier versions. The
 * handlers share securityParams, which holds secrets and transcript, and the pending suites, which
 * receive the keys. init and selectCipherSuites belong before the first message.
 */
#include "src/tls/tls_server.h"

#include <algorithm>
#include <ctime>

#include "libutils/src/logger.h"
#include "src/tls/tls_tables.h"
#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_sessioncache.h"
#include "src/tls/tls_ticketmessages.h"

namespace TLSAPI {

namespace {

// The three lists are disjoint, so selectCipherSuites can append from several of them without
// adding a suite twice. They are grouped by the server key a suite needs: one that signs the key
// exchange, or one that decrypts the client's secret.
constexpr std::uint32_t RSA_SIGNED_SUITES[] = {0x0016, 0x0033, 0x0039, 0x0067, 0x006B, 0xC013,
                                               0xC014, 0xC027, 0xC028, 0xC02F, 0xC030};
constexpr std::uint32_t EC_SIGNED_SUITES[] = {0xC023, 0xC024, 0xC02B, 0xC02C};
constexpr std::uint32_t RSA_TRANSPORT_SUITES[] = {0x002F, 0x0035, 0x003C, 0x003D};
// Not a real suite: a client puts it in its suite list to signal secure renegotiation, and
// checkRenegotiation looks for it there.
constexpr std::uint16_t RENEGOTIATION_SCSV = 0x00FF;

template <class List, class Code>
bool contains(const List &list, Code code) {
    return std::find(std::begin(list), std::end(list), code) != std::end(list);
}

// Appends the codes of `enabled` that `kept` holds, in the order of `enabled`.
template <class Kept>
void keepSuites(const std::vector<std::uint32_t> &enabled, const Kept &kept, std::vector<std::uint32_t> &out) {
    for (std::uint32_t code : enabled)
        if (contains(kept, code)) out.push_back(code);
}

// The default serves TLS 1.3, the only other version negotiateVersion can pass.
const char *versionName(std::uint16_t version) {
    switch (version) {
    case TLS_VERSION_31: return "1.0";
    case TLS_VERSION_32: return "1.1";
    case TLS_VERSION_33: return "1.2";
    default: return "1.3";
    }
}

std::string certificateList(const std::vector<SignedCertificate> &path) {
    std::string line;
    for (const SignedCertificate &certificate : path) {
        SignedCertificate copy(certificate);
        line.append("[").append(copy.tbsCertificate.subject.toString(0)).append("] ");
    }
    return line;
}

}  // namespace

TLSServerConnection::TLSServerConnection(TLSKeyServices *context, std::vector<std::uint32_t> suites,
                                         std::map<int, int> options, TLSSessionCache &sessionCache)
    : TLSConnection(context, false, std::move(suites), std::move(options)), sessionCache(sessionCache) {
    currentStep = HS_WAIT_HELLO;
}

// An ID reserved by negotiateSession is given back when the handshake ended before addSession took
// it over. TLS 1.3 reserves none, as its sessionId is the client's own value.
TLSServerConnection::~TLSServerConnection() {
    if (sessionIdReserved && getVersion() != TLS_VERSION_34) sessionCache.freeID(sessionId);
}

int TLSServerConnection::init() {
    const int result = TLSConnection::init();
    if (result != TLS_OK) return result;
    const int mode = getOption(TLS_OPTION_CLIENT_AUTHENTICATION);
    // Any mode other than 0 and 2 means that a client certificate is required, so an unknown
    // option value leads to the stricter setting.
    clientAuthenticationMode = mode == 0   ? TLS_CLIENT_AUTH_NONE
                               : mode == 2 ? TLS_CLIENT_AUTH_OPTIONAL
                                           : TLS_CLIENT_AUTH_REQUIRED;
    return setUserDnList();
}

// Encodes the subject names of the trusted authorities once, for the CertificateRequest. A list
// that is already filled is kept, and without a context it stays empty, which is no error.
int TLSServerConnection::setUserDnList() {
    if (!userDnList.empty() || !context) return TLS_OK;
    for (SignedCertificate *authority : context->trustedCaCertificates()) {
        ByteVector der;
        if (!authority || authority->tbsCertificate.subject.encode(der) <= 0 || der.empty()) {
            // The partial list is dropped; otherwise the next call would find it non-empty and
            // take it for complete.
            userDnList.clear();
            fail(80, "TLSServerConnection::setUserDnList. Orvalis error: EORV_MEM");
            return TLS_INTERNAL_ERROR;
        }
        userDnList.push_back(std::move(der));
    }
    return TLS_OK;
}

// Puts the handshake state back to waiting for a ClientHello. dispatch calls it for a
// renegotiation, so a flag that belongs to one handshake must be cleared here or it would make the
// next one refuse a message or skip a step.
void TLSServerConnection::reset() {
    TLSConnection::reset();
    sessionId.clear();
    setCurrentStep(HS_WAIT_HELLO);
    certificateVerifyExpected = false;
    clientKeyExchangeReceived = false;
    peerCertificateDropped = false;
    pskAccepted = false;
    resumptionPsk.clear();
}

// Reduces the configured suites to those the installed keys can serve. Up to TLS 1.2 a suite
// depends on the kind of signing or decryption key, while TLS 1.3 suites do not name a key type
// and need only be known. The order of the result does not matter, since negotiateCipherSuite goes
// by its table. An empty result is still TLS_OK and shows up later as alert 40.
int TLSServerConnection::selectCipherSuites() {
    std::vector<std::uint32_t> selected;
    const bool legacy = getOption(TLS_OPTION_USE_VERSION_10) + getOption(TLS_OPTION_USE_VERSION_11) +
                            getOption(TLS_OPTION_USE_VERSION_12) !=
                        0;
    if (legacy) {
        if (signingKeyKind == 0) keepSuites(cipherSuites, RSA_SIGNED_SUITES, selected);
        if (signingKeyKind == 2) keepSuites(cipherSuites, EC_SIGNED_SUITES, selected);
        if (decryptionKeyKind == 0) keepSuites(cipherSuites, RSA_TRANSPORT_SUITES, selected);
    }
    if (getOption(TLS_OPTION_USE_VERSION_13)) {
        for (std::uint32_t code : cipherSuites)
            if (findTlsCipherSuite(TLS_VERSION_34, static_cast<std::uint16_t>(code))) selected.push_back(code);
    }
    cipherSuites = std::move(selected);
    return TLS_OK;
}

int TLSServerConnection::processMessage(HandshakeMsg *message, ByteVector &out) {
    if (!message) return fail(80, "TLSServerConnection::processMessage. message == NULL");
    const std::uint8_t type = message->getHandshakeType();
    // These types are not hashed on arrival. A CertificateVerify or Finished is checked against
    // the transcript before it, so adding it first would make the check fail. A ClientHello waits
    // until its handler has settled the version and, on renegotiation, until reset has run.
    if (type != 1 && type != 4 && type != 15 && type != 20 && type != 24) securityParams.addHandshakeMessage(*message);
    return dispatch(*message, out);
}

// Leaving the switch by break means the message is not expected in this step and ends in alert 10,
// unexpected_message. The casts rely on the message type that was tested just before.
int TLSServerConnection::dispatch(HandshakeMsg &message, ByteVector &out) {
    const std::uint8_t type = message.getHandshakeType();
    const bool tls13 = getVersion() == TLS_VERSION_34;
    switch (currentStep) {
    case HS_WAIT_HELLO:
        if (type == 1) return afterClientHello(static_cast<ClientHelloMsg &>(message), out);
        break;
    case HS_WAIT_FLIGHT:
        if (type == 11) {
            // A certificate is refused when none was requested, when one has already come, or when
            // the key exchange was already received, since the certificate has to precede it.
            if (clientAuthenticationMode == TLS_CLIENT_AUTH_NONE || peerCertificateReceived ||
                clientKeyExchangeReceived)
                break;
            return processClientCertificate(static_cast<CertificateMsg &>(message));
        }
        if (type == 16 && !tls13 && !clientKeyExchangeReceived) {
            // The client skipped its Certificate message although authentication is required, so
            // the handshake ends with alert 40 before any key is computed.
            if (clientAuthenticationMode == TLS_CLIENT_AUTH_REQUIRED && !peerCertificateReceived) return fail(40);
            clientKeyExchangeReceived = true;
            const int result = processClientKeyExchange(static_cast<ClientKeyExchangeMsg &>(message));
            if (result != TLS_OK) return result;
            // With a client certificate to prove, the step stays at HS_WAIT_FLIGHT so that the
            // CertificateVerify can still be taken; otherwise ChangeCipherSpec is next.
            if (!certificateVerifyExpected) setCurrentStep(HS_WAIT_CHANGE_CIPHER_SPEC);
            return TLS_OK;
        }
        // One CertificateVerify is accepted. In TLS 1.3 it follows the certificate directly, while
        // in earlier versions it comes after the ClientKeyExchange and only if the certificate
        // message was not empty.
        if (type == 15 && !peerCertificateVerifyReceived &&
            (tls13 ? peerCertificateReceived : clientKeyExchangeReceived && certificateVerifyExpected))
            return processClientCertificateVerify(static_cast<CertificateVerifyMsg &>(message));
        break;
    // ChangeCipherSpec is not a handshake message, so whatever handshake message arrives in this
    // step is out of order.
    case HS_WAIT_CHANGE_CIPHER_SPEC: return fail(10);
    case HS_WAIT_FINISHED:
        if (type == 20) return processClientFinished(static_cast<FinishedMsg &>(message), out);
        break;
    case HS_CONNECTED:
        // Up to TLS 1.2 a ClientHello on a finished connection starts a renegotiation; the old
        // handshake state has to be cleared before the new hello is processed. TLS 1.3 has no
        // renegotiation and takes only KeyUpdate here.
        if (!tls13 && type == 1) {
            reset();
            return afterClientHello(static_cast<ClientHelloMsg &>(message), out);
        }
        if (tls13 && type == 24) return processKeyUpdate(static_cast<KeyUpdateMsg &>(message), out);
        if (tls13) return fail(80);
        break;
    default:
        if (tls13 && type == 24) return processKeyUpdate(static_cast<KeyUpdateMsg &>(message), out);
        return fail(80);
    }
    return fail(10);
}

int TLSServerConnection::afterClientHello(ClientHelloMsg &hello, ByteVector &out) {
    // Remembered before processing, because the call below may itself set helloRetryReceived.
    const bool retryBefore = helloRetryReceived;
    int result = processClientHello(hello, out);
    if (result != TLS_OK) return result;
    // This hello was answered with a retry request, so the step stays at HS_WAIT_HELLO for the
    // second one. When that arrives, retryBefore is true and the handshake moves on.
    if (!retryBefore && helloRetryReceived) return TLS_OK;
    if (getVersion() == TLS_VERSION_34) {
        // When no client certificate was requested, or the connection resumes an earlier session,
        // the client sends neither Certificate nor CertificateVerify and its Finished comes next.
        const bool noFlight = clientAuthenticationMode == TLS_CLIENT_AUTH_NONE || resumption;
        setCurrentStep(noFlight ? HS_WAIT_FINISHED : HS_WAIT_FLIGHT);
        return TLS_OK;
    }
    // In the abbreviated handshake the server finishes first, right after its ServerHello; a full
    // one sends the server's Finished in processClientFinished.
    if (resumption) {
        result = sendFinished(out);
        if (result != TLS_OK) return result;
        setCurrentStep(HS_WAIT_CHANGE_CIPHER_SPEC);
        return TLS_OK;
    }
    setCurrentStep(HS_WAIT_FLIGHT);
    return TLS_OK;
}

// Even an empty or rejected certificate counts as received, so dispatch will not take a second
// one. Under required authentication an error from getPeerCertificates ends the handshake.
int TLSServerConnection::processClientCertificate(CertificateMsg &message) {
    peerCertificateReceived = true;
    const bool empty = message.isEmpty();
    const int result = getPeerCertificates(message);
    if (result != TLS_OK) {
        if (clientAuthenticationMode == TLS_CLIENT_AUTH_REQUIRED) return result;
        // Optional authentication goes on without a peer certificate; a
        // CertificateVerify for the dropped one has nothing to be checked against.
        securityParams.session.peerCertificates.Clear();
        // Only a non-empty certificate can be dropped: its owner will still send a
        // CertificateVerify, which then has to be taken without a key to check it.
        peerCertificateDropped = !empty;
    }
    if (getVersion() == TLS_VERSION_34) {
        // Without a certificate to prove, the client's Finished comes next.
        if (result != TLS_OK && empty) setCurrentStep(HS_WAIT_FINISHED);
        return TLS_OK;
    }
    // Set for a dropped certificate as well, because the client does not know it was dropped and
    // sends its CertificateVerify anyway.
    certificateVerifyExpected = !empty;
    return TLS_OK;
}

int TLSServerConnection::processClientCertificateVerify(CertificateVerifyMsg &message) {
    peerCertificateVerifyReceived = true;
    const bool tls13 = getVersion() == TLS_VERSION_34;
    if (!peerCertificateDropped) {
        // TLS 1.3 messages already arrive under the installed handshake keys, so the current suite
        // is used. In earlier versions the negotiated suite is still pending until
        // ChangeCipherSpec.
        TLSCipherSuiteBase *suite = tls13 ? currentRead.get() : pendingRead.get();
        if (!suite) return fail(80);
        // A TLS 1.3 suite does not name a signature algorithm, so it is taken from the type of the
        // peer's key.
        if (tls13 && !suite->getAsymmetric()) suite->setSignatureAlgo(peerKey.type);
        std::uint8_t level = 2, description = 80;
        std::string text;
        if (!message.verifySignature(*suite, peerKey, securityParams, level, description, text)) {
            alertLevel = level;
            alertDescription = description;
            if (!text.empty()) intErrorDesc = text;
            return TLS_ALERT_RECORDED;
        }
    }
    // Added only after the check, since the signature covers the transcript up to but not
    // including this message. A skipped check still adds it, because the client's Finished covers
    // it.
    securityParams.addHandshakeMessage(message);
    setCurrentStep(tls13 ? HS_WAIT_FINISHED : HS_WAIT_CHANGE_CIPHER_SPEC);
    return TLS_OK;
}

int TLSServerConnection::processClientFinished(FinishedMsg &message, ByteVector &out) {
    int result = processFinished(message);
    if (result != TLS_OK) return result;
    if (getVersion() == TLS_VERSION_34) {
        // A resumed connection gets one new ticket; a full handshake gets as many as the option
        // says, so 0 sends none.
        const int tickets = resumption ? 1 : getOption(TLS_OPTION_SESSION_TICKETS);
        for (int i = 0; i < tickets; ++i) {
            result = issueSessionTicket(out);
            if (result != TLS_OK) return result;
        }
    } else if (!resumption) {
        // The client's Finished was verified above, so the server answers with its own and only
        // then stores the session. A handshake that fails earlier therefore never becomes
        // resumable. For a resumed session the server's Finished has already gone out.
        result = sendFinished(out);
        if (result != TLS_OK) return result;
        sessionCache.addSession(sessionId, securityParams.session);
        // The cache entry now owns the ID; with the flag left set, the destructor would free the
        // ID of a stored session.
        sessionIdReserved = false;
    }
    setCurrentStep(HS_CONNECTED);
    return TLS_OK;
}

// The order of the steps matters: the session lookup depends on the version, the suite choice on
// whether a session is resumed, and updateCipherSuites on the chosen suite.
int TLSServerConnection::processClientHello(ClientHelloMsg &hello, ByteVector &out) {
    int result = negotiateVersion(hello);
    if (result != TLS_OK) return result;
    result = negotiateSession(hello);
    if (result != TLS_OK) return result;
    const bool tls13 = getVersion() == TLS_VERSION_34;
    // Up to TLS 1.2 a resumed session keeps the suite stored with it, since its master secret
    // belongs to that suite. TLS 1.3 negotiates the suite for each hello.
    if (tls13 || !resumption) {
        result = negotiateCipherSuite(hello);
        if (result != TLS_OK) return result;
    }
    // Method 0 means no compression and is the only one this server answers with, so the client
    // has to offer it.
    if (!contains(hello.legacyCompressionMethods, std::uint8_t{0})) {
        tlsLog(kLogDebug, "[Serwer] klient wymaga niewspieranej kompresji komunikatów");
        return fail(40, "TLSServerConnection::processClientHello. Klient wymaga niewspieranej kompresji komunikatów");
    }
    // Both randoms must be in securityParams before keys are derived, because they seed the master
    // secret and the key block.
    hello.random.write(securityParams.clientRandom, sizeof securityParams.clientRandom);

    ServerHelloMsg answer(context, static_cast<std::uint32_t>(getOption(7)));
    const int generated = answer.generateRandom();
    if (generated != 0) {
        fail(80);
        return generated == 1 ? TLS_NOT_SEEDED : TLS_ALERT_RECORDED;
    }
    answer.setSessionId(sessionId);
    answer.setCipherSuite(static_cast<std::uint16_t>(securityParams.session.cipherSuiteId));
    answer.setCompressionMethod(0);
    answer.setVersion(getVersion());
    answer.extensionsPresent = true;
    answer.random.write(securityParams.serverRandom, sizeof securityParams.serverRandom);
    result = updateCipherSuites();
    if (result != TLS_OK) return result;
    tlsLog(kLogDebug, "Cipher Suite: " + pendingRead->getName());
    return tls13 ? continueHello13(hello, answer, out) : continueHello12(hello, answer, out);
}

// Takes the first version in the client's order that is enabled here. A client offering 1.3 and
// then 1.2 to a server with only 1.2 enabled gets 1.2. Without the supported versions extension
// the list consists of the hello's legacy version alone. No match ends in alert 70,
// protocol_version.
int TLSServerConnection::negotiateVersion(ClientHelloMsg &hello) {
    const bool v10 = getOption(TLS_OPTION_USE_VERSION_10) != 0;
    const bool v11 = getOption(TLS_OPTION_USE_VERSION_11) != 0;
    const bool v12 = getOption(TLS_OPTION_USE_VERSION_12) != 0;
    const bool v13 = getOption(TLS_OPTION_USE_VERSION_13) != 0;
    if (tlsLogEnabled(kLogDebug))
        tlsLog(kLogDebug, std::string("[Serwer] otrzymano clientHello. Włączone wersje TLS: ") + (v10 ? "1.0 " : "") +
                              (v11 ? "1.1 " : "") + (v12 ? "1.2 " : "") + (v13 ? "1.3 " : ""));
    if (!v10 && !v11 && !v12 && !v13) return fail(70);
    std::vector<std::uint16_t> offered;
    if (!hello.extensions.getSupportedVersions(offered)) offered.assign(1, hello.legacyVersion);
    std::uint16_t chosen = 0;
    for (std::uint16_t version : offered) {
        if ((version == TLS_VERSION_34 && v13) || (version == TLS_VERSION_33 && v12) ||
            (version == TLS_VERSION_32 && v11) || (version == TLS_VERSION_31 && v10)) {
            chosen = version;
            break;
        }
    }
    if (chosen == 0) {
        tlsLog(kLogDebug, "[Serwer] nie można uzgodnić wersji TLS z klientem");
        return fail(70);
    }
    if (tlsLogEnabled(kLogDebug))
        tlsLog(kLogDebug, std::string("[Serwer] uzgodniono z klientem wersję ") + versionName(chosen));
    securityParams.session.version = chosen;
    // The legacy version is kept apart from the negotiated one, which may differ when the
    // extension was used.
    offeredVersion = hello.legacyVersion;
    return TLS_OK;
}

// In TLS 1.3 the client's ID is kept as it came, so that the ServerHello echoes it. In earlier
// versions a cache hit resumes the session, and a miss replaces the client's ID with a new one.
int TLSServerConnection::negotiateSession(ClientHelloMsg &hello) {
    sessionId = hello.getSessionId();
    if (getVersion() == TLS_VERSION_34) return TLS_OK;
    if (!context) return fail(80);
    std::unique_ptr<TLSSessionRecord> stored = sessionCache.findSession(sessionId);
    if (stored) {
        // Copies the whole record, master secret included, which is why continueHello12 can
        // compute keys without a key exchange.
        securityParams.session = *stored;
        securityParams.session.time = static_cast<std::int64_t>(std::time(nullptr));
        resumption = true;
        tlsLog(kLogDebug, "[Serwer] przepisuję parametry sesji dla klienta");
        return TLS_OK;
    }
    resumption = false;
    ByteVector fresh;
    if (sessionCache.getNewID(*context, fresh) != IO_OK) {
        tlsLog(kLogDebug, "[Serwer] błąd pobierania nowego ID sesji dla klienta");
        return fail(80, "TLSServerConnection::processClientHello. sessionCache->getNewID() error");
    }
    sessionId = std::move(fresh);
    // From here the ID must be handed to addSession or given back by the destructor.
    sessionIdReserved = true;
    return TLS_OK;
}

// The server's table sets the preference: its first row that both sides list wins, whatever the
// client's order. If the client lists B before A and the table has A before B, A is chosen.
int TLSServerConnection::negotiateCipherSuite(ClientHelloMsg &hello) {
    std::size_t count = 0;
    const TlsCipherSuite *rows = getVersion() == TLS_VERSION_34 ? tls13CipherSuites(count) : tls12CipherSuites(count);
    // The suites with SHA-256 or SHA-384 (AES-GCM among them) exist from TLS 1.2 on;
    // the record layer of TLS 1.0 and 1.1 cannot run them.
    const bool sha1Only = getVersion() < TLS_VERSION_33;
    for (std::size_t i = 0; i < count; ++i) {
        if (sha1Only && rows[i].hash != 1) continue;
        if (contains(cipherSuites, std::uint32_t{rows[i].id}) && contains(hello.cipherSuites, rows[i].id)) {
            securityParams.session.cipherSuiteId = rows[i].id;
            tlsLog(kLogDebug, "[Serwer] wybrano szyfr " + cipherSuiteName(rows[i].id));
            return TLS_OK;
        }
    }
    if (tlsLogEnabled(kLogDebug)) {
        tlsLog(kLogDebug, "[Serwer] nie można uzgodnić wspólnego zestawu szyfrów");
        tlsLog(kLogDebug, "Szyfry klienta: ");
        for (std::uint16_t code : hello.cipherSuites) tlsLog(kLogDebug, cipherSuiteName(code));
        tlsLog(kLogDebug, "Szyfry serwera: ");
        for (std::uint32_t code : cipherSuites) tlsLog(kLogDebug, cipherSuiteName(static_cast<std::uint16_t>(code)));
    }
    return fail(40,
                "TLSServerConnection::processClientHello. serwer i klient nie uzgodnili wspólnego zestawu szyfrów");
}

int TLSServerConnection::continueHello12(ClientHelloMsg &hello, ServerHelloMsg &answer, ByteVector &out) {
    // Must come before updateLength and createRecord, as it adds an extension to the ServerHello
    // and may still refuse the hello before anything is written.
    int result = checkRenegotiation(hello, answer);
    if (result != TLS_OK) return result;
    securityParams.addHandshakeMessage(hello);
    answer.updateLength();
    result = createRecord(answer, out);
    if (result != TLS_OK) return result;
    if (resumption) {
        // The stored master secret is expanded with the new randoms, so a resumed connection gets
        // fresh keys. No certificate or key exchange messages follow.
        securityParams.computeKeys(*pendingWrite, *pendingRead);
        return TLS_OK;
    }
    // Curve 25 stands when the client sends no list of groups. With a list, 23 is preferred to 24
    // and 24 to 25, so a client that names 25 and 24 gets 24.
    std::uint16_t curve = 25;
    if (keyExchangeAlgorithm == 2) {
        std::vector<std::uint16_t> groups;
        if (hello.extensions.getSupportedGroups(groups) && !groups.empty()) {
            if (contains(groups, std::uint16_t{23}))
                curve = 23;
            else if (contains(groups, std::uint16_t{24}))
                curve = 24;
            else if (!contains(groups, std::uint16_t{25})) {
                tlsLog(kLogDebug, "[Serwer] klient nie obsługuje NISTowych krzywych EC");
                return fail(40);
            }
        }
    }
    // No client certificate can come: only the Finished messages read the transcript.
    const TLSCipherSuiteBase *reference = referenceState();
    // TLS 1.0 and 1.1 are left out because their Finished reads the MD5 and SHA-1 transcripts,
    // which this call would release.
    if (getVersion() == TLS_VERSION_33 && clientAuthenticationMode == TLS_CLIENT_AUTH_NONE && reference)
        securityParams.keepOnlyTranscript(reference->getHash());
    result = sendCertificate12(out);
    if (result != TLS_OK) return result;
    // With RSA key transport, algorithm 0, the client encrypts its secret to the key in the
    // certificate, so there is no ServerKeyExchange to send.
    if (keyExchangeAlgorithm == 1 || keyExchangeAlgorithm == 2) {
        std::vector<SignatureAndHashAlgorithm> offered;
        const bool listed = hello.extensions.getSignatureAlgorithms(offered);
        result = sendServerKeyExchange(curve, listed ? &offered : nullptr, out);
        if (result != TLS_OK) return result;
    }
    if (clientAuthenticationMode != TLS_CLIENT_AUTH_NONE) {
        result = sendCertificateRequest12(out);
        if (result != TLS_OK) return result;
    }
    return createRecord(ServerHelloDoneMsg(), out);
}

// Ties a renegotiation to the handshake before it. The first hello may carry only an empty info;
// after it is accepted, a later hello must repeat the client's last verify data and must not use
// the signalling suite.
int TLSServerConnection::checkRenegotiation(ClientHelloMsg &hello, ServerHelloMsg &answer) {
    const bool scsv = contains(hello.cipherSuites, RENEGOTIATION_SCSV);
    ByteVector info;
    const bool present = hello.extensions.getRenegotiationInfo(info);
    if (!secureRenegotiation) {
        if (present && (scsv || !info.empty())) return fail(40);
        answer.extensions.setRenegotiationInfo({});
        secureRenegotiation = true;
        return TLS_OK;
    }
    if (scsv || !present || info != peerVerifyData) return fail(40);
    // The answer holds the client's verify data first and the server's second; with the usual 12
    // bytes each that makes 24. The client compares the order too.
    ByteVector both = peerVerifyData;
    appendVector(both, ownVerifyData);
    answer.extensions.setRenegotiationInfo(both);
    return TLS_OK;
}

int TLSServerConnection::sendCertificate12(ByteVector &out) {
    const bool transport = keyExchangeAlgorithm == 0;
    // Key transport needs the certificate whose key can decrypt; if one certificate serves both
    // purposes, the signing path is sent.
    std::vector<SignedCertificate> &path = transport && !sameCertificate ? decryptionPath : signingPath;
    CertificateMsg certificate(context);
    if (certificate.build(path) != IO_OK) {
        if (transport) {
            tlsLog(kLogDebug, "[Serwer] nie można zbudować ścieżki certyfikacji (cert. RSA)");
            return fail(80, "TLSServerConnection::processClientHello. userCrtPath.build error");
        }
        tlsLog(kLogDebug, "[Serwer] nie można zbudować ścieżki certyfikacji");
        return fail(80);
    }
    if (transport && logCertificates && tlsLogEnabled(kLogDebug)) {
        if (path.empty())
            tlsLog(kLogDebug, "Sending no server certificates (empty CERTIFICATE msg)");
        else
            tlsLog(kLogDebug,
                   "Sending " + std::to_string(path.size()) + " server certificates: " + certificateList(path));
    }
    return createRecord(certificate, out);
}

int TLSServerConnection::sendServerKeyExchange(std::uint16_t curve,
                                               const std::vector<SignatureAndHashAlgorithm> *offered,
                                               ByteVector &out) {
    // Chooses the signature pair, generates the ephemeral key, then signs. The private half stays
    // with pendingRead, where processClientKeyExchange needs it, so that suite object must not be
    // replaced in between.
    ServerKeyExchangeMsg exchange(keyExchangeAlgorithm, &securityParams.session.version);
    // TLS 1.2 signs only with a pair the client offered (RFC 5246 7.4.1.4.1).
    if (offered && getVersion() == TLS_VERSION_33 &&
        !chooseSignatureAlgorithm(*offered, suiteSignatureAlgorithm(pendingRead->getCode()), pendingRead->getHash(),
                                  exchange.algorithm)) {
        tlsLog(kLogDebug, "[Serwer] klient zażądał nieobsługiwanego sposobu podpisu dla zainstalowanych certyfikatów");
        return fail(40, "TLSServerConnection::processClientHello. Klient zazadal nieobslugiwanego sposobu podpisu dla "
                        "zainstalowanych certyfikatow.");
    }
    IOStatus status;
    if (keyExchangeAlgorithm == 2) {
        exchange.setCurve(curve);
        // The curve is remembered because the client's point is later decoded with these
        // parameters.
        ecdheParameters.setDomain(curve);
        status = pendingRead->generateExchangeKey(&exchange.ecParams);
    } else {
        status = pendingRead->generateExchangeKey(&exchange.dhParams);
    }
    if (status != IO_OK) {
        tlsLog(kLogDebug, "[Serwer] nie można wygenerować klucza publicznego do wymiany");
        return fail(80);
    }
    exchange.updateLength();
    std::uint8_t level = 2, description = 80;
    std::string text;
    // The public value has to be in place by now, since the signature covers it together with both
    // randoms.
    if (!exchange.createSignature(*pendingRead, securityParams, level, description, text)) {
        tlsLog(kLogDebug, "[Serwer] nie można podpisać komunikatu kluczem prywatnym certyfikatu");
        alertLevel = level;
        alertDescription = description;
        if (!text.empty()) intErrorDesc = text;
        return TLS_ALERT_RECORDED;
    }
    return createRecord(exchange, out);
}

int TLSServerConnection::sendCertificateRequest12(ByteVector &out) {
    tlsLog(kLogDebug, "[Serwer] wysyłanie żądania o uwierzytelnienie certyfikatem");
    CertificateRequestMsg request(&securityParams.session.version);
    // Either key type may authenticate the client, whatever the suite
    // (RFC 5246 7.4.4, RFC 8422 3); the suite's first.
    const std::uint8_t suiteType = pendingRead->getClientCrtType();
    request.addCertificateType(suiteType);
    // The second type is the one the suite did not name: a suite type of 1 adds 64, and any other
    // adds 1.
    request.addCertificateType(suiteType == 1 ? 64 : 1);
    request.setCertificateAuthorities(userDnList);
    static constexpr std::uint8_t schemes[][2] = {{4, 1}, {5, 1}, {6, 1}, {4, 8}, {5, 8},
                                                  {6, 8}, {4, 3}, {5, 3}, {6, 3}};
    for (const auto &scheme : schemes) request.addSignatureAlgorithm(scheme[0], scheme[1]);
    return createRecord(request, out);
}

// Obtains the pre-master secret by decryption or by key agreement, then derives the master secret
// and the keys. A DH or ECDH value of wrong length ends in alert 47, an undecodable one in 50 and
// an internal failure in 80.
int TLSServerConnection::processClientKeyExchange(ClientKeyExchangeMsg &message) {
    tlsLog(kLogDebug, "[Serwer] przetwarzanie klucza publicznego klienta");
    if (!pendingRead || !pendingWrite) return fail(80);
    // This vector type wipes its storage when released, so the pre-master secret is cleared on the
    // early returns as well.
    TLSSecretBytes preMaster;
    if (keyExchangeAlgorithm == 0) {
        const int result = decryptRsaPreMaster(message, preMaster);
        if (result != TLS_OK) return result;
    } else if (keyExchangeAlgorithm == 1 || keyExchangeAlgorithm == 2) {
        const bool dhe = keyExchangeAlgorithm == 1;
        const std::string name = dhe ? "DH" : "ECDH";
        const IOStatus status = dhe ? pendingRead->setDHClientPublicKey(message.dhPublic)
                                    : pendingRead->setECDHClientPublicKey(ecdheParameters, message.ecPoint);
        if (status == IO_INVALID_LENGTH) {
            tlsLog(kLogDebug, "[Serwer] zła długość klucza " + name);
            return fail(47);
        }
        if (status == IO_DECODE_ERROR) {
            tlsLog(kLogDebug, "[Serwer] błąd odczytu klucza " + name);
            return fail(50);
        }
        if (status != IO_OK) {
            tlsLog(kLogDebug, "[Serwer] błąd wewnętrzny przy przetwarzaniu klucza " + name);
            return fail(80);
        }
        tlsLog(kLogDebug, "[Serwer] klucz " + name + " poprawny");
        std::string text;
        if (pendingRead->generatePreMasterSecret(preMaster, text) != IO_OK) {
            tlsLog(kLogDebug, "[Serwer] błąd wewnętrzny przy tworzeniu premaster secret kluczem dzielonym " + name);
            return fail(80);
        }
    } else {
        return fail(80, "TLSServerConnection::processClientKeyExchange. invalid key exchange algorithm");
    }
    // The master secret has to be in the register first, because computeKeys expands the key block
    // from it.
    securityParams.computeMasterSecret(preMaster.data(), preMaster.size(), pendingRead->getHash());
    securityParams.computeKeys(*pendingWrite, *pendingRead);
    return TLS_OK;
}

}  // namespace TLSAPI
