#pragma once

// The engine's own TLS under a gSOAP client: the runtime speaks plain HTTP
// to an "http://" endpoint and the three I/O callbacks of a channel carry
// every byte in TLS records, tunnel through an HTTP proxy with CONNECT
// (the proxy's credentials stay with the proxy), indicate the endpoint's
// host as the server name, resume the TLS session on the next connection
// and log the traffic with session identifiers, passwords and authorization
// values masked. Clients differ by their suites, options and a few texts
// (SoapChannelSettings); the runtime's socket functions stay underneath.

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

// What one client of the channel chooses.
struct SoapChannelSettings {
    // The class name that begins the channel's log lines.
    const char *logName;
    const std::uint32_t *suites;
    int suiteCount;
    // Options switched on (one-byte value 1), in this order.
    const int *options;
    int optionCount;
    // lastError when a plain endpoint answers with a TLS server's protocol_version alert.
    const char *plainToTlsText;
    // An alert while data is received: the line breaks after the alert's text.
    bool alertLineBreak;
    // A tunnel the proxy refuses fails the send (99); else the send goes on
    // and the TLS handshake on the unopened tunnel fails.
    bool refusedTunnelFails;
};

class SoapTlsChannel {
public:
    SoapTlsChannel(const SoapTlsChannel &) = delete;
    SoapTlsChannel &operator=(const SoapTlsChannel &) = delete;

    // The configuration the sessions are made on; null without TLS.
    TLSAPI::TLSConfiguration *configuration() const { return configuration_; }

    // The text of the last failure.
    std::string lastError;

protected:
    explicit SoapTlsChannel(const SoapChannelSettings &settings) : settings_(settings) {}
    // The PKCS#11 module's form: send failures on the TLS side are thrown
    // (std::runtime_error, the text also in lastError), the logged request
    // is shown as sent, and closing writes no line.
    SoapTlsChannel(const SoapChannelSettings &settings, bool moduleForm)
        : settings_(settings), moduleForm_(moduleForm) {}
    ~SoapTlsChannel();

    // Saves the context's fsend, frecv and fclose (a later call, for the
    // same context, keeps them and starts afresh); with `withTls` a client
    // configuration with the settings' suites and options. Failures throw
    // std::runtime_error ("soap. tlsInitClient error.", "soap.
    // tlsSetCipherSuites error.", "soap. tlsSetOption error.").
    void attach(struct soap *soap, ORVctx *context, bool withTls);

    // One block of the runtime's output: 0, 30 on a TLS failure (text in
    // lastError), 99 when a required proxy tunnel fails.
    int send(struct soap *soap, const char *data, std::size_t length);
    // Bytes delivered; 0 at the end or on failure (a TLS failure sets the
    // context's error to 30).
    std::size_t recv(struct soap *soap, char *buffer, std::size_t size);
    // Ends the TLS session (its parameters stay for the next one) and calls
    // the saved fclose.
    int close(struct soap *soap);

private:
    int tlsSend(struct soap *soap, const char *data, std::size_t length);
    void createTlsSession(struct soap *soap);
    void closeTlsSession();
    // Keeps the session's resumption parameters when it has them; the
    // result of tlsGetResumeParams (6: none yet, as before a TLS 1.3 ticket).
    int storeResumeParams();
    // The handshake; application data of its last flight waits in pending_.
    void doClientHandshake(struct soap *soap);
    int connectToProxy(struct soap *soap, const std::string &message);
    // Writes (and releases) records of the TLS library with the saved fsend.
    int sendRecords(struct soap *soap, std::uint8_t *records, int length);
    // The alert of a failed session: prefix, " (" level ":" description ")
    // - " and its description, with the internal error text when there is one.
    std::string alertText(const char *prefix, bool lineBreak);
    std::size_t handOut(char *buffer, std::size_t size);
    std::string logLine(const char *what) const;

    const SoapChannelSettings settings_;
    const bool moduleForm_ = false;
    ORVctx *context_ = nullptr;
    TLSAPI::TLSConfiguration *configuration_ = nullptr;
    TLSAPI::TLSFlatSession *session_ = nullptr;
    std::vector<std::uint8_t> resumeParams_;
    bool connected_ = false;
    bool haveResumeParams_ = false;
    // The proxy step of the current connection is behind us.
    bool tunnelTried_ = false;
    std::string pending_;
    int (*savedSend_)(struct soap *, const char *, std::size_t) = nullptr;
    std::size_t (*savedRecv_)(struct soap *, char *, std::size_t) = nullptr;
    int (*savedClose_)(struct soap *) = nullptr;
};

// gSOAP's time-out value for `ms` milliseconds (0 or less: the engine's
// default network time-out): seconds, or negative microseconds when the
// value is not whole seconds.
int soapTimeoutOf(std::int32_t ms);

// The display copy of SOAP traffic: the values of sessionId and
// sessionHsmId elements cut to their first and last four characters (all
// "*" up to 8 characters), password, recertCode, code and installZVeraCode
// values all "*", and the values of Authorization and Proxy-Authorization
// header lines as "****".
std::string maskSoapTraffic(const std::string &text);
