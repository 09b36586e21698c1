#include "src/engine/soaptlschannel.h"

#include <stdsoap2.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <map>
#include <stdexcept>

#include "labasic/lasecure.h"
#include "libutils/src/filelogger.h"
#include "src/engine/networkmanager.h"
#include "src/engine/tls_flat.h"
#include "src/engine/tls_socket.h"
#include "src/remote/remotetext.h"

namespace {

constexpr std::size_t kReadSize = 24576;
constexpr int kSslError = SOAP_SSL_ERROR;
constexpr int kFailed = 99;
// A fatal protocol_version alert: a TLS server's answer to plain HTTP.
constexpr unsigned char kPlainToTlsAlert[] = {0x15, 0x03, 0x01, 0x00, 0x02, 0x02, 0x46};
constexpr std::size_t kRecvFailed = static_cast<std::size_t>(-1);

void logInfo(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogInfo)) fileLogger->info(line.c_str());
}
void logError(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogError)) fileLogger->error(line.c_str());
}
void logDebug(const std::string &line) {
    if (fileLogger->isLevelEnabled(kLogDebug)) fileLogger->debug(line.c_str());
}

// Takes over a buffer of the TLS library.
std::string taken(std::uint8_t *bytes, int length) {
    std::string out = bytes && length > 0 ? std::string(reinterpret_cast<char *>(bytes), static_cast<std::size_t>(length))
                                          : std::string();
    tlsFreeBuffer(bytes, length);
    return out;
}

std::string maskedValue(const std::string &value, bool keepEnds) {
    return keepEnds ? maskSessionId(value) : maskSecret(value);
}

void maskElements(std::string &text, const std::string &name, bool keepEnds) {
    const std::string open = "<" + name + ">", close = "</" + name + ">";
    std::size_t pos = 0;
    for (;;) {
        const std::size_t start = text.find(open, pos);
        if (start == std::string::npos) return;
        const std::size_t value = start + open.size();
        const std::size_t end = text.find(close, value);
        if (end == std::string::npos) return;
        const std::string replacement = maskedValue(text.substr(value, end - value), keepEnds);
        text.replace(value, end - value, replacement);
        pos = value + replacement.size() + close.size();
    }
}

void maskHeaderValues(std::string &text) {
    std::size_t line = 0;
    while (line < text.size()) {
        std::size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        for (const char *name : {"Authorization:", "Proxy-Authorization:"}) {
            const std::size_t length = std::strlen(name);
            if (text.compare(line, length, name) != 0) continue;
            const std::size_t valueEnd = end > line && text[end - 1] == '\r' ? end - 1 : end;
            const std::size_t value = line + length;
            text.replace(value, valueEnd - value, " ****");
            end = text.find('\n', line);
            if (end == std::string::npos) end = text.size();
        }
        line = end + 1;
    }
}

// What cryptSend logs of a request: up to its last '>', masked; with
// `asHttps` shown as the HTTPS request it becomes.
std::string displayCopy(const std::string &message, bool asHttps) {
    const std::size_t last = message.rfind('>');
    std::string copy = maskSoapTraffic(last == std::string::npos ? std::string() : message.substr(0, last + 1));
    if (!asHttps) return copy;
    const std::size_t slashes = copy.find("http://"), backslashes = copy.find("http:\\\\");
    const std::size_t at = std::min(slashes, backslashes);
    if (at == std::string::npos) return copy;
    copy.insert(at + 4, 1, 's');
    const std::size_t port = copy.find(":443", at);
    if (port != std::string::npos) copy.erase(port, 4);
    const std::size_t version = copy.find("HTTP/", at);
    if (version != std::string::npos) copy.erase(version, 8);
    return copy;
}

// `message` without its Proxy-Authorization header line.
void dropProxyAuthorization(std::string &message) {
    const std::size_t headEnd = message.find("\r\n\r\n");
    const std::size_t line = message.find("\r\nProxy-Authorization:");
    if (line == std::string::npos || (headEnd != std::string::npos && line >= headEnd)) return;
    const std::size_t next = message.find("\r\n", line + 2);
    laSecureZero(message.data() + line, (next == std::string::npos ? message.size() : next) - line);
    message.erase(line, (next == std::string::npos ? message.size() : next) - line);
}

}  // namespace

int soapTimeoutOf(std::int32_t ms) {
    if (ms <= 0) ms = kDefaultNetTimeoutMs;
    if (ms % 1000 == 0) return ms / 1000;
    if (ms <= INT_MAX / 1000) return -ms * 1000;
    return ms / 1000 + 1;
}

std::string maskSoapTraffic(const std::string &text) {
    std::string out = text;
    maskElements(out, "sessionId", true);
    maskElements(out, "sessionHsmId", true);
    maskElements(out, "password", false);
    // The renewal service's codes: a renewal code opens a renewal session,
    // an install code a remote-signature device.
    maskElements(out, "recertCode", false);
    maskElements(out, "code", false);
    maskElements(out, "installZVeraCode", false);
    maskHeaderValues(out);
    return out;
}

SoapTlsChannel::~SoapTlsChannel() {
    closeTlsSession();
    tlsDeinit(configuration_);
    laSecureZero(resumeParams_.data(), resumeParams_.size());
    laSecureZero(pending_.data(), pending_.size());
}

std::string SoapTlsChannel::logLine(const char *what) const { return std::string(settings_.logName) + "::" + what; }

void SoapTlsChannel::attach(struct soap *soap, ORVctx *context, bool withTls) {
    // Again: a fresh start on the same context, whose functions may already be ours.
    closeTlsSession();
    tlsDeinit(configuration_);
    configuration_ = nullptr;
    laSecureWipe(resumeParams_);
    haveResumeParams_ = tunnelTried_ = false;
    laSecureWipe(pending_);
    context_ = context;
    if (!savedSend_) {
        savedSend_ = soap->fsend;
        savedRecv_ = soap->frecv;
        savedClose_ = soap->fclose;
    }
    if (!withTls) return;
    if (tlsInitClient(&configuration_) != 0) {
        configuration_ = nullptr;
        throw std::runtime_error("soap. tlsInitClient error.");
    }
    try {
        if (tlsSetCipherSuites(configuration_, settings_.suites, settings_.suiteCount) != 0)
            throw std::runtime_error("soap. tlsSetCipherSuites error.");
        for (int i = 0; i < settings_.optionCount; ++i) {
            const std::uint8_t on = 1;
            if (tlsSetOption(configuration_, settings_.options[i], &on, 1) != 0)
                throw std::runtime_error("soap. tlsSetOption error.");
        }
    } catch (...) {
        tlsDeinit(configuration_);
        configuration_ = nullptr;
        throw;
    }
}

int SoapTlsChannel::send(struct soap *soap, const char *data, std::size_t length) {
    std::string message(data, length);
    if (soap->proxy_host && *soap->proxy_host && !tunnelTried_) {
        // Once per connection, before its first block (which carries the header).
        tunnelTried_ = true;
        const int tunnel = connectToProxy(soap, message);
        // The proxy's credentials are for the proxy only.
        dropProxyAuthorization(message);
        if (tunnel != 0 && settings_.refusedTunnelFails) {
            laSecureZero(message.data(), message.size());
            tunnelTried_ = false;
            return kFailed;
        }
    }
    if (fileLogger->isLevelEnabled(kLogInfo)) logInfo(logLine("cryptSend s: ") + displayCopy(message, !moduleForm_));
    const int result = tlsSend(soap, message.data(), message.size());
    laSecureZero(message.data(), message.size());
    return result;
}

int SoapTlsChannel::tlsSend(struct soap *soap, const char *data, std::size_t length) {
    if (!configuration_) return savedSend_(soap, data, length);
    try {
        if (!session_) createTlsSession(soap);
        if (!connected_) {
            doClientHandshake(soap);
            const int r = storeResumeParams();
            if (r != 0 && r != 6)
                throw std::runtime_error("Błąd nawiązania połączenia TLS. Błąd funkcji tlsGetResumeParams: " +
                                         std::to_string(r));
            connected_ = true;
        }
        if (length == 0) return SOAP_OK;
        if (length > static_cast<std::size_t>(INT_MAX)) throw std::runtime_error("soap. Za duży blok danych.");
        std::uint8_t *records = nullptr;
        int recordsLength = 0;
        const int r = tlsProtect(session_, reinterpret_cast<const std::uint8_t *>(data), static_cast<int>(length),
                                 &records, &recordsLength);
        if (r != 0)
            throw std::runtime_error("Błąd nawiązania połączenia TLS. Błąd funkcji tlsProtect: " + std::to_string(r));
        const std::string out = taken(records, recordsLength);
        return savedSend_(soap, out.data(), out.size());
    } catch (const std::exception &e) {
        lastError = e.what();
        if (moduleForm_) throw;
        return kSslError;
    }
}

void SoapTlsChannel::createTlsSession(struct soap *soap) {
    closeTlsSession();
    int r = tlsCreateSession(configuration_, context_, &session_);
    if (r != 0) {
        session_ = nullptr;
        const std::string message = "Błąd nawiązania połączenia TLS. Błąd funkcji tlsCreateSession: " + std::to_string(r);
        logError(logLine("createTlsSession(): ") + message);
        throw std::runtime_error(message);
    }
    // The endpoint's host: the server name sent and checked.
    if (soap->host[0] != '\0' && (r = tlsSetServerNameIndication(session_, soap->host)) != 0)
        throw std::runtime_error("Błąd nawiązania połączenia TLS. Błąd funkcji tlsSetServerNameIndication: " +
                                 std::to_string(r));
    if (haveResumeParams_) {
        logInfo(logLine("createTlsSession(): Uzywamy poprzednich resumeParams "));
        r = tlsSetResumeParams(session_, resumeParams_.data(), static_cast<int>(resumeParams_.size()));
        // 6: the session cannot be resumed, a full handshake follows.
        if (r != 0 && r != 6)
            throw std::runtime_error("Błąd nawiązania połączenia TLS. Błąd funkcji tlsSetResumeParams: " +
                                     std::to_string(r));
    }
}

int SoapTlsChannel::storeResumeParams() {
    std::uint8_t *params = nullptr;
    int length = 0;
    const int r = tlsGetResumeParams(session_, &params, &length);
    if (r == 0) {
        laSecureZero(resumeParams_.data(), resumeParams_.size());
        resumeParams_.assign(params, params + std::max(length, 0));
        haveResumeParams_ = true;
    }
    tlsFreeBuffer(params, length);
    return r;
}

void SoapTlsChannel::closeTlsSession() {
    if (session_) tlsDestroySession(session_);
    session_ = nullptr;
    connected_ = false;
}

int SoapTlsChannel::sendRecords(struct soap *soap, std::uint8_t *records, int length) {
    const std::string out = taken(records, length);
    return out.empty() ? SOAP_OK : savedSend_(soap, out.data(), out.size());
}

std::string SoapTlsChannel::alertText(const char *prefix, bool lineBreak) {
    int level = 0, description = 0;
    tlsGetAlert(session_, &level, &description);
    std::string message = std::string(prefix) + " (" + std::to_string(level) + ":" + std::to_string(description) +
                          ") - " + QUENZELLIBS::describeAlert(level, description);
    if (lineBreak) message += "\n";
    char *text = nullptr;
    int length = 0;
    tlsGetIntErrorDesc(session_, &text, &length);
    const std::string internal = taken(reinterpret_cast<std::uint8_t *>(text), length);
    if (!internal.empty()) message += ", Opis błędu: " + internal;
    return message;
}

void SoapTlsChannel::doClientHandshake(struct soap *soap) {
    std::vector<std::uint8_t> buffer(kReadSize, 0);
    for (bool first = true;; first = false) {
        int length = 0;
        if (!first) {
            std::fill(buffer.begin(), buffer.end(), 0);
            const std::size_t n = savedRecv_(soap, reinterpret_cast<char *>(buffer.data()), kReadSize);
            if (n == kRecvFailed)
                throw std::runtime_error("Błąd podczas uzgadniania połączenia TLS: Błąd operacji sieciowych.");
            if (n == 0) throw std::runtime_error("Błąd podczas uzgadniania połączenia TLS: Serwer zamknął połączenie.");
            length = static_cast<int>(std::min(n, kReadSize));
        }
        std::uint8_t *records = nullptr, *data = nullptr;
        int recordsLength = 0, dataLength = 0, status = 0;
        const int r = tlsUnprotect(session_, length ? buffer.data() : nullptr, &length, &records, &recordsLength,
                                   &data, &dataLength, &status);
        const std::string received = taken(data, dataLength);
        if (sendRecords(soap, records, recordsLength) != SOAP_OK && r != 3)
            throw std::runtime_error("Błąd podczas uzgadniania połączenia TLS: Błąd operacji sieciowych.");
        if (r == 0 || r == 1 || r == 10) {
            if (status == 0) continue;
            // Data that came with the end of the handshake waits for the first receive.
            pending_ += received;
            logInfo(logLine("doClientHandshake(). END"));
            return;
        }
        if (r == 3) {
            const std::string message = alertText("Błąd klienta podczas uzgadniania połączenia TLS", false);
            logError("doClientHandshake error: " + message);
            throw std::runtime_error(message);
        }
        if (r == 4) throw std::runtime_error(alertText("Błąd serwera podczas uzgadniania połączenia TLS", false));
        throw std::runtime_error("Błąd podczas uzgadniania połączenia TLS. Błąd funkcji tlsUnprotect: " +
                                 std::to_string(r));
    }
}

std::size_t SoapTlsChannel::handOut(char *buffer, std::size_t size) {
    const std::size_t n = std::min(pending_.size(), size);
    std::memcpy(buffer, pending_.data(), n);
    laSecureZero(pending_.data(), n);
    pending_.erase(0, n);
    return n;
}

std::size_t SoapTlsChannel::recv(struct soap *soap, char *buffer, std::size_t size) {
    std::memset(buffer, 0, size);
    if (!configuration_) {
        const std::size_t n = savedRecv_(soap, buffer, size);
        if (n == sizeof kPlainToTlsAlert && std::memcmp(buffer, kPlainToTlsAlert, n) == 0) {
            lastError = settings_.plainToTlsText;
            soap->error = kSslError;
            return 0;
        }
        return n;
    }
    // Decrypted bytes beyond an earlier buffer come first, without a read.
    if (!pending_.empty()) return handOut(buffer, size);
    const auto fail = [&](const std::string &text) {
        lastError = text;
        soap->error = kSslError;
        return std::size_t{0};
    };
    std::size_t delivered = 0;
    // Delivers what fits; the rest waits for the next call.
    const auto deliver = [&](const std::string &data) {
        const std::size_t n = std::min(data.size(), size - delivered);
        std::memcpy(buffer + delivered, data.data(), n);
        delivered += n;
        pending_.append(data, n, std::string::npos);
    };
    std::vector<std::uint8_t> raw(kReadSize, 0);
    for (;;) {
        const std::size_t n = savedRecv_(soap, reinterpret_cast<char *>(raw.data()), kReadSize);
        if (n == 0 || n == kRecvFailed) return delivered;
        int length = static_cast<int>(std::min(n, kReadSize));
        std::uint8_t *records = nullptr, *data = nullptr;
        int recordsLength = 0, dataLength = 0, status = 0;
        const int r = tlsUnprotect(session_, raw.data(), &length, &records, &recordsLength, &data, &dataLength, &status);
        std::string received = taken(data, dataLength);
        sendRecords(soap, records, recordsLength);
        const bool lineBreak = settings_.alertLineBreak;
        switch (r) {
        case 10:
            // New resumption parameters (a TLS 1.3 ticket) came with the data.
            storeResumeParams();
            [[fallthrough]];
        case 0:
            deliver(received);
            laSecureZero(received.data(), received.size());
            if (delivered > 0) return delivered;
            break;
        case 1:
            deliver(received);
            laSecureZero(received.data(), received.size());
            if (delivered == size) return delivered;
            break;
        case 3: return fail(alertText("Błąd klienta protokołu TLS", lineBreak));
        case 4: {
            int level = 0, description = 0;
            tlsGetAlert(session_, &level, &description);
            if (level == 1 && description == 0) {
                deliver(received);
                laSecureZero(received.data(), received.size());
                return delivered;
            }
            return fail(alertText("Błąd serwera protokołu TLS", lineBreak));
        }
        default:
            return fail("Błąd nawiązania połączenia TLS. Błąd funkcji tlsUnprotect: " + std::to_string(r));
        }
    }
}

int SoapTlsChannel::close(struct soap *soap) {
    const bool logged = !moduleForm_;
    if (logged) logDebug(logLine("cryptClose()"));
    if (configuration_) {
        if (logged) logDebug(logLine("tlsClose()"));
        if (session_ && connected_) {
            // The newest parameters, as a TLS 1.3 ticket that came with the data.
            storeResumeParams();
            // An orderly close announces itself (RFC 8446 6.1); the peer's
            // answer is not awaited and a failed send changes nothing.
            std::uint8_t *records = nullptr;
            int length = 0;
            if (tlsClose(session_, &records, &length) == 0) sendRecords(soap, records, length);
            else tlsFreeBuffer(records, length);
        }
        if (session_ && logged) logDebug(logLine("closeTlsSession()"));
        closeTlsSession();
    }
    tunnelTried_ = false;
    // Bytes of this connection never answer the next one.
    laSecureWipe(pending_);
    return savedClose_ ? savedClose_(soap) : SOAP_OK;
}

int SoapTlsChannel::connectToProxy(struct soap *soap, const std::string &message) {
    logInfo(logLine("connectToProxy. BEGIN"));
    const auto failed = [&] {
        logInfo(logLine("connectToProxy. SOAP_ERR END"));
        return kFailed;
    };
    std::size_t lineEnd = message.find('\n');
    std::string requestLine = message.substr(0, lineEnd);
    if (!requestLine.empty() && requestLine.back() == '\r') requestLine.pop_back();
    std::map<std::string, std::string> headers;
    while (lineEnd != std::string::npos) {
        const std::size_t start = lineEnd + 1;
        lineEnd = message.find('\n', start);
        std::string line = message.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
        if (line.empty() || line == "\r") break;
        if (line.back() == '\r') line.pop_back();
        const std::size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::size_t value = line.find_first_not_of(' ', colon + 1);
        headers[line.substr(0, colon)] = value == std::string::npos ? std::string() : line.substr(value);
        laSecureZero(line.data(), line.size());
    }
    const auto authorization = headers.find("Proxy-Authorization");
    if (authorization == headers.end()) {
        logError(logLine("connectToProxy. Error Proxy-Authorization not found in httpHeaders"));
        return failed();
    }
    std::vector<std::string> parts;
    for (std::size_t pos = 0; pos < requestLine.size();) {
        const std::size_t blank = requestLine.find(' ', pos);
        const std::size_t end = blank == std::string::npos ? requestLine.size() : blank;
        if (end > pos) parts.push_back(requestLine.substr(pos, end - pos));
        pos = end + 1;
    }
    parts.resize(3);
    std::string hostPort = parts[1];
    for (const char *scheme : {"https://", "http://"}) {
        const std::size_t at = hostPort.find(scheme);
        if (at != std::string::npos) hostPort.erase(0, at + std::strlen(scheme));
    }
    hostPort = hostPort.substr(0, hostPort.find('/'));
    const auto request = [&](const std::string &credentials) {
        return "CONNECT " + hostPort + " " + parts[2] + "\r\nProxy-Authorization: " + credentials +
               "\r\nConnection: Keep-Alive\r\nProxy-Connection: Keep-Alive\r\nHost: " + hostPort + "\r\n\r\n";
    };
    std::string connect = request(authorization->second);
    const int sent = savedSend_(soap, connect.data(), connect.size());
    laSecureZero(connect.data(), connect.size());
    for (auto &header : headers) laSecureZero(header.second.data(), header.second.size());
    if (sent != SOAP_OK) {
        logError(logLine("connectToProxy. Error. rawSend return: ") + std::to_string(sent));
        logInfo(logLine("connectToProxy. Info.  connectString: ") + request("****"));
        return failed();
    }
    std::vector<char> buffer(kReadSize, 0);
    const std::size_t n = savedRecv_(soap, buffer.data(), kReadSize);
    const std::string answer = n == 0 || n == kRecvFailed ? std::string() : std::string(buffer.data(), std::min(n, kReadSize));
    if (!answer.empty() && answer.find(" 200") != std::string::npos) {
        logInfo(logLine("connectToProxy. OK END"));
        return 0;
    }
    if (answer.empty()) {
        logError(logLine("connectToProxy.  Serwer proxy zwrócił błąd TCP."));
    } else {
        logError(logLine("connectToProxy.  Nie dostaliśmy w odpowiedzi kodu HTTP 200."));
        logError(logLine("connectToProxy. Otrzymana odpowiedź: ") + answer);
    }
    return failed();
}
