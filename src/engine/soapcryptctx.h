#pragma once

// The engine's own TLS under a gSOAP client: the runtime speaks plain HTTP
// to an "http://" endpoint and the three I/O callbacks installed here carry
// every byte in TLS records, tunnel through an HTTP proxy with CONNECT,
// resume the TLS session on the next connection and log the traffic with
// session identifiers, passwords and authorization values masked.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct soap;
struct ORVctx;

namespace TLSAPI {
class TLSConfiguration;
struct TLSFlatSession;
}

class SoapCryptCtx {
public:
    // Saves the context's fsend, frecv and fclose. With `withTls` a client
    // configuration with the seven suites and TLS 1.2; failures throw
    // std::runtime_error. The owner then installs cryptSend, cryptRecv and
    // cryptClose and stores the object in the context's user field.
    SoapCryptCtx(struct soap *soap, ORVctx *context, bool withTls);
    ~SoapCryptCtx();
    SoapCryptCtx(const SoapCryptCtx &) = delete;
    SoapCryptCtx &operator=(const SoapCryptCtx &) = delete;

    // 0, 30 on a TLS failure (text in lastError), 99 without a context,
    // data or transport, or when the proxy tunnel fails.
    static int cryptSend(struct soap *soap, const char *data, std::size_t length);
    // Bytes delivered; 0 at the end or on failure (a TLS failure sets the
    // context's error to 30).
    static std::size_t cryptRecv(struct soap *soap, char *buffer, std::size_t size);
    // The saved fclose's result, 99 without a context.
    static int cryptClose(struct soap *soap);

    // The configuration the sessions are made on; null without TLS.
    TLSAPI::TLSConfiguration *configuration() const { return configuration_; }

    std::string lastError;

private:
    int send(struct soap *soap, const char *data, std::size_t length);
    int tlsSend(struct soap *soap, const char *data, std::size_t length);
    std::size_t recv(struct soap *soap, char *buffer, std::size_t size);
    int close(struct soap *soap);
    void createTlsSession(struct soap *soap);
    void closeTlsSession();
    // The handshake; application data of its last flight lands in `application`.
    void doClientHandshake(struct soap *soap, std::string &application);
    int connectToProxy(struct soap *soap, const std::string &message);
    // Writes (and releases) records of the TLS library with the saved fsend.
    int sendRecords(struct soap *soap, std::uint8_t *records, int length);
    // The alert of a failed session: "(" level ":" description ") - " and
    // its description, with the internal error text when there is one.
    std::string alertText(const char *prefix);
    std::size_t handOut(char *buffer, std::size_t size);

    ORVctx *context_;
    TLSAPI::TLSConfiguration *configuration_ = nullptr;
    TLSAPI::TLSFlatSession *session_ = nullptr;
    std::vector<std::uint8_t> resumeParams_;
    bool connected_ = false;
    bool haveResumeParams_ = false;
    // The CONNECT tunnel of the current connection is open.
    bool tunnelOpen_ = false;
    std::string pending_;
    int (*savedSend_)(struct soap *, const char *, std::size_t) = nullptr;
    std::size_t (*savedRecv_)(struct soap *, char *, std::size_t) = nullptr;
    int (*savedClose_)(struct soap *) = nullptr;
};

// The display copy of SOAP traffic: the values of sessionId and
// sessionHsmId elements cut to their first and last four characters (all
// "*" up to 8 characters), password values all "*", and the values of
// Authorization and Proxy-Authorization header lines as "****".
std::string maskSoapTraffic(const std::string &text);
