/*
 * Makes a TLS session usable as an ordinary stream socket. The factory owns the configuration and
 * a cache of resumption parameters; a socket owns its session and its clone of the engine context,
 * and refers back to the factory, which must outlive it. The handshake runs lazily, on the first
 * send or recv that needs it. Raw bytes go through unprotect, which sends the session's answers,
 * and decrypted bytes wait in `pending_` until recv hands them out. In proxy mode, between
 * connectProxy and connect, bytes pass unencrypted.
 */
#include "src/engine/tls_socket.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "libutils/src/logger.h"
#include "src/base/api/orvapi.h"

namespace QUENZELLIBS {

namespace {

// The most bytes taken in one raw read. A record may be split over several reads; tlsUnprotect
// then reports status 1 and more is read.
constexpr int kReadBufferSize = 24576;
constexpr int kInternalErrorCode = 141;  // EORV_INTERNAL_ERROR
constexpr const char *kTag = "tlssocket";

// Lets callers skip building a costly debug line when its level is off.
bool logAdmits(int level) { return getLogger()->isLevelEnabled(level); }

void log(int level, const std::string &line) {
    Logger *logger = getLogger();
    // Tested here as well, since error and info lines are logged without asking logAdmits first.
    if (!logger->isLevelEnabled(level)) return;
    switch (level) {
    case kLogError: logger->error(line.c_str(), kTag); break;
    case kLogWarning: logger->warning(line.c_str(), kTag); break;
    case kLogInfo: logger->info(line.c_str(), kTag); break;
    default: logger->debug(line.c_str(), kTag); break;
    }
}

// The numbers are results of the flat functions. Texts 3 and 4 end in a colon because
// throwTlsError appends the alert's text to them.
const char *statusText(int status) {
    switch (status) {
    case 0: return "Ok ";
    case 1: return "Potrzebne dane ";
    case 2: return "Błędny argument ";
    case 3: return "Wysłano komunikat z błędem: ";
    case 4: return "Odebrano komunikat z błędem: ";
    case 5:
        return "Profil Orvalis powinien miec zainstalowane certyfikaty uzytkownika odpowiednie do wybranego zestawu "
               "szyfrow ";
    case 6: return "Nie mozna wznowic sesji (stara sesja nie zostala prawidlowo uzgodniona) ";
    case 7: return "Błąd wewnęrzny: ";
    case 8: return "Nieznany wyjątek ";
    case 9: return "Brak ziarna dla generatora losowego ";
    default: return "Nieznany status ";
    }
}

// These texts go into exception messages; alertDescriptionPart has its own wording for the log.
const char *alertErrorText(int description) {
    switch (description) {
    case 0: return "CLOSE_NOTIFY";
    case 10: return "Nieoczekiwany komunikat TLS";
    case 20: return "Błędny kod MAC wiadomości TLS";
    case 21: return "Błąd deszyfrowania wiadomości TLS";
    case 22: return "AD_RECORD_OVERFLOW";
    case 30: return "AD_DECOMPRESION_FAILURE";
    case 40: return "Błąd nawiązania sesji TLS";
    case 42: return "Uszkodzony certyfikat";
    case 43: return "Nieakceptowany certyfikat";
    case 44: return "Certyfikat został unieważniony lub zawieszony";
    case 45: return "Certyfikat wygasł lub jest przed okresem ważności";
    case 46: return "Nieznany status certyfikatu";
    case 47: return "Błędny parametr";
    case 48: return "Niezaufany CCK";
    case 49: return "AD_ACCESS_DENIDED";
    case 50: return "Błąd analizy wiadomości TLS";
    case 51: return "Błąd odbezpieczenia wiadomości TLS";
    case 60: return "EXPORT_RESTRICTION";
    case 70: return "Błędna wersja protokołu TLS";
    case 71: return "INSUFFICIENT_SECURITY";
    case 80: return "Błąd wewnętrzny";
    case 90: return "USER_CANCELED";
    case 100: return "NO_RENEGOTIATION";
    default: return "Unknown error";
    }
}

const char *alertDescriptionPart(int description) {
    switch (description) {
    case 0: return "Opis: Informacja o zamknięciu połączenia TLS";
    case 10: return "Opis: Nieoczekiwany komunikat TLS";
    case 20: return "Opis: Błędny kod MAC pod ramką protokołu TLS";
    // Descriptions 21 and 51 share one text here, while alertErrorText keeps them apart.
    case 21:
    case 51: return "Opis: Błąd deszyfrowania danych TLS";
    case 22: return "Opis: Błędna długość ramki protokołu TLS";
    case 30: return "Opis: Błąd dekompresji danych TLS";
    case 40: return "Opis: Błąd negocjowania parametrów połączenia TLS";
    case 42: return "Opis: Błędny format certyfikatu";
    case 43: return "Opis: Niewspierany typ certyfikatu";
    case 44: return "Opis: Unieważniony certyfikat";
    case 45: return "Opis: Przeterminowany certyfikat";
    case 46: return "Opis: Nieznany status certyfikatu. Sprawdź czy zainstalowana jest aktualna lista CRL";
    case 47: return "Opis: Błędny parametr";
    case 48: return "Opis: Niezaufany certyfikat urzędu lub błąd budowy ścieżki certyfikatów";
    case 49: return "Opis: Brak dostępu";
    case 50: return "Opis: Błąd dekodowania danych TLS";
    case 60: return "Opis: EXPORT RESTRICTION";
    case 70: return "Opis: Błędna wersja protokołu";
    case 71: return "Opis: INSUFFICIENT SECURITY";
    case 80: return "Opis: Błąd wewnętrzny";
    case 90: return "Opis: USER CANCELED";
    case 100: return "Opis: Renegocjacja parametrów protokołu TLS jest niemożliwa";
    default: return "Opis: Nieznany błąd";
    }
}

const char *handshakeStateText(int state) {
    switch (state) {
    case 0: return "HAND_NOT_FINISH";
    case 1: return "HAND_FULL_OK";
    // Covers 2, the resumed handshake, and whatever else might be passed.
    default: return "HAND_ABBR_OK";
    }
}

std::string internalErrorText() {
    const char *text = orvErrorText(nullptr, kInternalErrorCode);
    return text ? text : "";
}

// The level and description of the session's alert, both 0 when there is none.
void alertOf(TLSSession session, int &level, int &description) {
    level = 0;
    description = 0;
    // Both values are reset after a failed query, so a partly written result cannot be mistaken
    // for an alert.
    if (!session || tlsGetAlert(session, &level, &description) != 0) level = description = 0;
}

// Reads and drops what arrives on `handle` until the peer closes, an error
// or `ms` milliseconds from now.
void drainUntilPeerCloses(SOCKET handle, int ms) {
    // The end time is fixed once on the steady clock, so neither a peer that trickles bytes nor a
    // change of the system time can prolong the wait.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    char sink[4096];
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        // The remainder is counted in whole milliseconds, so 0.4 ms left counts as 0 and ends the
        // drain.
        if (left <= 0) return;
        pollfd readable{handle, POLLIN, 0};
        const int ready = ::poll(&readable, 1, static_cast<int>(left));
        // A signal interrupted poll; the loop works out the remaining time again before waiting
        // further.
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return;
        // Does not block even if poll reported readiness and the data is gone by now; EAGAIN then
        // leads back to poll.
        const ssize_t n = ::recv(handle, sink, sizeof sink, MSG_DONTWAIT);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) return;
    }
}

// The factory's cache entry of one peer: host, port and server name.
std::string resumptionKey(const std::string &host, int port, const std::string &serverName) {
    std::string key = host;
    // The zero byte keeps the parts apart. Without it, host "a" with port 1 and name "2b" would
    // give the same key as host "a" with port 12 and name "b".
    key += '\0';
    key += std::to_string(port);
    key += '\0';
    key += serverName;
    return key;
}

}  // namespace

// Leaves by an exception on every path, which is why switch cases that end in this call need no
// break.
void throwTlsError(const std::string &context, int status, TLSSession session) {
    std::string message = context + " " + statusText(status);
    int level = 0, description = 0;
    // Only statuses 3 and 4 stand for an alert. If the session recorded none, the plain message at
    // the end is thrown instead.
    if ((status == 3 || status == 4) && session && tlsGetAlert(session, &level, &description) == 0) {
        message += alertErrorText(description);
        message += "\n";
        // Alert 80 means an internal error, which says little by itself, so the session's own
        // description is added.
        if (description == 80) {
            char *text = nullptr;
            int length = 0;
            tlsGetIntErrorDesc(session, &text, &length);
            // The text comes with a length and no terminating zero, so the string is built from
            // both. An empty description arrives as null and becomes "brak opisu".
            message += text ? std::string(text, static_cast<std::size_t>(length)) : std::string("brak opisu");
            tlsFreeBuffer(text, length);
        }
        // This form also carries the level and description, so a handler can examine the alert
        // without parsing the message.
        throw abs_tls_exception(message, level, description);
    }
    throw abs_tls_exception(message);
}

std::string describeAlert(int level, int description) {
    const char *levelPart = level == 1   ? "Poziom: Ostrzeżenie, "
                            : level == 2 ? "Poziom: Błąd krytyczny, "
                                         : "Poziom: Nieznany, ";
    return std::string(levelPart) + alertDescriptionPart(description);
}

// ---- Socket ----

Tls_Socket::Tls_Socket(Tls_Socket_Factory &factory) : Abs_Socket(SOCK_STREAM), factory_(factory) {
    if (factory.side_ != TLS_SIDE_CLIENT) throw abs_tls_exception("Błędny parametr TlsSide");
    // The socket is not connected yet; this only prepares the session, and the handshake waits for
    // the first use.
    factory.createSession(*this);
}

// Wraps a connection that is already accepted. No handshake runs here, so accepting is not held up
// by a slow client.
Tls_Socket::Tls_Socket(Tls_Socket_Factory &factory, SOCKET accepted)
    : Abs_Socket(WrapHandle{}, accepted), factory_(factory) {
    if (factory.side_ != TLS_SIDE_SERVER) throw abs_tls_exception("Błędny parametr TlsSide");
    factory.createSession(*this);
}

Tls_Socket::~Tls_Socket() {
    // The order matters: close still needs the session for its close_notify, and the session uses
    // the context, so the context is released last.
    close();
    tlsDestroySession(session_);
    if (context_) orvDeinit(context_);
}

void Tls_Socket::close() {
    bool notified = false;
    if (handle != INVALID_SOCKET && session_) {
        std::uint8_t *records = nullptr;
        int length = 0;
        // The destructor calls this method, and an exception leaving a destructor would end the
        // program, so failures to notify the peer are swallowed.
        try {
            // Not connected, or ended by a fatal alert: nothing to send.
            if (tlsClose(session_, &records, &length) == 0 && records) {
                // One attempt that does not block: a peer that has stopped
                // reading loses no more than the alert.
                (void)::send(handle, records, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT);
                // Set once the send has been attempted, whatever it returned, so the drain below
                // also follows a failed attempt.
                notified = true;
            }
        } catch (...) {
        }
        tlsFreeBuffer(records, length);
    }
    if (notified) {
        // The FIN pushes out the alert at once, even one that Nagle holds
        // behind unacknowledged data. Bytes the peer sent that were never
        // read (TLS 1.3 tickets after the handshake) would make close()
        // reset the connection and drop an alert not yet sent: they are
        // read and dropped until the peer closes, within the limit.
        ::shutdown(handle, SHUT_WR);
        drainUntilPeerCloses(handle, kTlsCloseDrainLimitMs);
    }
    closeSocketHandle(handle);
}

void Tls_Socket::connect(const char *host, int port, const char *serverName) {
    if (!host) throw abs_socket_exception("Abs_Socket::connect: błędny argument");
    // Without a separate server name the host name is used, both for the TLS extension and for the
    // cache key. The name and the resumption parameters must be in the session before the
    // handshake starts.
    const int named = tlsSetServerNameIndication(session_, serverName ? serverName : host);
    if (named != 0) throwTlsError("tlsSetServerNameIndication.", named, session_);
    resumeKey_ = resumptionKey(host, port, serverName ? serverName : host);
    // With `noResumption_` set, nothing from the cache is offered and the handshake starts without
    // old parameters.
    if (!factory_.noResumption_) factory_.loadResumeParams(session_, resumeKey_);
    // After connectProxy the TCP connection already exists. In that case this method only sets up
    // the session, and clearing `proxyMode_` below switches the same connection to TLS.
    if (!proxyMode_) Abs_Socket::connect(host, port, nullptr);
    proxyMode_ = 0;
    // Drops unencrypted bytes left over from the proxy exchange, so they cannot be returned as
    // decrypted data.
    pending_.clear();
}

// Expected order: connectProxy, the plain exchange with the proxy through send and recv, then
// connect with the real target.
void Tls_Socket::connectProxy(const char *host, int port) {
    Abs_Socket::connect(host, port, nullptr);
    proxyMode_ = 1;
}

void Tls_Socket::send(const void *buffer, int length) {
    if (proxyMode_) return Abs_Socket::send(buffer, length);
    // Runs before the length check, so sending zero bytes completes the handshake without sending
    // application data.
    handshake();
    if (length <= 0) return;
    std::uint8_t *records = nullptr;
    int recordsLength = 0;
    const int status =
        tlsProtect(session_, static_cast<const std::uint8_t *>(buffer), length, &records, &recordsLength);
    // tlsProtect hands out records only on success, so there is no buffer to release before this
    // throw.
    if (status != 0) throwTlsError("tlsProtect.", status, session_);
    try {
        // The base class method is named explicitly because the bytes are already TLS records; the
        // socket's own send would encrypt them again.
        Abs_Socket::send(records, recordsLength);
    } catch (...) {
        tlsFreeBuffer(records, recordsLength);
        throw;
    }
    tlsFreeBuffer(records, recordsLength);
}

void Tls_Socket::handshake() {
    if (!needHandshake_) return;
    if (side_ == TLS_SIDE_SERVER)
        doServerHandshake();
    else
        doClientHandshake();
    // Cleared only after success: an exception leaves the flag set, so a later send or recv does
    // not treat the session as connected.
    needHandshake_ = 0;
}

// Feeds raw bytes to the session, sends what the session answers and returns the decrypted data
// with both states. `length` is a copy, so the count of missing bytes that tlsUnprotect writes
// into it is not passed on to the caller.
Tls_Socket::Unprotected Tls_Socket::unprotect(const std::uint8_t *data, int length, const char *logPrefix) {
    Unprotected result;
    std::uint8_t *send = nullptr, *application = nullptr;
    int sendLength = 0, applicationLength = 0;
    result.status = tlsUnprotect(session_, data, &length, &send, &sendLength, &application, &applicationLength,
                                 &result.handshake);
    if (application) result.application.assign(reinterpret_cast<const char *>(application),
                                                static_cast<std::size_t>(applicationLength));
    // Releasing also wipes the library's buffer; the data now lives only in the result.
    tlsFreeBuffer(application, applicationLength);
    if (logAdmits(kLogDebug))
        log(kLogDebug, std::string(logPrefix) + " tls unprotect. status: " + std::to_string(result.status) +
                           ", handshake: " + handshakeStateText(result.handshake) +
                           ", tlsOutLen : " + std::to_string(sendLength) +
                           ", appOutLen : " + std::to_string(applicationLength));
    // Whatever the session produced goes to the peer (answers, alerts),
    // unless the peer's alert ends a handshake.
    try {
        if (send && !(result.status == 4 && needHandshake_)) Abs_Socket::send(send, sendLength);
    } catch (...) {
        tlsFreeBuffer(send, sendLength);
        throw;
    }
    tlsFreeBuffer(send, sendLength);
    return result;
}

// Returns only positive counts. The base recv gives -1 for an error, -2 for a timeout and 0 for a
// closed connection, and each becomes an exception with its own text.
int Tls_Socket::handshakeRead(const char *name) {
    const int n = Abs_Socket::recv(readBuffer_.data(), kReadBufferSize);
    if (n == -1) throw abs_tls_exception(std::string(name) + ". Błąd operacji sieciowych.");
    if (n == -2) {
        abs_tls_exception timeout(std::string(name) + ". Timeout podczas odczytu danych z sieci.");
        // The flag lets a handler tell a timeout from other failures without reading the message.
        timeout.timedOut = true;
        throw timeout;
    }
    if (n <= 0) throw abs_tls_exception(std::string(name) + ". Serwer zamknął połączenie.");
    if (logAdmits(kLogDebug))
        log(kLogDebug, std::string("Tls_Socket::") + name + ". raw socket read len: " + std::to_string(n));
    return n;
}

// Only logs; the caller throws afterwards, so the alert is recorded even if the exception is
// handled quietly.
void Tls_Socket::handshakeAlert(const char *name, const char *whose) {
    int level = 0, description = 0;
    alertOf(session_, level, description);
    log(kLogError, std::string("Tls_Socket::") + name + ". Błąd " + whose +
                       " podczas uzgadniania połączenia TLS (" + std::to_string(level) + ":" +
                       std::to_string(description) + ") - " + describeAlert(level, description));
}

void Tls_Socket::doClientHandshake() {
    readBuffer_.assign(kReadBufferSize, 0);
    int length = 0;
    for (bool first = true;; first = false) {
        // The first round reads nothing: the client speaks first, and the call with null data and
        // length 0 makes the session produce its opening message.
        if (!first) length = handshakeRead("doClientHandshake");
        const Unprotected step = unprotect(first ? nullptr : readBuffer_.data(), length,
                                           "Tls_Socket::doClientHandshake.");
        switch (step.status) {
        case 0:
        // Status 1 means an incomplete record. The bytes read so far are not passed in again; the
        // next round supplies only what follows them.
        case 1: break;
        case 10: factory_.storeResumeParams(*this); break;
        case 3:
            handshakeAlert("doClientHandshake", "klienta");
            throwTlsError("handshake.", 3, session_);
        case 4:
            handshakeAlert("doClientHandshake", "serwera");
            throwTlsError("handshake.", 4, session_);
        default: throwTlsError("handshake.", step.status, session_);
        }
        // 1 is a full handshake and 2 a resumed one; with 0 the loop reads on.
        if (step.handshake == 1 || step.handshake == 2) {
            // Application data may arrive in the same read as the peer's last handshake message.
            // It is kept for recv, which looks in `pending_` first.
            pending_ += step.application;
            factory_.storeResumeParams(*this);
            return;
        }
    }
}

void Tls_Socket::doServerHandshake() {
    // However the client paces its bytes, the whole handshake has its limit.
    const Abs_Socket_Deadline bound(*this, factory_.serverHandshakeLimitMs_);
    readBuffer_.assign(kReadBufferSize, 0);
    for (;;) {
        // The server waits for the client's opening message, so unlike the client loop this one
        // begins with a read.
        const int length = handshakeRead("doServerHandshake");
        const Unprotected step = unprotect(readBuffer_.data(), length, "Tls_Socket::doServerHandshake.");
        switch (step.status) {
        case 0:
        case 1: break;
        case 2: throwTlsError("Niepoprawny parametr: ", 2, session_);
        case 3: throwTlsError("tlsUnprotect", 3, session_);
        case 4: throwTlsError("Otrzymano wiadomość: ", 4, session_);
        case 7: throw std::runtime_error("tlsUnprotect: Internal error: " + internalErrorText());
        default: throwTlsError("tlsUnprotect", step.status, session_);
        }
        if (step.handshake == 1 || step.handshake == 2) {
            // As for the client, a request that arrived together with the end of the handshake
            // must not be lost.
            pending_ += step.application;
            return;
        }
    }
}

// Moves at most `capacity` bytes out and keeps the rest: with 10 bytes pending and a capacity of 4
// it returns 4 and leaves 6. With nothing pending it returns 0, which recv uses as the end of the
// stream.
int Tls_Socket::handOut(void *buffer, int capacity) {
    const int count = std::min(capacity, static_cast<int>(pending_.size()));
    std::memcpy(buffer, pending_.data(), static_cast<std::size_t>(count));
    pending_.erase(0, static_cast<std::size_t>(count));
    return count;
}

int Tls_Socket::wait(int mode, int ms) {
    // Pending bytes have already left the kernel's buffer, so polling the handle might wait
    // although recv could answer at once. After a close recv returns 0 without waiting, which
    // counts as readable too.
    if (mode == 1 && (!pending_.empty() || closed_)) return kWaitReadable;
    return Abs_Socket::wait(mode, ms);
}

int Tls_Socket::recv(void *buffer, int capacity) {
    if (logAdmits(kLogDebug))
        log(kLogDebug, "Tls_Socket::read. outLen: " + std::to_string(capacity) + ", buffer.size: " +
                           std::to_string(pending_.size()) + ", needHandshake: " + std::to_string(needHandshake_) +
                           " proxy: " + std::to_string(proxyMode_));
    if (!buffer || capacity < 1) return 0;
    // Checked before `closed_`, so data that came along with the closing alert is still delivered
    // before recv reports the end.
    if (!pending_.empty()) return handOut(buffer, capacity);
    if (closed_) return 0;
    for (;;) {
        // Inside the loop because a record read below can reopen the handshake, which then has to
        // finish before more data is read.
        if (!proxyMode_ && needHandshake_) {
            handshake();
            if (!pending_.empty()) return handOut(buffer, capacity);
        }
        // In proxy mode no handshake has sized the buffer yet, so it is done here.
        if (readBuffer_.size() < static_cast<std::size_t>(kReadBufferSize)) readBuffer_.assign(kReadBufferSize, 0);
        const int n = Abs_Socket::recv(readBuffer_.data(), kReadBufferSize);
        if (logAdmits(kLogDebug)) log(kLogDebug, "Tls_Socket::read. raw socket read len: " + std::to_string(n));
        // The base class's codes are passed on unchanged, so 0 means closed and negative values
        // mean failure or timeout.
        if (n < 1) return n;
        if (proxyMode_) {
            pending_.assign(reinterpret_cast<const char *>(readBuffer_.data()), static_cast<std::size_t>(n));
            return handOut(buffer, capacity);
        }
        Unprotected step = unprotect(readBuffer_.data(), n, "Tls_Socket::read.");
        switch (step.status) {
        case 0:
        case 1:
        case 10:
            // The session reports a handshake in progress again after it was connected; the next
            // send or the next round of this loop carries it through.
            if (step.handshake == 0) needHandshake_ = 1;
            if (step.status == 10) factory_.storeResumeParams(*this);
            // Records such as TLS 1.3 tickets carry no application data. Returning 0 for them
            // would look like a closed connection, so another read follows.
            if (step.application.empty()) continue;
            pending_ = std::move(step.application);
            return handOut(buffer, capacity);
        case 2: throwTlsError("tlsUnprotect.", 2, session_);
        case 3: {
            int level = 0, description = 0;
            alertOf(session_, level, description);
            log(kLogError, "Tls_Socket::read. Błąd klienta podczas uzgadniania połączenia TLS (" +
                               std::to_string(level) + ":" + std::to_string(description) + ") - " +
                               describeAlert(level, description));
            throwTlsError("tlsUnprotect.", 3, session_);
        }
        case 4: {
            int level = 0, description = 0;
            alertOf(session_, level, description);
            // Descriptions 0 (close_notify) and 90 (user_canceled) count as an end of the stream;
            // other alerts from the peer are thrown as errors.
            if (description != 0 && description != 90) {
                log(kLogError, "Tls_Socket::read. Błąd serwera podczas uzgadniania połączenia TLS (" +
                                   std::to_string(level) + ":" + std::to_string(description) + ") - " +
                                   describeAlert(level, description));
                throwTlsError("tlsUnprotect.", 4, session_);
            }
            if (description == 0)
                log(kLogInfo, "Tls_Socket::read. Serwer poprawnie zamknął połączenie TLS");
            else if (step.application.empty())
                log(kLogWarning,
                    "Tls_Socket::read. Otrzymano Alert AD_USER_CANCELED i odpowiedź nie została zdeszyfrowana");
            else
                log(kLogInfo, "Tls_Socket::read. Otrzymano Alert AD_USER_CANCELED, ale odpowiedź została zdeszyfrowana");
            closed_ = 1;
            // Tickets that came with the close are reported by the alert's
            // status alone; a session that has none left keeps what it stored.
            factory_.storeResumeParams(*this, false);
            pending_ = std::move(step.application);
            // Gives the data that came with the alert, or 0 when there was none; later calls hand
            // out the rest and then return 0.
            return handOut(buffer, capacity);
        }
        case 7: throw abs_tls_exception("tlsUnprotect. Internal error: " + internalErrorText());
        default: throw abs_tls_exception("Nieznany błąd w funkcji tlsUnprotect");
        }
    }
}

// ---- Factory ----

Tls_Socket_Factory::Tls_Socket_Factory(ORVctx *context, int side, const std::uint32_t *suites, int suiteCount,
                                       bool noResumption)
    : Abs_Socket_Factory(SOCK_STREAM), context_(context), side_(side), noResumption_(noResumption ? 1 : 0) {
    const bool server = side == TLS_SIDE_SERVER;
    const int created = server ? tlsInitServer(&configuration_) : tlsInitClient(&configuration_);
    if (created != 0) throwTlsError(server ? "tlsInitServer" : "tlsInitClient", created);
    // When a constructor throws, its destructor does not run, so the configuration has to be
    // released by hand here.
    try {
        // A null list selects the default suites, and the `suiteCount` passed in is then ignored.
        if (!suites) {
            suites = kTlsSocketDefaultSuites;
            suiteCount = static_cast<int>(std::size(kTlsSocketDefaultSuites));
        }
        const int set = tlsSetCipherSuites(configuration_, suites, suiteCount);
        if (set != 0) throwTlsError("tlsSetCipherSuites", set);
        if (server) {
            setOption(0, 0, 1, "tlsSetOption");
            // The value travels as the bytes B4 00 00 00, which tlsSetOption puts together to 180
            // again.
            setOption(3, 180, 4, "tlsSetOption");
        } else {
            setOption(2, 1, 1, "tlsSetOption");
        }
    } catch (...) {
        tlsDeinit(configuration_);
        throw;
    }
}

// Sessions refer to this configuration and sockets to this factory, so the sockets must be
// destroyed first.
Tls_Socket_Factory::~Tls_Socket_Factory() { tlsDeinit(configuration_); }

void Tls_Socket_Factory::setOption(int option, int value, int length, const char *context) {
    // Lays the value out with the lowest byte first, the order tlsSetOption expects, whatever the
    // machine's own byte order. `length` decides how many of the four bytes count.
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    const int set = tlsSetOption(configuration_, option, bytes, length);
    if (set != 0) throwTlsError(context, set);
}

void Tls_Socket_Factory::setAllowEmptyUserCert(bool allow) {
    setOption(TLS_ALLOW_EMPTY_USER_CERT, allow ? 1 : 0, 1, "tlsSetOption TLS_ALLOW_EMPTY_USER_CERT");
}

// The four switches are set one by one, so if one call throws, those before it stay changed.
void Tls_Socket_Factory::setVersions(bool tls10, bool tls11, bool tls12, bool tls13) {
    setOption(TLS_USE_VERSION_10, tls10 ? 1 : 0, 1, "tlsSetOption TLS_USE_VERSION_10");
    setOption(TLS_USE_VERSION_11, tls11 ? 1 : 0, 1, "tlsSetOption TLS_USE_VERSION_11");
    setOption(TLS_USE_VERSION_12, tls12 ? 1 : 0, 1, "tlsSetOption TLS_USE_VERSION_12");
    setOption(TLS_USE_VERSION_13, tls13 ? 1 : 0, 1, "tlsSetOption TLS_USE_VERSION_13");
}

Abs_Socket *Tls_Socket_Factory::fromHandle(SOCKET accepted) {
    if (side_ != TLS_SIDE_SERVER) throw abs_tls_exception("Błędny parametr TlsSide");
    // The caller owns the returned socket and must delete it while the factory still exists.
    return new Tls_Socket(*this, accepted);
}

Abs_Socket *Tls_Socket_Factory::create() {
    if (side_ != TLS_SIDE_CLIENT) throw abs_tls_exception("Błędny parametr TlsSide");
    return new Tls_Socket(*this);
}

void Tls_Socket_Factory::createSession(Tls_Socket &socket) {
    // Serialises the cloning of the shared context when several threads create sockets from one
    // factory.
    std::lock_guard<Abs_Mutex> lock(sessionLock_);
    socket.needHandshake_ = 1;
    socket.closed_ = 0;
    socket.side_ = side_;
    // Each socket works on its own clone, because the calls on a session reset and write state in
    // their context.
    const int cloned = orvCloneCtx(context_, &socket.context_);
    // Results up to 10 are accepted and the clone is used; only higher ones are failures.
    if (cloned > 10) {
        socket.context_ = nullptr;
        const char *text = orvErrorText(context_, cloned);
        throw abs_tls_exception(std::string("Błąd funkcji orvCloneCtx: ") + (text ? text : ""));
    }
    try {
        // Set on the clone before the session exists, so the factory's own context keeps its
        // setting. Option 37 is the one that TLSEngineServices reads to skip certificate checks.
        if (skipCertificateChecks_) orvSetOption(socket.context_, 37, 1);
        const int created = tlsCreateSession(configuration_, socket.context_, &socket.session_);
        if (created != 0) throwTlsError("tlsCreateSession", created);
    } catch (...) {
        // This runs within the socket's constructor, whose failure means the socket's destructor
        // will not run, so the clone is released here.
        orvDeinit(socket.context_);
        socket.context_ = nullptr;
        throw;
    }
}

// Copies the session's current resumption parameters into the cache entry of its peer, so that a
// later connect to the same host, port and server name can resume.
void Tls_Socket_Factory::storeResumeParams(const Tls_Socket &socket, bool forgetWhenNone) {
    // Only a client that connected has a peer to resume with.
    if (socket.resumeKey_.empty()) return;
    std::lock_guard<Abs_Mutex> lock(resumptionLock_);
    const TLSSession session = socket.session_;
    const std::string &key = socket.resumeKey_;
    std::uint8_t *parameters = nullptr;
    int length = 0;
    const int status = tlsGetResumeParams(session, &parameters, &length);
    if (status == 6) {
        // Status 6 means there is nothing to resume. Dropping the old entry makes the next
        // connection start with a full handshake; with `forgetWhenNone` false the entry survives.
        if (forgetWhenNone) resumption_.erase(key);
        return;
    }
    if (status != 0) throwTlsError("tlsGetResumeParams.", status, session);
    resumption_[key].assign(parameters, parameters + length);
    tlsFreeBuffer(parameters, length);
}

void Tls_Socket_Factory::loadResumeParams(TLSSession session, const std::string &key) {
    // Held while the session reads the entry's bytes, since another socket's storeResumeParams
    // could replace or erase them meanwhile.
    std::lock_guard<Abs_Mutex> lock(resumptionLock_);
    const auto entry = resumption_.find(key);
    if (entry == resumption_.end()) return;
    const int status = tlsSetResumeParams(session, entry->second.data(), static_cast<int>(entry->second.size()));
    // Status 6 is tolerated: parameters that cannot be used are no reason to fail, as the
    // handshake can still run in full.
    if (status != 0 && status != 6) throwTlsError("tlsSetResumeParams.", status, session);
}

}  // namespace QUENZELLIBS
