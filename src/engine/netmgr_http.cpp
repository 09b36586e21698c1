// HTTP GET and POST of the network manager and the mapping of the HTTP
// client's results.

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "libutils/src/filelogger.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/cfgmgr.h"
#include "src/engine/netmgr_httpclient.h"
#include "src/engine/netmgr_tls.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/quenzellibs/abs_socket.h"
#include "src/quenzellibs/http_client.h"

using QUENZELLIBS::Abs_Socket;
using QUENZELLIBS::Http_Client;

// Without a current profile the proxy keeps its default port 0, which proxyText and prepareClient
// take as no proxy, so callers need no check of their own.
HttpProxy proxyFor(ORVctx *context, const std::string &url) {
    HttpProxy proxy;
    if (const OrvProfile *profile = context->cfgManager.currentProfile())
        profile->getProxyForUrl(url, proxy.host, proxy.port, proxy.user, proxy.password);
    return proxy;
}

// The port alone decides whether there is a proxy; an empty host with a port is written as NULL.
// Host p, port 8080, user u and a password give "p, port: 8080, login: u, hasło: ******", with six
// stars whatever the password's length.
std::string proxyText(const HttpProxy &proxy) {
    if (proxy.port == 0) return "brak";
    std::string text = (proxy.host.empty() ? std::string("NULL") : proxy.host) + ", port: " + std::to_string(proxy.port);
    if (!proxy.user.empty())
        text += ", login: " + proxy.user + ", hasło: " + (proxy.password.empty() ? "NULL" : "******");
    else
        text += ", uwierzytelnienie: brak";
    return text;
}

void prepareClient(ORVctx *context, Http_Client &client, Abs_Socket *socket, const HttpProxy &proxy) {
    // The caller keeps the socket and must let it outlive the client. The callers here declare the
    // unique_ptr before the client, so the client is destroyed first.
    client.setSocket(socket);
    // Milliseconds become seconds, 30000 giving 30; the connect time-out below is passed on as the
    // option holds it.
    client.responseTimeout = context->netManager.timeoutMs / 1000;
    client.connectTimeout = context->cfgManager.getIntOption(ORVOPT_CONNECT_TIMEOUT);
    if (proxy.port != 0)
        client.setProxy(proxy.host.c_str(), proxy.port, proxy.user.c_str(), proxy.password.c_str());
}

void reportClientFailure(ORVctx *context, Http_Client &client, Abs_Socket &socket, int result) {
    context->report.entry(ReportEntryTag::error()) << ("Błąd klienta HTTP: " + std::to_string(result));
    context->report.entry(ReportEntryTag::error()) << ("Błąd gniazda: " + std::to_string(socket.lastError));
    if (!client.lastError.empty())
        context->report.entry(ReportEntryTag::error()) << ("Treść wyjątku: " + client.lastError);
}

namespace {

// 307 and 308 are left out, so httpGet does not follow them.
bool isRedirect(std::int32_t status) { return status == 301 || status == 302 || status == 303; }

// The address a redirect leads to from `url`.
std::string redirectTarget(const std::string &url, const std::string &location) {
    if (location.empty() || location[0] != '/') return location;
    const std::size_t slash = url.size() < 9 ? std::string::npos : url.find('/', 8);
    return (slash == std::string::npos ? url : url.substr(0, slash)) + location;
}

// Whether `url` names an HTTP or HTTPS address.
bool isHttpUrl(const std::string &url) {
    // A runtime_error from parseUrlProtocol counts as no, so a bad redirect address ends httpGet
    // with an error code instead of an exception.
    try {
        const int protocol = parseUrlProtocol(url);
        return protocol == kUrlHttp || protocol == kUrlHttps;
    } catch (const std::runtime_error &) {
        return false;
    }
}

// Replaces what `out` held; a length of 0 leaves it empty. The callers copy while the client is
// still alive.
void copyBody(const char *body, std::uint32_t length, std::vector<std::uint8_t> &out) {
    out.assign(reinterpret_cast<const std::uint8_t *>(body), reinterpret_cast<const std::uint8_t *>(body) + length);
}

}  // namespace

// Repeats the request until an answer is no redirect. Each round has its own proxy, socket and
// client, because protocol and proxy depend on the address just asked. `out` is written on success
// alone; a failure leaves it as the caller passed it.
int NetworkManager::httpGet(const std::string &url, std::vector<std::uint8_t> &out) {
    ctx_->report << ("HTTP(GET): " + url);
    if (fileLogger->isLevelEnabled(kLogDebug)) fileLogger->debug(("Run NetworkManager::httpGet. Url: " + url).c_str());
    std::vector<std::string> visited;
    std::string current = url;
    for (;;) {
        const HttpProxy proxy = proxyFor(ctx_, current);
        std::unique_ptr<Abs_Socket> socket(createSocket(parseUrlProtocol(current)));
        Http_Client client;
        prepareClient(ctx_, client, socket.get(), proxy);
        const std::string text = proxyText(proxy);
        if (fileLogger->isLevelEnabled(kLogDebug)) fileLogger->debug(text.c_str());
        ctx_->report.entry(ReportEntryTag("Proxy HTTP")) << text;

        client.setHeader("User-Agent", "Orvalis/3.9", -1);
        const char *body = nullptr;
        std::uint32_t length = 0;
        const int result = client.get(current, &body, &length);
        // A redirect is recognised under either result, and before the failure branch below, which
        // would otherwise report one that arrives as kHttpStatus as an error.
        if ((result == QUENZELLIBS::kHttpOk || result == QUENZELLIBS::kHttpStatus) &&
            isRedirect(client.connection.status)) {
            client.close();
            // Added before the search, so an address that redirects to itself is found at once.
            visited.push_back(current);
            const std::string &location = client.connection.location;
            const bool cycle = std::find(visited.begin(), visited.end(), location) != visited.end();
            // The size test bounds chains in which no address repeats. `visited` counts the
            // addresses asked so far, so with a limit of 5 five redirects are followed and the
            // sixth ends the request.
            if (cycle || visited.size() > static_cast<std::size_t>(kMaxHttpRedirects)) {
                ctx_->report.entry(ReportEntryTag::error())
                    << ("Wykryto cykliczne przekierowanie HTTP dla adresu: " + current);
                if (fileLogger->isLevelEnabled(kLogDebug))
                    fileLogger->error(
                        ("NetworkManager::httpGet. Cyclic HTTP redirection detected for address: " + current).c_str());
                return kHttpRedirectCycle;
            }
            current = redirectTarget(current, location);
            // A server may name any text: only an HTTP(S) address is followed.
            if (!isHttpUrl(current)) return mapHttpError(ctx_, client, QUENZELLIBS::kHttpBadUrl, proxy.user);
            continue;
        }
        if (result != QUENZELLIBS::kHttpOk) {
            if (fileLogger->isLevelEnabled(kLogDebug)) {
                std::string line = "NetworkManager::httpGet. Error: ";
                if (result == QUENZELLIBS::kHttpStatus)
                    line += "HTTP status code: " + std::to_string(client.connection.status);
                else if (result == QUENZELLIBS::kHttpConnectFailed)
                    line += "Could not connect";
                else
                    line += std::to_string(result);
                fileLogger->error((line + "  Error description: " + client.lastError).c_str());
            }
            reportClientFailure(ctx_, client, *socket, result);
            return mapHttpError(ctx_, client, result, proxy.user);
        }
        copyBody(body, length, out);
        if (fileLogger->isLevelEnabled(kLogDebug)) fileLogger->debug("NetworkManager::httpGet. Return no error.");
        return 0;
    }
}

// Sends one request and follows no redirect: a 302 that arrives as kHttpStatus ends with 19, the
// default row of mapHttpError.
int NetworkManager::httpPost(const std::string &url, const void *data, std::uint32_t dataLength,
                             std::vector<std::uint8_t> &out, bool close) {
    ctx_->report << ("Próba połączenia z serwerem HTTP(POST): " + url);
    if (fileLogger->isLevelEnabled(kLogDebug)) fileLogger->debug(("NetworkManager::httpPost url" + url).c_str());
    std::unique_ptr<Abs_Socket> socket(createSocket(parseUrlProtocol(url)));
    Http_Client client;
    const HttpProxy proxy = proxyFor(ctx_, url);
    prepareClient(ctx_, client, socket.get(), proxy);
    if (close) client.setHeader("Connection", "close", -1);
    const std::string text = "Proxy HTTP: " + proxyText(proxy);
    if (fileLogger->isLevelEnabled(kLogDebug)) fileLogger->debug(text.c_str());
    ctx_->report << text;

    const char *body = nullptr;
    std::uint32_t length = 0;
    const int result = client.post(url, data, dataLength, &body, &length);
    if (result != QUENZELLIBS::kHttpOk) {
        reportClientFailure(ctx_, client, *socket, result);
        if (fileLogger->isLevelEnabled(kLogDebug)) {
            std::string line = "NetworkManager::httpPost Błąd klienta HTTP: " + std::to_string(result) +
                               "\nBłąd gniazda: " + std::to_string(socket->lastError);
            if (!client.lastError.empty()) line += "Treść wyjątku: " + client.lastError;
            fileLogger->debug(line.c_str());
        }
    }
    // Called for success too: kHttpOk writes the success entry and gives 0, the one value for
    // which the body is copied.
    const int mapped = mapHttpError(ctx_, client, result, proxy.user);
    if (mapped == 0) copyBody(body, length, out);
    return mapped;
}

// Turns a client result into the manager's error code and writes one report entry for it. Callers
// act on the codes: queryForOcsp puts a server on the unavailable list for 17 and 21, so moving a
// result to or from these changes which servers are skipped later.
int mapHttpError(ORVctx *context, Http_Client &client, int result, const std::string &proxyUser) {
    struct Row {
        const char *text;
        int code;
    };
    Row row{nullptr, 0};
    // Declared outside the switch because row.text may point into its buffer until the entry is
    // written at the end; a string local to a case would be gone by then.
    std::string text;
    switch (result) {
    case QUENZELLIBS::kHttpOk: context->report << std::string("Sukces operacji HTTP(S)"); return 0;
    case QUENZELLIBS::kHttpBadUrl: row = {"Niepoprawny URL w operacji HTTP(S)", 33}; break;
    case QUENZELLIBS::kHttpTooLarge: row = {"Za duży rozmiar odpowiedzi HTTP(s)", 22}; break;
    // A TLS alert in answer to a plain request is a malformed answer too.
    case QUENZELLIBS::kHttpMalformed:
    case QUENZELLIBS::kHttpTlsAlert: row = {"Niepoprawna odpowiedź serwera", 25}; break;
    case QUENZELLIBS::kHttpTimeout: row = {"Wystąpił timeout", 21}; break;
    case QUENZELLIBS::kHttpStatus:
        switch (client.connection.status) {
        case 400: row = {"Serwer zwrócił błąd 400 (Niepoprawne żądanie)", 27}; break;
        case 401: row = {"Serwer zwrócił błąd 401 (Brak autoryzacji)", 27}; break;
        case 403: row = {"Serwer zwrócił błąd 403 (Dostęp zabroniony)", 26}; break;
        case 404: row = {"Serwer zwrócił błąd 404 (Plik nie znaleziony)", 26}; break;
        // One status, two codes: 51 when the caller passed no proxy user, 50 when it did.
        case 407:
            row = proxyUser.empty() ? Row{"Serwer zwrócił błąd 407 (Błąd uwierzytelnienia proxy)", 51}
                                    : Row{"Serwer zwrócił błąd 407 (Wymagane uwierzytelnienie proxy)", 50};
            break;
        // Statuses without a row of their own share 19 and keep their number in the text: 503
        // gives "Serwer zwrócił błąd 503".
        default:
            text = "Serwer zwrócił błąd " + std::to_string(client.connection.status);
            row = {text.c_str(), 19};
        }
        break;
    case QUENZELLIBS::kHttpPeerClosed: row = {"Połączenie sieciowe zostało zamknięte", 19}; break;
    case QUENZELLIBS::kHttpAlreadyConnected: row = {"CE_NET_CONN", 17}; break;
    case QUENZELLIBS::kHttpConnectFailed: row = {"Błąd nawiązania połączenia", 17}; break;
    case QUENZELLIBS::kHttpOther:
        text = "Błąd operacji sieciowej " + client.lastError;
        row = {text.c_str(), 20};
        break;
    case QUENZELLIBS::kHttpTlsFailure:
        text = "Błąd protokołu TLS: " + tlsAlertText(client.tlsAlertLevel, client.tlsAlertDescription);
        row = {text.c_str(), 25};
        break;
    case kHttpRedirectCycle: row = {"Wykryto cykliczne przekierowanie (HTTP 301)", 17}; break;
    // A result without a case counts as a programming error, so a new client result needs its row
    // here.
    default: vididAssertFailed("known HTTP client result", "src/netmgr", __LINE__);
    }
    context->report.entry(ReportEntryTag::error()) << row.text;
    return row.code;
}
