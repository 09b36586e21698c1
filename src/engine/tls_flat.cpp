/*
 * Offers the TLS connection classes as plain functions on pointers and integer results. A function
 * checks its pointers first, and most then run their work inside guarded, which turns a
 * VididException into a result code. A session refers to its configuration and its engine context
 * without owning them, so both must stay alive until tlsDestroySession. Output leaves as new[]
 * copies that the caller returns with the matching length. Handshake and application data both
 * enter through tlsUnprotect, which also produces the answers to send.
 */
#include "src/engine/tls_flat.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "libalispp/labasic/lasecure.h"
#include "libutils/src/logger.h"
#include "libutils/src/vidid.h"
#include "src/base/lasterrortext.h"
#include "src/engine/orvctx.h"
#include "src/engine/tls_engineservices.h"
#include "src/tls/tls_client.h"
#include "src/tls/tls_server.h"
#include "src/tls/tls_tables.h"

namespace TLSAPI {

// What a session handle points to: the connection and the engine services
// it works with, and the configuration it was made on.
struct TLSFlatSession {
    // Takes the key services and the client flag from the configuration at this moment, while the
    // configuration itself is only referred to.
    TLSFlatSession(TLSConfiguration &configuration, ORVctx *context)
        : configuration(configuration), services(context, configuration.keyServices(), configuration.isClient) {}

    // Borrowed: tlsDeinit must wait until the sessions made on this configuration are destroyed.
    TLSConfiguration &configuration;
    TLSEngineServices services;
    // Declared after `services` on purpose of order: members are destroyed in reverse, so the
    // connection goes before the services it points to.
    std::unique_ptr<TLSConnection> connection;
};

}  // namespace TLSAPI

using TLSAPI::ByteVector;
using TLSAPI::TLSConfiguration;
using TLSAPI::TLSConnection;

namespace {

constexpr int TLS_RESULT_OK = TLSAPI::TLS_OK;
// Bad arguments share the code of a wrong connection state, so a caller cannot tell the two apart
// by the result alone.
constexpr int TLS_RESULT_ARGUMENT = TLSAPI::TLS_BAD_STATE;
constexpr int TLS_RESULT_INTERNAL = TLSAPI::TLS_INTERNAL_ERROR;

// Runs `work`; a VididException becomes result 7 with its text as the
// engine's last error text and, with a session, as the session's.
template <typename Work>
int guarded(TLSSession session, Work &&work) {
    // Only VididException is converted; other exceptions, such as std::bad_alloc, travel on to the
    // caller.
    try {
        return work();
    } catch (const VididException &e) {
        LastErrorText::instance().set(e.what());
        // While a session is still being created there is none to pass, so then only the last
        // error text is set.
        if (session && session->connection) session->connection->setIntErrorDesc(e.what());
        return TLS_RESULT_INTERNAL;
    }
}

// A buffer of the library with a copy of `bytes`.
std::uint8_t *handOut(const std::uint8_t *bytes, std::size_t length) {
    // The new[] here pairs with the delete[] in tlsFreeBuffer, and `length` is what the caller
    // must give back for the wipe to cover the whole buffer.
    auto *buffer = new std::uint8_t[length];
    std::memcpy(buffer, bytes, length);
    return buffer;
}

// Sets the length; the pointer only when there is something to hand out.
void handOut(const ByteVector &bytes, std::uint8_t **buffer, int *length) {
    *length = static_cast<int>(bytes.size());
    // With no bytes the caller's pointer keeps its old value, so a caller that frees without
    // checking has to start it at null.
    if (!bytes.empty()) *buffer = handOut(bytes.data(), bytes.size());
}

// Unlike the byte version, this one writes a null pointer for an empty text.
void handOutText(const std::string &text, char **buffer, int *length) {
    *length = static_cast<int>(text.size());
    *buffer = text.empty() ? nullptr : reinterpret_cast<char *>(handOut(
                                           reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
}

bool isLibrarySuite(std::uint32_t code) {
    // Without this test the cast would cut 0x1C02F to 0xC02F, and an invalid code could match a
    // real suite.
    if (code > 0xFFFF) return false;
    const auto id = static_cast<std::uint16_t>(code);
    // A suite counts as known when either the TLS 1.2 or the TLS 1.3 table has it.
    return findTlsCipherSuite(TLS_VERSION_33, id) || findTlsCipherSuite(TLS_VERSION_34, id);
}

int initConfiguration(TLSConfiguration **configuration, bool isClient) {
    if (!configuration) return TLS_RESULT_ARGUMENT;
    // The caller's pointer is assigned only after construction has succeeded, so a failure leaves
    // it unchanged.
    return guarded(nullptr, [&] {
        *configuration = new TLSConfiguration(isClient);
        return TLS_RESULT_OK;
    });
}

// A client connection receives the configuration itself, a server connection the session cache
// held in the configuration's server state, which is how its sessions can share resumable ones.
// `services` is passed as a bare pointer and must outlive the connection.
std::unique_ptr<TLSConnection> createConnection(TLSConfiguration &configuration, TLSAPI::TLSKeyServices *services) {
    if (configuration.isClient)
        return std::make_unique<TLSAPI::TLSClientConnection>(services, configuration.cipherSuites,
                                                             configuration.options, &configuration);
    return std::make_unique<TLSAPI::TLSServerConnection>(services, configuration.cipherSuites, configuration.options,
                                                         configuration.serverState->sessionCache);
}

// The cast holds because createConnection picks the class by the same isClient flag. Null tells
// the caller that the operation does not apply to a server.
TLSAPI::TLSClientConnection *clientOf(TLSSession session) {
    return session->configuration.isClient ? static_cast<TLSAPI::TLSClientConnection *>(session->connection.get())
                                           : nullptr;
}

const char *alertLevelText(int level) {
    switch (level) {
    case 1: return "Level: WARNING, ";
    case 2: return "Level: FATAL, ";
    default: return "Level: UNKNOWN, ";
    }
}

// The numbers are the alert descriptions of the TLS protocol. One without an entry, such as 112,
// yields the UNKNOWN text.
const char *alertDescriptionText(int description) {
    switch (description) {
    case 0: return "Description: CLOSE NOTIFY";
    case 10: return "Description: UNEXPECTED MESSAGE";
    case 20: return "Description: BAD RECORD MAC";
    case 21: return "Description: DECRYPTION FAILED";
    case 22: return "Description: RECORD OVERFLOW";
    case 30: return "Description: DECOMPRESION FAILURE";
    case 40: return "Description: HANDSHAKE FAILURE";
    case 42: return "Description: BAD CERTIFICATE";
    case 43: return "Description: UNSUPPORTED CERTIFICATE";
    case 44: return "Description: CERTIFICATE REVOKED";
    case 45: return "Description: CERTIFICATE EXPIRED";
    case 46: return "Description: CERTIFICATE UNKNOWN";
    case 47: return "Description: ILLEGAL PARAMETER";
    case 48: return "Description: UNKNOWN CA";
    case 49: return "Description: ACCESS DENIDED";
    case 50: return "Description: DECODE ERROR";
    case 51: return "Description: DECRYPT ERROR";
    case 60: return "Description: EXPORT RESTRICTION";
    case 70: return "Description: PROTOCOL VERSION";
    case 71: return "Description: INSUFFICIENT SECURITY";
    case 80: return "Description: INTERNAL ERROR";
    case 90: return "Description: USER CANCELED";
    case 100: return "Description: NO RENEGOTIATION";
    default: return "Description: UNKNOWN";
    }
}

}  // namespace

int tlsInitClient(TLSConfiguration **configuration) { return initConfiguration(configuration, true); }

int tlsInitServer(TLSConfiguration **configuration) { return initConfiguration(configuration, false); }

int tlsSetCipherSuites(TLSConfiguration *configuration, const std::uint32_t *suites, int count) {
    if (!configuration || !suites || count < 1) return TLS_RESULT_ARGUMENT;
    for (int i = 0; i < count; ++i)
        if (!isLibrarySuite(suites[i])) return TLS_RESULT_ARGUMENT;
    return guarded(nullptr, [&] {
        // The new list replaces an earlier one instead of adding to it.
        configuration->cipherSuites.assign(suites, suites + count);
        return TLS_RESULT_OK;
    });
}

int tlsSetOption(TLSConfiguration *configuration, int option, const void *value, int length) {
    if (!configuration || !value || length < 1) return TLS_RESULT_ARGUMENT;
    const auto *bytes = static_cast<const std::uint8_t *>(value);
    std::uint32_t number = 0;
    // Walks from the last used byte down to the first, so the first ends up lowest: the bytes 2C
    // 01 give 0x012C, which is 300. Bytes after the fourth are ignored.
    for (int i = std::min(length, 4) - 1; i >= 0; --i) number = (number << 8) | bytes[i];
    return guarded(nullptr, [&] {
        configuration->setOption(option, static_cast<int>(number));
        return TLS_RESULT_OK;
    });
}

int tlsCreateSession(TLSConfiguration *configuration, ORVctx *context, TLSSession *session) {
    if (!configuration || !context || !session) return TLS_RESULT_ARGUMENT;
    context->resetCallState();
    if (configuration->cipherSuites.empty()) return TLS_RESULT_ARGUMENT;
    return guarded(nullptr, [&] {
        // Held until the session is complete; tlsDestroySession takes the same mutex for clients.
        std::lock_guard<QUENZELLIBS::Abs_Mutex> lock(configuration->mutex);
        auto created = std::make_unique<TLSAPI::TLSFlatSession>(*configuration, context);
        // The connection keeps the address of `services`. It stays valid after release(), since
        // that hands over the heap object without moving it.
        created->connection = createConnection(*configuration, &created->services);
        const int result = created->connection->init();
        if (result != TLS_RESULT_OK) {
            // The text has to be logged now: returning destroys the failed connection, and the
            // caller gets no session to ask.
            TLSAPI::tlsLog(kLogError, "tlsCreateSession. " + created->connection->getIntErrorDesc());
            return result;
        }
        *session = created.release();
        return TLS_RESULT_OK;
    });
}

int tlsSetServerNameIndication(TLSSession session, const char *name) {
    if (!session || !name) return TLS_RESULT_ARGUMENT;
    return guarded(session, [&] {
        session->connection->setServerName(name);
        return TLS_RESULT_OK;
    });
}

int tlsGetServerNameIndication(TLSSession session, char **name) {
    if (!session || !name) return TLS_RESULT_ARGUMENT;
    return guarded(session, [&] {
        // The copy includes the terminating zero, so even an empty name gives a one-byte buffer.
        // No length is returned; for tlsFreeBuffer the caller passes the string length plus 1.
        const std::string &stored = session->connection->getServerName();
        *name = reinterpret_cast<char *>(
            handOut(reinterpret_cast<const std::uint8_t *>(stored.c_str()), stored.size() + 1));
        return TLS_RESULT_OK;
    });
}

int tlsSetResumeParams(TLSSession session, const std::uint8_t *bytes, int length) {
    if (!session || !bytes || length < 1) return TLS_RESULT_ARGUMENT;
    TLSAPI::TLSClientConnection *client = clientOf(session);
    if (!client) return TLSAPI::TLS_NOT_APPLICABLE;
    return guarded(session, [&] { return client->setResumeParams(bytes, static_cast<std::size_t>(length)); });
}

int tlsGetResumeParams(TLSSession session, std::uint8_t **buffer, int *length) {
    if (!session || !buffer || !length) return TLS_RESULT_ARGUMENT;
    TLSAPI::TLSClientConnection *client = clientOf(session);
    if (!client) return TLSAPI::TLS_NOT_APPLICABLE;
    return guarded(session, [&] {
        ByteVector parameters;
        const int result = client->getResumeParams(parameters);
        if (result == TLS_RESULT_OK) handOut(parameters, buffer, length);
        // The local copy is wiped whatever the result; the copy handed out is wiped when the
        // caller frees it.
        laSecureZero(parameters.data(), parameters.size());
        return result;
    });
}

int tlsProtect(TLSSession session, const std::uint8_t *data, int length, std::uint8_t **records, int *recordsLength) {
    if (!session || !data || length < 1 || !records || !recordsLength) return TLS_RESULT_ARGUMENT;
    session->services.engineContext()->resetCallState();
    return guarded(session, [&] {
        ByteVector out;
        const int result = session->connection->protect(data, static_cast<std::size_t>(length), out);
        // On failure neither output is written, so the caller should initialise both.
        if (result == TLS_RESULT_OK) handOut(out, records, recordsLength);
        return result;
    });
}

int tlsClose(TLSSession session, std::uint8_t **records, int *recordsLength) {
    if (!session || !records || !recordsLength) return TLS_RESULT_ARGUMENT;
    *recordsLength = 0;
    return guarded(session, [&] {
        ByteVector out;
        const int result = session->connection->closeNotify(out);
        if (result == TLS_RESULT_OK) handOut(out, records, recordsLength);
        return result;
    });
}

int tlsUnprotect(TLSSession session, const std::uint8_t *data, int *length, std::uint8_t **send, int *sendLength,
                 std::uint8_t **application, int *applicationLength, int *status) {
    if (!session || !length || !send || !sendLength || !application || !applicationLength || !status)
        return TLS_RESULT_ARGUMENT;
    // Null data with length 0 is valid: a client starts its handshake this way, before anything
    // has arrived.
    if (*length < 0 || (!data && *length > 0)) return TLS_RESULT_ARGUMENT;
    *sendLength = 0;
    *applicationLength = 0;
    session->services.engineContext()->resetCallState();
    return guarded(session, [&] {
        TLSConnection &connection = *session->connection;
        ByteVector out, received;
        int result = connection.unprotect(data, *length, out, received);
        *status = connection.getHandshakeStatus();
        // The database update runs only while the handshake is in progress and no internal error
        // occurred, because the || stops early. With result 1 and status 0 it is called, and a
        // nonzero answer makes the whole call an internal error; with status 1 it is skipped.
        const bool stored = result == TLS_RESULT_INTERNAL || *status != 0 || connection.updateOrvalisDB() == 0;
        if (result == TLS_RESULT_INTERNAL || !stored) {
            // Data already decrypted is wiped and withheld, and both output lengths stay 0.
            laSecureZero(received.data(), received.size());
            return TLS_RESULT_INTERNAL;
        }
        // Alert results are included so that an alert record produced by the connection still
        // reaches the peer, and data received before the peer's alert still reaches the caller.
        if (result <= TLSAPI::TLS_ALERT_RECEIVED && result != TLS_RESULT_ARGUMENT) {
            handOut(out, send, sendLength);
            handOut(received, application, applicationLength);
        }
        laSecureZero(received.data(), received.size());
        // The connection is asked only after a plain success. With another result the question is
        // left for a later call, and the data handed out above stays valid with the changed code.
        if (result == TLS_RESULT_OK && connection.takeNewResumptionParameters())
            result = TLSAPI::TLS_NEW_RESUMPTION_PARAMETERS;
        return result;
    });
}

int tlsGetAlert(TLSSession session, int *level, int *description) {
    if (!session || !level || !description) return TLS_RESULT_ARGUMENT;
    return session->connection->getAlert(*level, *description);
}

void tlsGetAlertText(int level, int description, char **text, int *length) {
    if (!text || !length) return;
    // Level 2 with description 40 gives "Level: FATAL, Description: HANDSHAKE FAILURE".
    handOutText(std::string(alertLevelText(level)) + alertDescriptionText(description), text, length);
}

void tlsGetIntErrorDesc(TLSSession session, char **text, int *length) {
    if (!text || !length) return;
    // A missing session still yields a readable text, so the caller need not treat it separately.
    if (!session) return handOutText("tlsGetIntErrorDesc. (TLSSession == NULL)", text, length);
    handOutText(session->connection->getIntErrorDesc(), text, length);
}

void tlsDestroySession(TLSSession session) {
    if (!session) return;
    if (!session->configuration.isClient) {
        delete session;
        return;
    }
    // Keeps the destruction of a client session from overlapping with tlsCreateSession on the same
    // configuration. The mutex belongs to the configuration, so it is still there to unlock after
    // the session is gone.
    std::lock_guard<QUENZELLIBS::Abs_Mutex> lock(session->configuration.mutex);
    delete session;
}

void tlsDeinit(TLSConfiguration *configuration) { delete configuration; }

void tlsFreeBuffer(void *buffer, int length) {
    if (!buffer || length < 1) return;
    laSecureZero(buffer, static_cast<std::size_t>(length));
    // The cast restores the type the buffer was allocated with; delete[] on a void pointer is not
    // valid.
    delete[] static_cast<std::uint8_t *>(buffer);
}
