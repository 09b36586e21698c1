#pragma once

// The libcurl transfer of the REST clients of the remote services: one easy
// handle with the connection options both clients share, a bounded answer
// buffer, and the classes of libcurl's results that each client maps to its
// own codes.

#include <cstddef>
#include <string>

#include <curl/curl.h>

// What a libcurl result means to the clients.
enum class CurlOutcome { ok, malformedUrl, unreachable, timeout, tlsConnect, certificate, other };

// 3 malformed URL; 6, 7 unreachable; 28 time-out; 35 TLS connect error; 58,
// 60, 91 certificate problems; anything else other.
CurlOutcome classifyCurlResult(CURLcode result);

// libcurl's text of `result`, "; Error description: " and the error buffer.
std::string describeCurlFailure(CURLcode result, const char *errorBuffer);

// Writes `line` to the process log at `level` when the logger admits it.
void remoteLog(int level, const std::string &line, const char *tag = nullptr);

// One request's answer, bounded: a body that would pass `limit` bytes stops
// the transfer (libcurl then reports a write error).
struct CurlAnswer {
    explicit CurlAnswer(std::size_t limit) : limit(limit) {}
    std::string body;
    std::size_t limit;
    // The libcurl error text of the request.
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

// The easy handle and its share of libcurl's global state: each transfer
// holds one global initialisation, released after the handle.
class CurlTransfer {
public:
    CurlTransfer();
    ~CurlTransfer();
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    CURL *handle() const { return handle_; }

    // The connection options: no signals, the two time-outs (seconds), TLS
    // required where the protocol can upgrade, redirects followed (at most
    // 10, http and https only, credentials kept to their host), libcurl's
    // version as User-Agent, Basic credentials, the answer buffer's writer,
    // and the server (and any HTTPS proxy) verified with its host name
    // against the platform's "Root" store.
    void applyConnectionOptions(const std::string &user, const std::string &password, long requestTimeout,
                                long connectTimeout);

    // Performs a request to `url` into `answer` (the request's other
    // options set before): the redirect protocols follow the URL's scheme
    // (an https address redirects to https only), and the error buffer is
    // detached again afterwards. `status` gets the HTTP status, 0 without
    // an answer.
    CURLcode perform(const std::string &url, CurlAnswer &answer, long &status);

private:
    CURL *handle_ = nullptr;
    bool globalInit_ = false;
};
