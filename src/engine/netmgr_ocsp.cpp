// OCSP requests and RFC 3161 time-stamp requests: one HTTP POST of a DER
// request each, its answer decoded for the caller.

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "libcms/ocspreq.h"
#include "libcms/ocspresp.h"
#include "libcms/tspresp.h"
#include "libutils/src/strutil.h"
#include "src/config/miscutils.h"
#include "src/core/commonerror.h"
#include "src/core/reportentrytag.h"
#include "src/core/reportstream.h"
#include "src/engine/netmgr_httpclient.h"
#include "src/engine/networkmanager.h"
#include "src/engine/orvctx.h"
#include "src/quenzellibs/abs_socket.h"
#include "src/quenzellibs/http_client.h"
#include "src/stores/cachemgr.h"

using QUENZELLIBS::Abs_Socket;
using QUENZELLIBS::Http_Client;

namespace {

// kUsageOcsp goes into SrvDsc::type and the server search, the kProtocol values are compared with
// SrvDsc::protocol, so the two constants equal to 4 do not clash.
constexpr std::int32_t kUsageOcsp = 4;
constexpr std::int32_t kProtocolHttp = 3;
constexpr std::int32_t kProtocolTimeStampHttp = 4;
constexpr std::int32_t kProtocolHttps = 6;
constexpr int kServerNotFound = 31;

// The texts in which the two posts differ.
struct PostTexts {
    const char *firstEntry;
    const char *contentType;
    // The time-stamp post writes its masks and "brak" of an unauthenticated
    // proxy with a trailing blank, and "brak" without a proxy without one.
    bool trailingBlanks;
};

const PostTexts kOcspPost = {"Próba pobrania OCSP z serwera: ", "application/ocsp-request", false};
const PostTexts kTimeStampPost = {"Próba pobrania znacznika czasu z serwera: ", "application/timestamp-query", true};

// The mask does not give away the password's length; "NULL" shows that none was set.
std::string passwordMask(const std::string &password, bool blank) {
    return std::string(password.empty() ? "NULL" : "******") + (blank ? " " : "");
}

// The blanks run opposite ways: without a proxy the OCSP post ends in "brak " and the time-stamp
// post in "brak", while for a proxy without a user it is the time-stamp post that has the trailing
// blank.
std::string proxyEntry(const HttpProxy &proxy, bool blanks) {
    if (proxy.port == 0) return blanks ? "Proxy HTTP: brak" : "Proxy HTTP: brak ";
    if (!blanks) return "Proxy HTTP: " + proxyText(proxy);
    std::string text =
        "Proxy HTTP: " + (proxy.host.empty() ? std::string("NULL") : proxy.host) + ", port: " + std::to_string(proxy.port);
    if (!proxy.user.empty())
        text += ", login: " + proxy.user + ", hasło: " + passwordMask(proxy.password, true);
    else
        text += ", uwierzytelnienie: brak ";
    return text;
}

std::string authenticationEntry(const std::string &user, const std::string &password, bool blanks) {
    // This blank is written for both posts; `blanks` affects just the password mask.
    if (user.empty()) return "Uwierzytelnienie HTTP: brak ";
    return "Uwierzytelnienie HTTP: login: " + user + ", hasło: " + passwordMask(password, blanks);
}

// The POST of `request` (encoded here when given) or of `bytes`, the answer
// decoded into `response`: 0, 1, 28 or the mapped HTTP failure. Any
// exception is an assertion failure.
int postDer(ORVctx *ctx, const PostTexts &texts, const std::string &url, const HttpProxy &proxy,
            const std::string &user, const std::string &password, OCSPRequest *request, const std::uint8_t *bytes,
            std::uint32_t length, ASNobject &response) {
    ctx->report << (texts.firstEntry + url + " ");
    try {
        std::unique_ptr<Abs_Socket> socket(ctx->netManager.createSocket(parseUrlProtocol(url)));
        Http_Client client;
        prepareClient(ctx, client, socket.get(), proxy);
        client.setHeader("Content-Type", texts.contentType, -1);
        client.setHeader("Cache-Control", "no-cache", -1);
        client.setHeader("Pragma", "no-cache", -1);
        ctx->report << proxyEntry(proxy, texts.trailingBlanks);
        // A password without a user is not sent.
        if (!user.empty()) client.setCredentials(user.c_str(), password.c_str());
        ctx->report << authenticationEntry(user, password, texts.trailingBlanks);

        // Declared outside the if because `bytes` points into its memory until the post has been
        // made.
        MemFile encoding;
        if (request) {
            if (request->write(encoding) <= 0) {
                ctx->report.entry(ReportEntryTag::error()) << "Błąd zapisu żądania OCSP";
                return 1;
            }
            length = static_cast<std::uint32_t>(encoding.GetSize());
            bytes = length > 0 ? encoding.GetPointer(0) : nullptr;
        }
        const char *body = nullptr;
        std::uint32_t bodyLength = 0;
        const int result = client.post(url, bytes, length, &body, &bodyLength);
        if (result != QUENZELLIBS::kHttpOk) reportClientFailure(ctx, client, *socket, result);
        // Runs for success as well, where it writes the success entry; a failure gets the client's
        // details first and the mapped text after them.
        const int mapped = mapHttpError(ctx, client, result, proxy.user);
        if (mapped != 0) return mapped;

        // An empty body is not handed to the decoder but takes the value of a read error.
        const int read = bodyLength > 0
                             ? response.readFrom(reinterpret_cast<const std::uint8_t *>(body),
                                                 static_cast<int>(bodyLength), 0)
                             : EASN_FILE;
        // Lack of memory is singled out first and gives 1, as a failed encoding does; the
        // remaining results of 0 or less mean an answer that could not be decoded.
        if (read == EASN_MEM) return 1;
        return read <= 0 ? CE_NET_DATA_FORMAT : 0;
    } catch (const VididException &) {
        // Caught first so that a VididException reaches the caller unchanged; other standard
        // exceptions, such as the runtime_error parseUrlProtocol can throw, become assertion
        // failures below.
        throw;
    } catch (const std::exception &e) {
        vididAssertFailed(e.what(), "src/netmgr", __LINE__);
    }
}

// The profile's proxy as given to the posts.
HttpProxy proxyOf(const std::string &host, std::int32_t port, const std::string &user, const std::string &password) {
    // This copy holds the password as well; the destructor of HttpProxy wipes it once the post is
    // over.
    HttpProxy proxy;
    proxy.host = host;
    proxy.port = port;
    proxy.user = user;
    proxy.password = password;
    return proxy;
}

// `url` without the user and password of its authority: those go into the
// Authorization header, never into the request line, the report or the
// unavailable list.
std::string withoutCredentials(const std::string &url) {
    const std::size_t start = url.find("://");
    if (start == std::string::npos) return url;
    const std::size_t end = url.find('/', start + 3);
    const std::size_t at = url.rfind('@', end == std::string::npos ? url.size() - 1 : end);
    if (at == std::string::npos || at < start + 3) return url;
    return url.substr(0, start + 3) + url.substr(at + 1);
}

}  // namespace

// Asks the server at `address`, with the credentials in the address or, if it names no user, those
// of findServerCredentials. A bad address gives CE_BAD_PARAM and a server on the unavailable list
// 17, both before a connection is tried. `force` skips the look at that list, yet a failed forced
// query can still add to it.
int NetworkManager::queryForOcsp(const std::string &address, DistinguishedName *issuer, bool force,
                                 OCSPRequest &request, OCSPResponse &response) {
    // The request, the report entries here and the unavailable list use `url`; analyseURI gets
    // `address`, since it has to find the user and password there.
    const std::string url = withoutCredentials(address);
    std::string scheme, host, path, user, password;
    bool hasPort = false, hasUser = false;
    std::int32_t port = 0;
    if (!analyseURI(address, scheme, host, hasPort, port, path, hasUser, user, password, &ctx_->report)) {
        ctx_->report.entry(ReportEntryTag::error()) << "Pobieranie odpowiedzi OCSP: analiza URI nie powiodła się";
        return CE_BAD_PARAM;
    }
    SrvDsc server;
    server.type = kUsageOcsp;
    server.name = "NetworkManager::queryForOcsp";
    if (hasUser) {
        server.user = user;
        server.password = password;
    } else {
        findServerCredentials(ctx_, url, issuer, kUsageOcsp, server.user, server.password);
    }
    // Normalised before the comparison, so " HTTPS" counts as https.
    trimString(scheme);
    stringToLower(scheme);
    if (scheme == "http") {
        server.protocol = kProtocolHttp;
        // The default port is filled in because the unavailable list is consulted by address and
        // port together.
        server.port = hasPort ? port : 80;
    } else if (scheme == "https") {
        server.protocol = kProtocolHttps;
        server.port = hasPort ? port : 443;
    } else {
        ctx_->report.entry(ReportEntryTag::error())
            << ("Pobieranie odpowiedzi OCSP: niepoprawny format URI - nierozpoznany schemat: " + scheme);
        return CE_BAD_PARAM;
    }
    // The field carries the whole address, not a bare host name: queryForOcspServer hands it to
    // proxyFor and to the post as the URL.
    server.host = url;
    CacheManager &cache = CacheManager::instance();
    if (!force && cache.isServerUnavailable(url.c_str(), server.port)) {
        ctx_->report.entry(ReportEntryTag::error())
            << ("Pobieranie odpowiedzi OCSP: serwer na liście niedostępnych serwerów sieciowych: " + url);
        return 17;
    }
    const int result = queryForOcspServer(server, request, response);
    if (result != 0) {
        ctx_->report.entry(ReportEntryTag::error())
            << ("Pobieranie odpowiedzi OCSP: pobranie odpowiedzi z serwera sieciowego (" + url + ") nie powiodło się");
        // 17 covers a failed connection and 21 a time-out. Codes such as 26 for a 404 or 28 for an
        // undecodable answer show that the server did reply, so it stays off the list.
        if (result == 17 || result == 21) cache.markServerUnavailable(url.c_str(), server.port);
    } else {
        ctx_->report.entry(ReportEntryTag::info()) << "Pobieranie odpowiedzi OCSP: pobrano odpowiedź z serwera sieciowego";
    }
    return result;
}

int NetworkManager::queryForOcspFromServers(DistinguishedName *issuer, bool force, OCSPRequest &request,
                                            OCSPResponse &response) {
    // The lambda ignores the context it is given, as the method works on ctx_. Request and
    // response are captured by reference, so each call for a server uses the same two objects.
    return seekServers(ctx_, issuer, kUsageOcsp, force,
                       [&](ORVctx *, SrvDsc &server) { return queryForOcspServer(server, request, response); });
}

int NetworkManager::queryForOcspServer(SrvDsc &server, OCSPRequest &request, OCSPResponse &response) {
    // Tested before the assertion, so with the network off a descriptor of another protocol still
    // gives 16.
    if (networkSwitchedOff(true)) return 16;
    NETMGR_ASSERT(server.protocol == kProtocolHttp || server.protocol == kProtocolHttps);
    const HttpProxy proxy = proxyFor(ctx_, server.host);
    return postOcspRequest(server.host, proxy.host, proxy.port, proxy.user, proxy.password, server.user,
                           server.password, request, response);
}

int NetworkManager::postOcspRequest(const std::string &url, const std::string &proxyHost, std::int32_t proxyPort,
                                    const std::string &proxyUser, const std::string &proxyPassword,
                                    const std::string &user, const std::string &password, OCSPRequest &request,
                                    OCSPResponse &response) {
    // The request goes over as an object for postDer to encode, hence the null bytes and the
    // length 0.
    return postDer(ctx_, kOcspPost, url, proxyOf(proxyHost, proxyPort, proxyUser, proxyPassword), user, password,
                   &request, nullptr, 0, response);
}

int NetworkManager::queryForTimeStamp(const std::uint8_t *requestBytes, std::uint32_t requestLength,
                                      TimeStampResponse &response, SrvDsc &server, const std::string &user,
                                      const std::string &password) {
    if (networkSwitchedOff(false)) return kServerNotFound;
    // Unlike in the OCSP query, an unexpected protocol is an ordinary refusal with 31 here, not an
    // assertion failure.
    if (server.protocol != kProtocolTimeStampHttp && server.protocol != kProtocolHttps) return kServerNotFound;
    const HttpProxy proxy = proxyFor(ctx_, server.host);
    // The credentials are those of the parameters; the user and password fields of `server` are
    // not read here.
    return postTimeStampRequest(server.host, proxy.host, proxy.port, proxy.user, proxy.password, user, password,
                                requestBytes, requestLength, response);
}

int NetworkManager::postTimeStampRequest(const std::string &url, const std::string &proxyHost,
                                         std::int32_t proxyPort, const std::string &proxyUser,
                                         const std::string &proxyPassword, const std::string &user,
                                         const std::string &password, const std::uint8_t *requestBytes,
                                         std::uint32_t requestLength, TimeStampResponse &response) {
    // The request arrives already encoded, so the OCSPRequest pointer is null and postDer sends
    // the bytes as given.
    return postDer(ctx_, kTimeStampPost, url, proxyOf(proxyHost, proxyPort, proxyUser, proxyPassword), user, password,
                   nullptr, requestBytes, requestLength, response);
}
