#pragma once

// One HTTP/1.0 GET or POST for a URL: directly, through an HTTP proxy
// (absolute request form) or through a CONNECT tunnel for TLS, with Basic
// authorization for the server and the proxy. Every outcome is a result code
// (kHttp*), with the text of the last failure in lastError.

#include <cstdint>
#include <map>
#include <string>

#include "src/quenzellibs/abs_socket.h"
#include "src/quenzellibs/http_client_connection.h"

class Logger;

namespace QUENZELLIBS {

inline constexpr int kHttpOk = 0;
inline constexpr int kHttpBadUrl = 1;
inline constexpr int kHttpTooLarge = 2;
inline constexpr int kHttpMalformed = 3;
inline constexpr int kHttpTimeout = 4;
inline constexpr int kHttpStatus = 5;
inline constexpr int kHttpPeerClosed = 10;
inline constexpr int kHttpAlreadyConnected = 12;
inline constexpr int kHttpConnectFailed = 13;
inline constexpr int kHttpOther = 14;
inline constexpr int kHttpTlsFailure = 15;
inline constexpr int kHttpTlsAlert = 16;

class Http_Client {
public:
    Http_Client();
    Http_Client(const Http_Client &) = delete;
    Http_Client &operator=(const Http_Client &) = delete;

    // The socket (owned by the caller) the requests go through.
    void setSocket(Abs_Socket *socket);
    // Each text given (not null) replaces the stored one.
    void setCredentials(const char *user, const char *password);
    void setProxy(const char *host, std::int32_t port, const char *user, const char *password);
    // `length` < 0: the value up to its first zero byte.
    void setHeader(const std::string &name, const char *value, int length);

    // The body points into the connection's buffer until the next request.
    int get(const std::string &url, const char **body, std::uint32_t *bodyLength);
    int post(const std::string &url, const void *data, std::uint32_t dataLength, const char **body,
             std::uint32_t *bodyLength);
    void close();

    // Splits a URL into tls, host, port and path; false when it is refused.
    bool parseUrl(const std::string &url);

    std::string lastError;
    Http_Client_Connection connection;
    // s for each exchange as a whole, its send (and a TLS handshake run
    // there) included; 0 keeps the connection's own budget. Running out
    // gives kHttpTimeout.
    std::int32_t responseTimeout = 0;
    std::int32_t connectTimeout = 0;   // s; 0 connects blocking
    std::int32_t tlsAlertLevel = 0;
    std::int32_t tlsAlertDescription = 0;

    bool tls = false;
    std::string host;
    std::int32_t port = 0;
    std::string path = "/";

private:
    enum class Translation { Common, PlainGet };

    int connect(const std::string &toHost, std::int32_t toPort);
    int connectProxy();
    void reset();
    std::string headerLines() const;
    void putAuthorizationHeaders();
    std::string authorizationLine(const char *name, const std::string &user, const std::string &password) const;
    // Sends, reads and translates one response; 0 when one was read.
    int exchange(const std::string &request, const void *data, std::uint32_t dataLength, bool readBody,
                 bool clearBuffer, Translation translation);
    int translate(int readResult, Translation translation);
    int finish(bool plainGet, const char **body, std::uint32_t *bodyLength);
    int requestWithoutTunnel(bool isGet, const void *data, std::uint32_t dataLength, const char **body,
                             std::uint32_t *bodyLength);
    int requestThroughTunnel(bool isGet, const void *data, std::uint32_t dataLength, const char **body,
                             std::uint32_t *bodyLength);
    int failed(const std::exception &e, bool tlsFailure, bool log);

    Abs_Socket *socket_ = nullptr;
    bool connected_ = false;
    bool tunnelOpen_ = false;
    std::map<std::string, std::string> headers_;
    std::string user_, password_;
    std::string proxyHost_;
    std::int32_t proxyPort_ = 0;
    std::string proxyUser_, proxyPassword_;
    Logger *logger_;
};

}  // namespace QUENZELLIBS
