#pragma once

// The key manager's client of the remote seal service (jPelt) for single
// digests: CSSignDigest in a session the key manager names, over the
// engine's own TLS (SoapCryptCtx), with the engine's proxy and connect
// time-out. Service faults become the connector's result codes.

#include <cstdint>
#include <memory>
#include <string>

#include "src/remote/remoteproxy.h"

struct ORVctx;
class SoapCryptCtx;
namespace SealService {
class SignServiceSoapBindingProxy;
}

class JPeltServiceConnector {
public:
    // The connector's results (sign, reportSoapError, readFaultDetail): 0 a
    // signature; 1 none in the answer; 2-19 the service's code plus one;
    // 7 an internal failure; 20 a SOAP or transport failure.
    static constexpr int kSigned = 0;
    static constexpr int kNoSignature = 1;
    static constexpr int kInternalFailure = 7;
    static constexpr int kTransportFailure = 20;

    JPeltServiceConnector();
    virtual ~JPeltServiceConnector();
    JPeltServiceConnector(const JPeltServiceConnector &) = delete;
    JPeltServiceConnector &operator=(const JPeltServiceConnector &) = delete;

    // Takes the account's engine context (for the TLS sessions), the service
    // address and the proxy; an "https://" address is sent as "http://" with
    // port 443 unless it names one, under TLS. Throws std::runtime_error
    // ("invalid address", or the transport's texts); the previous set-up's
    // proxy object stays then.
    virtual void init(ORVctx *accountCtx, const std::string &address, const RemoteProxy &proxy);
    // The connect time-out in seconds; nothing before the first init.
    virtual void setConnectTimeout(std::int32_t value);
    // Stores the proxy; the context takes it when host and port are set.
    virtual void setProxy(const std::string &host, std::int32_t port, const std::string &user,
                          const std::string &password);
    // CSSignDigest of a DER DigestInfo in `session`: a result code above;
    // `out` replaced only by a returned signature. The application's build
    // sends a non-empty `password` and throws nothing (a transport exception
    // gives 7); the PKCS#11 module's build sends no password and lets the
    // transport's exceptions through.
    virtual int sign(std::string &out, const std::string &session, const std::string &password,
                     const std::uint8_t *digestInfo, int length);

    // The result of a failed proxy call with runtime code `code`; the
    // module's build also logs a TLS failure (30) and one without a fault.
    int reportSoapError(SealService::SignServiceSoapBindingProxy &proxy, int code);
    // The service's code plus one from the XML text of a fault detail
    // holding a WSSignException under any prefix; 7 without one.
    static int readFaultDetail(const char *detail);

    ORVctx *accountContext() const { return accountCtx_; }
    // The endpoint as normalised by init.
    const std::string &address() const { return address_; }
    // The transport adds TLS (the address was "https://").
    bool usesTls() const { return tls_; }
    const RemoteProxy &proxy() const { return proxy_; }
    std::int32_t connectTimeout() const;
    // The transport of the last init; null before.
    SoapCryptCtx *transport() const;

private:
    struct Service;
    void applyProxy();

    std::unique_ptr<Service> service_;
    ORVctx *accountCtx_ = nullptr;
    std::string address_;
    bool tls_ = false;
    RemoteProxy proxy_;
};
