#include "src/quenzellibs/http_client.h"

#include <arpa/inet.h>

#include <climits>
#include <cstring>
#include <vector>

#include "libutils/src/base64.h"
#include "libutils/src/filelogger.h"
#include "libutils/src/logger.h"

namespace QUENZELLIBS {

namespace {

const char kCrlf[] = "\r\n";
constexpr std::uint32_t kMaxPort = 65535;

std::string lowered(std::string text) {
    for (char &c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// "Basic " and the Base64 of user:password, each up to its first zero byte.
std::string basicAuthorization(const std::string &user, const std::string &password) {
    const std::string plain = std::string(user.c_str()) + ":" + password.c_str();
    std::string encoded(static_cast<std::size_t>(base64Encode(plain.data(), static_cast<std::int32_t>(plain.size()),
                                                              nullptr)),
                        '\0');
    base64Encode(plain.data(), static_cast<std::int32_t>(plain.size()), encoded.data());
    return "Basic " + encoded;
}

}  // namespace

Http_Client::Http_Client() : logger_(fileLogger) {}

void Http_Client::setSocket(Abs_Socket *socket) {
    connection.attach(socket);
    socket_ = socket;
}

void Http_Client::setCredentials(const char *user, const char *password) {
    if (user) user_ = user;
    if (password) password_ = password;
}

void Http_Client::setProxy(const char *proxyHost, std::int32_t proxyPort, const char *user, const char *password) {
    proxyPort_ = proxyPort;
    if (proxyHost) proxyHost_ = proxyHost;
    if (user) proxyUser_ = user;
    if (password) proxyPassword_ = password;
}

void Http_Client::setHeader(const std::string &name, const char *value, int length) {
    std::string text;
    if (value) text = length < 0 ? std::string(value) : std::string(value, static_cast<std::size_t>(length));
    headers_[name] = text;
}

void Http_Client::close() {
    connection.close();
    connected_ = false;
}

void Http_Client::reset() { close(); }

bool Http_Client::parseUrl(const std::string &url) {
    if (url.empty()) return false;
    std::size_t start = 0;
    tls = false;
    const std::size_t sep = url.find("://");
    if (url.size() >= 3 && sep != std::string::npos) {
        const std::string scheme = lowered(url.substr(0, sep));
        if (scheme == "https")
            tls = true;
        else if (scheme != "http")
            return false;
        start = sep + 3;
    }
    const std::size_t slash = url.find('/', start);
    const std::string hostPort = url.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    path = slash == std::string::npos ? std::string("/") : url.substr(slash);
    const std::size_t colon = hostPort.find(':');
    if (colon == std::string::npos) {
        host = hostPort;
        port = tls ? 443 : 80;
        return true;
    }
    // Leading digits; a port outside 1 to 65535 is refused, not wrapped.
    std::uint32_t value = 0;
    std::size_t i = colon + 1;
    for (; i < hostPort.size() && hostPort[i] >= '0' && hostPort[i] <= '9'; ++i) {
        value = value * 10 + static_cast<std::uint32_t>(hostPort[i] - '0');
        if (value > kMaxPort) return false;
    }
    if (i == colon + 1 || value == 0) return false;
    host = hostPort.substr(0, colon);
    port = static_cast<std::int32_t>(value);
    return true;
}

int Http_Client::connect(const std::string &toHost, std::int32_t toPort) {
    if (connected_) return kHttpAlreadyConnected;
    try {
        if (connectTimeout) socket_->setNonBlocking(true);
        socket_->connect(toHost.c_str(), toPort, proxyPort_ ? host.c_str() : nullptr);
        if (connectTimeout) {
            const int w = socket_->wait(2, connectTimeout * 1000);
            if (w == kWaitConnectFailed) return kHttpConnectFailed;
            if (w == kWaitTimeout) return kHttpTimeout;
            if (w != kWaitWritable) {
                lastError = "Funkcja Abs_Socket::wait zwrociła niepoprawną wartość";
                return kHttpOther;
            }
        }
        sockaddr_in local;
        socket_->localAddress(&local);
        logger_->debug(("Socket connected and listening on local port: " + std::to_string(ntohs(local.sin_port))).c_str());
        socket_->setNonBlocking(false);
        connected_ = true;
        return kHttpOk;
    } catch (const std::exception &e) {
        lastError = e.what();
        return kHttpConnectFailed;
    }
}

int Http_Client::connectProxy() {
    if (tunnelOpen_) return kHttpAlreadyConnected;
    try {
        if (connectTimeout) socket_->setNonBlocking(true);
        socket_->connectProxy(proxyHost_.c_str(), proxyPort_);
        if (connectTimeout) {
            const int w = socket_->wait(2, connectTimeout * 1000);
            if (w == kWaitConnectFailed) return kHttpConnectFailed;
            if (w == kWaitTimeout) return kHttpTimeout;
            if (w != kWaitWritable) {
                lastError = "Funkcja Abs_Socket::wait zwrociła niepoprawną wartość";
                return kHttpOther;
            }
            socket_->setNonBlocking(false);
        }
        tunnelOpen_ = true;
        return kHttpOk;
    } catch (const std::exception &e) {
        lastError = e.what();
        return kHttpConnectFailed;
    }
}

std::string Http_Client::headerLines() const {
    std::string text;
    for (const auto &[name, value] : headers_) text += name + ": " + value + kCrlf;
    return text;
}

void Http_Client::putAuthorizationHeaders() {
    // Proxy credentials go only to a proxy.
    if (!proxyUser_.empty() && proxyPort_) headers_["Proxy-Authorization"] = basicAuthorization(proxyUser_, proxyPassword_);
    if (!user_.empty()) headers_["Authorization"] = basicAuthorization(user_, password_);
}

std::string Http_Client::authorizationLine(const char *name, const std::string &user,
                                           const std::string &password) const {
    return std::string(name) + ": " + basicAuthorization(user, password) + kCrlf;
}

int Http_Client::translate(int readResult, Translation translation) {
    switch (readResult) {
    case kResponseOk: return kHttpOk;
    case kResponseMalformed:
    case kResponseBadBody: return kHttpMalformed;
    case kResponseTimeout: return kHttpTimeout;
    case kResponseBodyTooLarge:
    case kResponseHeadTooLarge:
    case kResponseLineTooLong: return kHttpTooLarge;
    case kResponsePeerClosed: reset(); return kHttpPeerClosed;
    case kResponseTlsAlert: reset(); return translation == Translation::Common ? kHttpTlsAlert : kHttpOther;
    default: reset(); return kHttpOther;
    }
}

int Http_Client::exchange(const std::string &request, const void *data, std::uint32_t dataLength, bool readBody,
                          bool clearBuffer, Translation translation) {
    if (responseTimeout) {
        connection.receiveBudget = static_cast<std::uint32_t>(responseTimeout) * 1000;
        connection.secondTimeout = connection.receiveBudget;
    }
    // One budget for the whole exchange: the send (and the TLS handshake it
    // may run) and every read of the response.
    const std::int64_t start = Abs_Connection::GetClock();
    const Abs_Socket_Deadline bound(*socket_, connection.receiveBudget);
    connection.sendCounted(request.data(), static_cast<int>(request.size()));
    if (data && dataLength) connection.sendCounted(data, static_cast<int>(dataLength));
    connection.spend(start);
    return translate(connection.readResponse(readBody, clearBuffer), translation);
}

int Http_Client::finish(bool plainGet, const char **body, std::uint32_t *bodyLength) {
    const std::int32_t status = connection.status;
    if (status == 200) {
        if (body) *body = connection.body;
        if (bodyLength) *bodyLength = connection.contentLength;
        if (connection.getHeader("connection") == "close") reset();
        return kHttpOk;
    }
    reset();
    if (plainGet && (status == 301 || status == 302 || status == 303)) return kHttpOk;
    return kHttpStatus;
}

int Http_Client::failed(const std::exception &e, bool tlsFailure, bool log) {
    lastError = e.what();
    if (log) logger_->error(((tlsFailure ? "abs_tls_exception: " : "http_client exception: ") + lastError).c_str());
    reset();
    const auto *socketFailure = dynamic_cast<const abs_socket_exception *>(&e);
    if (socketFailure && socketFailure->timedOut) return kHttpTimeout;
    return tlsFailure ? kHttpTlsFailure : kHttpOther;
}

int Http_Client::requestWithoutTunnel(bool isGet, const void *data, std::uint32_t dataLength, const char **body,
                                      std::uint32_t *bodyLength) {
    const bool plainGet = isGet && !tls;
    const std::string prefix = proxyPort_ && !tls ? "http://" + host + ":" + std::to_string(port) : std::string();
    putAuthorizationHeaders();
    std::string request = (isGet ? "GET " : "POST ") + prefix + path + " HTTP/1.0" + kCrlf;
    if (!isGet) request += "Content-Length: " + std::to_string(dataLength) + kCrlf;
    request += headerLines() + "Host: " + host + kCrlf + kCrlf;

    if (!connected_ || !connection.isIdleUsable()) {
        const int c = proxyPort_ ? connect(proxyHost_, proxyPort_) : connect(host, port);
        if (c != kHttpOk) return c;
    }
    const Translation translation = isGet ? Translation::PlainGet : Translation::Common;
    try {
        int r = exchange(request, isGet ? nullptr : data, dataLength, true, true, translation);
        // A 100 Continue is skipped by the POST only.
        while (r == kHttpOk && !isGet && connection.status == 100)
            r = translate(connection.readResponse(true, false), translation);
        if (r != kHttpOk) return r;
        return finish(plainGet, body, bodyLength);
    } catch (const abs_tls_exception &e) {
        tlsAlertLevel = e.alertLevel;
        tlsAlertDescription = e.alertDescription;
        return failed(e, true, false);
    } catch (const std::exception &e) {
        return failed(e, false, false);
    }
}

int Http_Client::requestThroughTunnel(bool isGet, const void *data, std::uint32_t dataLength, const char **body,
                                      std::uint32_t *bodyLength) {
    const std::string target = host + ":" + std::to_string(port);
    std::string tunnel = "CONNECT " + target + " HTTP/1.0" + kCrlf + "Host: " + host + kCrlf;
    if (!proxyUser_.empty()) tunnel += authorizationLine("Proxy-Authorization", proxyUser_, proxyPassword_);
    tunnel += kCrlf;

    if (!tunnelOpen_ || !connected_ || !connection.isIdleUsable()) {
        const int c = connectProxy();
        if (c != kHttpOk && !(isGet && c == kHttpAlreadyConnected)) return c;
    }
    try {
        int r = exchange(tunnel, nullptr, 0, false, true, Translation::Common);
        // The tunnel's answer has no body: the 100 is skipped without reading one.
        while (r == kHttpOk && connection.status == 100)
            r = translate(connection.readResponse(false, false), Translation::Common);
        if (r != kHttpOk) return r;
        if (connection.status != 200) {
            reset();
            return kHttpStatus;
        }
        const int c = connect(host, port);
        if (c != kHttpOk) return c;

        std::string request = isGet ? "GET https://" + target + path : "POST " + path;
        request += std::string(" HTTP/1.0") + kCrlf;
        if (!isGet) request += "Content-Length: " + std::to_string(dataLength) + kCrlf;
        request += headerLines() + "Host: " + host + kCrlf;
        if (!user_.empty()) request += authorizationLine("Authorization", user_, password_);
        request += kCrlf;
        r = exchange(request, isGet ? nullptr : data, dataLength, true, true, Translation::Common);
        while (r == kHttpOk && connection.status == 100)
            r = translate(connection.readResponse(true, false), Translation::Common);
        if (r != kHttpOk) return r;
        return finish(false, body, bodyLength);
    } catch (const abs_tls_exception &e) {
        tlsAlertLevel = e.alertLevel;
        tlsAlertDescription = e.alertDescription;
        return failed(e, true, isGet);
    } catch (const std::exception &e) {
        return failed(e, false, isGet);
    }
}

int Http_Client::get(const std::string &url, const char **body, std::uint32_t *bodyLength) {
    if (!parseUrl(url)) return kHttpBadUrl;
    if (!socket_) {
        lastError = "Http_Client: brak gniazda";
        return kHttpOther;
    }
    if (tls && proxyPort_) return requestThroughTunnel(true, nullptr, 0, body, bodyLength);
    return requestWithoutTunnel(true, nullptr, 0, body, bodyLength);
}

int Http_Client::post(const std::string &url, const void *data, std::uint32_t dataLength, const char **body,
                      std::uint32_t *bodyLength) {
    if (!parseUrl(url)) return kHttpBadUrl;
    if (!socket_) {
        lastError = "Http_Client: brak gniazda";
        return kHttpOther;
    }
    // A socket send takes at most 2 GiB - 1 at once.
    if (dataLength > static_cast<std::uint32_t>(INT32_MAX)) {
        lastError = "Http_Client: za duże dane żądania";
        return kHttpOther;
    }
    if (tls && proxyPort_) return requestThroughTunnel(false, data, dataLength, body, bodyLength);
    return requestWithoutTunnel(false, data, dataLength, body, bodyLength);
}

}  // namespace QUENZELLIBS
