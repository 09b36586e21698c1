/*
 * Answers a TLS 1.3 ClientHello, from picking a signature scheme to the Finished message, and
 * issues resumption tickets. continueHello13 leads: the signature scheme and key share are settled
 * first, then a PSK is checked, and only after that are the ServerHello and the encrypted flight
 * written. A hello without a usable share takes a side path that sends a HelloRetryRequest, after
 * which the next hello runs through the same steps with helloRetryReceived set. The steps share
 * securityParams, which holds the session, transcript and key schedule, so transcript additions
 * and key derivation must keep their order. A non-zero result stops the sequence and is passed up,
 * mostly with the alert already given to fail.
 */
#include <algorithm>
#include <ctime>

#include "labasic/laexception.h"
#include "labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "src/tls/tls_tables.h"
#include "src/tls/tls_certificatemessages.h"
#include "src/tls/tls_certificateverify.h"
#include "src/tls/tls_hellomessages.h"
#include "src/tls/tls_keyexchangemessages.h"
#include "src/tls/tls_keyservices.h"
#include "src/tls/tls_server.h"
#include "src/tls/tls_sessioncache.h"
#include "src/tls/tls_ticketmessages.h"

namespace TLSAPI {

namespace {

// The psk_key_exchange_modes value for a PSK combined with an ECDHE exchange. It is the one mode
// accepted here, since a key share is agreed even when a session resumes.
constexpr std::uint8_t PSK_DHE_KE = 1;
// Bytes of random data in a ticket. The ticket holds no session state itself; it is the key under
// which the cache finds the session.
constexpr std::size_t TICKET_LENGTH = 96;

bool isNistGroup(std::uint16_t group) { return group == 23 || group == 24 || group == 25; }

bool listed(const std::vector<std::uint16_t> &groups, std::uint16_t group) {
    return std::find(groups.begin(), groups.end(), group) != groups.end();
}

// The hash byte of the ECDSA scheme for the curve of an EC server key; 0
// for another curve. RSA keys are marked by the signature byte 8.
struct ServerKeyKind {
    // When set, ecdsaHash stays 0 and is not looked at.
    bool rsa = false;
    // 4, 5 or 6 for P-256, P-384 or P-521, because TLS 1.3 ties each ECDSA scheme to one curve and
    // hash.
    std::uint8_t ecdsaHash = 0;
};

// Reads the kind from the object identifiers in the certificate's public key info. A key that is
// neither RSA nor on one of the three curves leaves both fields at their defaults, and then no
// scheme fits it.
ServerKeyKind serverKeyKind(SignedCertificate &certificate) {
    SubPubKeyInfo &info = certificate.tbsCertificate.subjectPublicKeyInfo;
    const ASNobjectId &algorithm = info.algorithm.algorithm;
    ServerKeyKind kind;
    if (algorithm == ASNobjectId("2.5.8.1.1") || algorithm == ASNobjectId("1.2.840.113549.1.1.1")) {
        kind.rsa = true;
    } else if (algorithm == ASNobjectId("1.2.840.10045.2.1") && info.ecParameters.getParametersType() == 2) {
        const ASNobjectId &curve = info.ecParameters.namedCurve;
        if (curve == ASNobjectId("1.2.840.10045.3.1.7")) kind.ecdsaHash = 4;
        if (curve == ASNobjectId("1.3.132.0.34")) kind.ecdsaHash = 5;
        if (curve == ASNobjectId("1.3.132.0.35")) kind.ecdsaHash = 6;
    }
    return kind;
}

// The alert of a key-share status.
int keyShareAlert(IOStatus status) {
    // The alerts are illegal_parameter for a bad length, decode_error for an undecodable share and
    // internal_error for the rest.
    if (status == IO_INVALID_LENGTH) return 47;
    if (status == IO_DECODE_ERROR) return 50;
    return 80;
}

}  // namespace

// Runs once for each ClientHello, so twice when a retry was needed. hashIdentifier must already be
// set, as the binder check and the key schedule both use it.
int TLSServerConnection::continueHello13(ClientHelloMsg &hello, ServerHelloMsg &answer, ByteVector &out) {
    answer.extensions.setSupportedVersion(TLS_VERSION_34);
    int result = chooseSignatureScheme(hello);
    if (result != TLS_OK) return result;
    std::uint16_t preferred = 0;
    TLS13KeyShare share;
    result = chooseKeyShare(hello, preferred, share);
    if (result == TLS_NOT_APPLICABLE) {
        // One retry is the limit: a second hello that still lacks a usable share ends with
        // handshake_failure instead of another request.
        if (helloRetryReceived) {
            tlsLog(kLogDebug, "[Serwer] klient nie wysłał klucza EC pomimo ponownego żądania");
            return fail(40);
        }
        // The shares are read again just to choose the log text of the retry; the answer is the
        // same whether the list was empty or held other groups.
        std::vector<TLS13KeyShare> shares;
        hello.extensions.getClientKeyShares(shares);
        return sendHelloRetryRequest(hello, answer, preferred, shares.empty(), out);
    }
    if (result != TLS_OK) return result;
    TLSSecretBytes shared;
    result = agreeKeyShare(share, answer, shared);
    if (result != TLS_OK) return result;
    // Cleared before the check because checkPreSharedKey sets them only on success, and the early
    // secret below depends on them.
    pskAccepted = false;
    resumptionPsk.clear();
    // After a retry the PSK is not looked at, so the second hello leads to a full handshake with a
    // certificate.
    if (!helloRetryReceived) {
        result = checkPreSharedKey(hello, answer);
        if (result != TLS_OK) return result;
    }
    // The whole hello joins the transcript only now: the binder is computed over a hello cut short
    // before its binders, so it must not be in there earlier.
    securityParams.addHandshakeMessage(hello);
    answer.updateLength();
    result = createRecord(answer, out);
    if (result != TLS_OK) return result;
    // After a retry the ChangeCipherSpec has already gone out with the HelloRetryRequest and is
    // not repeated.
    if (!helloRetryReceived) {
        result = createRecord(ChangeCipherSpecMsg(), out);
        if (result != TLS_OK) return result;
    }
    tlsLog(kLogDebug, "[Serwer] zaszywanie kluczy do szyfrowania dalszej części handshake");
    // The early secret comes first since the handshake secrets are derived from it. Without an
    // accepted PSK it gets null. The new states are installed after the ServerHello has been
    // written, as that message travels in plaintext.
    securityParams.computeEarlySecret(hashIdentifier, pskAccepted ? &resumptionPsk : nullptr);
    securityParams.computeHandshakeKeys(*pendingWrite, *pendingRead, shared.data(), shared.size());
    installHandshakeStates();
    return processClientHelloExTLS13(hello, out);
}

// Stores the first scheme in the client's order that the server key can produce. For a P-256 key
// and an offer of {5,3}, {4,3} (hash, signature) the first is passed over and {4,3} is kept for
// the CertificateVerify.
int TLSServerConnection::chooseSignatureScheme(ClientHelloMsg &hello) {
    std::vector<SignatureAndHashAlgorithm> schemes;
    if (!hello.extensions.getSignatureAlgorithms(schemes) || schemes.empty()) {
        tlsLog(kLogDebug, "[Serwer] brak rozszerzenia z algorytmami podpisu");
        return fail(109);
    }
    SignedCertificate *certificate = context ? context->userSigningCertificate() : nullptr;
    if (!certificate) {
        tlsLog(kLogDebug, "[Serwer] Brak zainstalowanego certyfikatu serwera w profilu Orvalis!");
        return fail(40);
    }
    const ServerKeyKind kind = serverKeyKind(*certificate);
    const auto fits = [&kind](const SignatureAndHashAlgorithm &scheme) {
        if (kind.rsa) return scheme.signature == 8 && scheme.hash >= 4 && scheme.hash <= 6;
        return kind.ecdsaHash != 0 && scheme.signature == 3 && scheme.hash == kind.ecdsaHash;
    };
    const auto found = std::find_if(schemes.begin(), schemes.end(), fits);
    if (found == schemes.end()) {
        tlsLog(kLogDebug,
               "[Serwer] klient zażądał nieobsługiwanego sposobu podpisu dla zainstalowanych certyfikatów");
        return fail(40, "TLSConnection::processCertificateRequestMsg13. Klient zazadal nieobslugiwanego sposobu "
                        "podpisu dla zainstalowanych certyfikatow.");
    }
    signatureScheme = *found;
    return TLS_OK;
}

// A missing extension is fatal (missing_extension), but a key share extension with an empty list
// is legal and leads to TLS_NOT_APPLICABLE, which the caller turns into a retry.
int TLSServerConnection::chooseKeyShare(ClientHelloMsg &hello, std::uint16_t &preferred, TLS13KeyShare &share) {
    std::vector<std::uint16_t> groups;
    if (!hello.extensions.getSupportedGroups(groups) || groups.empty()) {
        tlsLog(kLogDebug, "[Serwer] brak rozszerzenia ze wspieranymi krzywymi EC");
        return fail(109);
    }
    std::vector<TLS13KeyShare> shares;
    if (!hello.extensions.getClientKeyShares(shares)) {
        tlsLog(kLogDebug, "[Serwer] brak rozszerzenia z publicznym kluczem EC");
        return fail(109);
    }
    // Rejects a repeated group by looking for each entry among those before it: in 23, 24, 23 the
    // third is found at position 0 and gives illegal_parameter.
    for (std::size_t i = 0; i < groups.size(); ++i)
        if (std::find(groups.begin(), groups.begin() + static_cast<std::ptrdiff_t>(i), groups[i]) !=
            groups.begin() + static_cast<std::ptrdiff_t>(i))
            return fail(47);
    if (!listed(groups, 23) && !listed(groups, 24) && !listed(groups, 25)) {
        tlsLog(kLogDebug, "[Serwer] klient nie obsługuje NISTowych krzywych EC");
        return fail(40);
    }
    std::vector<std::uint16_t> seen;
    for (const TLS13KeyShare &entry : shares) {
        // A share must belong to a group the client also listed, and each group may have one
        // share.
        if (!listed(groups, entry.group) || listed(seen, entry.group)) {
            tlsLog(kLogDebug, "[Serwer] znaleziono duplikat w obsługiwanych krzywych EC klienta");
            return fail(47);
        }
        seen.push_back(entry.group);
    }
    // The group to request in a retry, in the server's own order: a client listing 29, 25, 24 is
    // asked for 24. It does not steer the choice below, which takes the client's first NIST share,
    // so shares for 25 and 23 in that order give 25.
    preferred = listed(groups, 23) ? 23 : listed(groups, 24) ? 24 : 25;
    const auto usable = std::find_if(shares.begin(), shares.end(),
                                     [](const TLS13KeyShare &entry) { return isNistGroup(entry.group); });
    if (usable == shares.end()) return TLS_NOT_APPLICABLE;
    share = *usable;
    return TLS_OK;
}

int TLSServerConnection::sendHelloRetryRequest(ClientHelloMsg &hello, ServerHelloMsg &answer, std::uint16_t group,
                                               bool emptyKeyShare, ByteVector &out) {
    tlsLog(kLogDebug, emptyKeyShare ? "[Serwer] klient nie wysłał klucza EC z obsługiwanej krzywej, ponawianie "
                                      "próby uzgodnienia parametrów połączenia"
                                    : "[Serwer] klient nie wysłał klucza EC z obsługiwanej krzywej, ponawianie "
                                      "próby połączenia");
    answer.setHelloRetryRandom();
    // In a HelloRetryRequest the key share extension names just the wanted group, without a key.
    TLS13KeyShare bare;
    bare.group = group;
    bare.bareGroup = true;
    answer.extensions.setServerKeyShare(bare);
    // On the server this means that a retry was sent. continueHello13 reads it to refuse a second
    // retry, skip the PSK and leave out the second ChangeCipherSpec.
    helloRetryReceived = true;
    // The second pass skips checkPreSharedKey, which would otherwise reset this; left true, it
    // would make the flight omit the certificate.
    resumption = false;
    // The first hello must be in the transcript before it is replaced, and both steps precede the
    // retry message, because TLS 1.3 puts a hash of the first hello in its place.
    securityParams.addHandshakeMessage(hello);
    securityParams.replaceTranscriptForRetry();
    answer.updateLength();
    const int result = createRecord(answer, out);
    if (result != TLS_OK) return result;
    return createRecord(ChangeCipherSpecMsg(), out);
}

// Makes the server's key on the client's group, combines it with the client's point and leaves the
// result in `shared`. The server's share is put in the answer only when every step succeeded.
int TLSServerConnection::agreeKeyShare(TLS13KeyShare &share, ServerHelloMsg &answer, TLSSecretBytes &shared) {
    // chooseKeyShare lets through only 23 to 25, so the narrowing cast loses nothing.
    securityParams.session.keyShareGroup = static_cast<std::uint8_t>(share.group);
    TLS13KeyShare own;
    own.setDomain(share.group);
    IOStatus status = pendingRead->generateExchangeKey(&share);
    if (status == IO_OK) {
        TLSECParameters curve;
        ByteVector point;
        status = share.toECDHParameters(curve, point);
        if (status == IO_OK) status = pendingRead->setECDHClientPublicKey(curve, point);
    }
    if (status == IO_OK) {
        const LaGeneralDsaPublicKey *key = pendingRead->getECDHClientPublicKey();
        // Set to failure in advance, so a null key or an unusable length ends in internal_error
        // without a branch of its own.
        status = IO_INTERNAL_ERROR;
        if (key) {
            try {
                // Room for the largest uncompressed point, on P-521: one format byte and two
                // coordinates of 66 bytes, 133 in all.
                std::uint8_t point[1 + 2 * 66];
                const unsigned int length = key->get(point, sizeof point);
                if (length > 0 && length <= sizeof point) {
                    own.keyExchange.assign(point, point + length);
                    status = IO_OK;
                }
            } catch (const LaException &) {
                status = IO_INTERNAL_ERROR;
            }
        }
    }
    std::string text;
    if (status == IO_OK) status = pendingRead->generatePreMasterSecret(shared, text);
    if (status != IO_OK) return fail(keyShareAlert(status), text);
    answer.extensions.setServerKeyShare(own);
    return TLS_OK;
}

// Returns TLS_OK both when the session resumes and when there is nothing to resume; pskAccepted
// tells the two apart. Malformed extensions, mismatched parameters or a wrong binder end the
// handshake instead of falling back to a full one.
int TLSServerConnection::checkPreSharedKey(ClientHelloMsg &hello, ServerHelloMsg &answer) {
    tlsLog(kLogDebug, "[Serwer] sprawdzam czy wznowić sesję");
    std::vector<PskIdentity> identities;
    std::vector<ByteVector> binders;
    if (!hello.extensions.getPreSharedKey(identities, binders)) {
        tlsLog(kLogDebug, "[Serwer] nie wznawiam sesji");
        resumption = false;
        return TLS_OK;
    }
    ByteVector modes;
    if (!hello.extensions.getPskKeyExchangeModes(modes) ||
        std::find(modes.begin(), modes.end(), PSK_DHE_KE) == modes.end() || identities.size() != binders.size() ||
        identities.empty()) {
        tlsLog(kLogDebug, "[Serwer] niepoprawny format rozszerzeń wymaganych do wznowienia sesji");
        return fail(109);
    }
    const std::size_t L = static_cast<std::size_t>(tlsDigestLength(hashIdentifier));
    ByteVector encoded;
    hello.write(encoded);
    // Length of the binder list at the end of the hello: two bytes for the list length, then one
    // length byte plus the data of each binder. A single 32-byte binder gives 2 + 1 + 32 = 35
    // bytes to cut. This relies on pre_shared_key being the last extension, as TLS 1.3 demands.
    std::size_t cut = 2;
    for (const ByteVector &binder : binders) cut += 1 + binder.size();
    if (cut > encoded.size()) return fail(80);
    std::uint8_t transcript[48];
    if (!binderTranscript(securityParams, hashIdentifier, encoded, cut, transcript)) {
        fail(80);
        return TLS_INTERNAL_ERROR;
    }

    TLSTicketCheck check;
    std::size_t index = 0;
    // Stops at the first identity the cache knows. The index also picks the matching binder and is
    // sent back as the selected identity, which counts from 0.
    for (; index < identities.size(); ++index) {
        sessionCache.checkTicket(check, identities[index].identity, identities[index].obfuscatedTicketAge);
        if (check.found) break;
    }
    // An unknown ticket is no error; the handshake goes on with a certificate.
    if (!check.found) return TLS_OK;
    if (!check.session->sameParameters(securityParams.session) || check.psk.size() != L || binders[index].size() != L) {
        tlsLog(kLogDebug, "[Serwer] niezgodność parametrów wznawianej sesji z parametrami klienta");
        return fail(40);
    }
    ByteVector expected;
    securityParams.computeBinderData(hashIdentifier, &check.psk, transcript, expected);
    // The sizes are compared first, so the constant-time comparison reads exactly L bytes from
    // both sides.
    const bool equal = expected.size() == L && laConstTimeEqual(expected.data(), binders[index].data(), L);
    laSecureZero(expected.data(), expected.size());
    if (!equal) {
        tlsLog(kLogDebug, "[Serwer] nieprawidłowy binder, możliwa próba ataku");
        return fail(40);
    }
    tlsLog(kLogDebug, "[Serwer] binder prawidłowy, wznawianie sesji");
    // State changes start only here, once the binder has proved that the client holds the PSK. A
    // hello with a wrong binder therefore never reaches ticketUsed.
    resumptionPsk = check.psk;
    pskAccepted = true;
    answer.extensions.setSelectedIdentity(static_cast<std::uint16_t>(index));
    securityParams.session = *check.session;
    securityParams.session.time = static_cast<std::int64_t>(std::time(nullptr));
    sessionCache.ticketUsed(identities[index].identity);
    resumption = true;
    return TLS_OK;
}

int TLSServerConnection::processClientHelloExTLS13(ClientHelloMsg &, ByteVector &out) {
    tlsLog(kLogDebug, "[Serwer] wysyłanie dodatkowej listy obsługiwanych rozszerzeń");
    int result = createRecord(EncryptedExtensionsMsg(), out);
    if (result != TLS_OK) return result;
    // In a resumed session the PSK authenticates the server, so the certificate request,
    // Certificate and CertificateVerify are all left out.
    if (resumption) return sendFinished(out);
    if (clientAuthenticationMode != TLS_CLIENT_AUTH_NONE) {
        tlsLog(kLogDebug, "[Serwer] wysyłanie żądania o uwierzytelnienia certyfikatem");
        CertificateRequestMsg13 request;
        request.setSignatureAlgorithms(
            {{6, 3}, {5, 3}, {4, 3}, {6, 8}, {5, 8}, {4, 8}, {6, 1}, {5, 1}, {4, 1}});
        result = createRecord(request, out);
        if (result != TLS_OK) return result;
    }
    CertificateMsg13 certificate(context);
    if (certificate.build(signingPath) != IO_OK) {
        tlsLog(kLogDebug, "[Serwer] nie można zbudować ścieżki certyfikacyjnej");
        return fail(80, "TLSServerConnection::processClientHelloExTLS13. cert.build error");
    }
    // The certificate has to be recorded before the signature is made, since CertificateVerify
    // signs the transcript up to and including it.
    result = createRecord(certificate, out);
    if (result != TLS_OK) return result;
    // Signed through the write state: the read state keeps its signature
    // algorithm free for the client's CertificateVerify.
    CertificateVerifyMsg verify(&securityParams.session.version);
    verify.algorithm = signatureScheme;
    std::uint8_t level = 2, description = 80;
    std::string text;
    if (!verify.createSignature(*currentWrite, securityParams, level, description, text)) {
        tlsLog(kLogDebug, "[Serwer] nie można podpisać handshake kluczem prywatnym certyfikatu");
        return fail(80, "TLSServerConnection::processClientHelloExTLS13. certVerify.createSignature error");
    }
    result = createRecord(verify, out);
    if (result != TLS_OK) return result;
    return sendFinished(out);
}

// Sends the ticket first and caches it afterwards, so a failed record leaves neither a cache entry
// nor a used counter value.
int TLSServerConnection::issueSessionTicket(ByteVector &out) {
    tlsLog(kLogDebug, "[Serwer] emituję bilet do wznawiania sesji");
    NewSessionTicketMsg ticket;
    // The nonce is the counter as eight big-endian bytes: 1 becomes seven zero bytes and a 1. It
    // differs for each ticket of the connection, which gives each its own PSK.
    for (int shift = 56; shift >= 0; shift -= 8)
        ticket.ticketNonce.push_back(static_cast<std::uint8_t>(ticketCounter >> shift));
    ticket.ticket.resize(TICKET_LENGTH);
    std::uint8_t ageAdd[4];
    if (!context || context->rbgFill(ticket.ticket.data(), ticket.ticket.size()) > 10 ||
        context->rbgFill(ageAdd, sizeof ageAdd) > 10)
        return fail(80);
    // Joins the random bytes with the first as the highest: 1, 2, 3, 4 give 0x01020304. The client
    // adds this value to the ticket age it reports.
    ticket.ticketAgeAdd = static_cast<std::uint32_t>(ageAdd[0]) << 24 | static_cast<std::uint32_t>(ageAdd[1]) << 16 |
                          static_cast<std::uint32_t>(ageAdd[2]) << 8 | ageAdd[3];
    ticket.ticketLifetime = sessionCache.ticketLifetime;
    ticket.updateLength();
    const int result = createRecord(ticket, out);
    if (result != TLS_OK) return result;
    TLSSecretBytes psk;
    securityParams.computeResumptionPsk(hashIdentifier, ticket.ticketNonce, psk);
    // A lifetime of 0 tells the client to drop the ticket at once, so it is sent but not stored.
    if (ticket.ticketLifetime != 0)
        sessionCache.addTicketSession(ticket.ticket, psk, ticket.ticketAgeAdd, securityParams.session);
    ++ticketCounter;
    return TLS_OK;
}

}  // namespace TLSAPI
