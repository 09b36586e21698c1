#pragma once

// What the two remote service managers share: the normalised endpoint, one
// gSOAP context with the SOAP transport over the engine's TLS under it, the
// engine context that carries the TLS trust, and the proxy.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "cloud/remote_service_result.h"

struct soap;
struct ORVctx;

namespace quenzelcloud {

class SoapTlsTransport;

// The endpoint gSOAP is given for `address`: "https://" in any letter case
// becomes "http://" with `tls` set (the transport adds TLS) and, when no
// ":<digits>/" is in it, ":443" before the slash that ends the host; other
// addresses are used unchanged without TLS. Throws std::runtime_error
// "invalid address" for a TLS address without that slash.
std::string normaliseServiceAddress(const std::string &address, bool &tls);

class ServiceManager {
public:
    // Throws std::runtime_error: "invalid address", or the transport's
    // texts when TLS cannot be set up. Connect, send and receive take the
    // engine context's network time-out (the transport sets them).
    ServiceManager(ORVctx *engineContext, const char *address, const ProxySettings &proxy);
    virtual ~ServiceManager();
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;

    virtual bool isValid() const = 0;
    // Replaces the endpoint, already in normalised form (no normalisation).
    virtual void setAddress(const std::string &address) = 0;
    // A host and a port above 0 set the proxy; anything else clears it.
    void setProxy(const ProxySettings &proxy);

    const std::string &address() const { return address_; }
    bool usesTls() const { return tls_; }
    const ProxySettings &proxy() const { return proxy_; }
    ORVctx *engineContext() const { return engineContext_; }
    // The gSOAP context every call runs on (tests attach another I/O to it).
    struct soap *soapContext() const { return soap_; }
    SoapTlsTransport &transport() const { return *transport_; }

protected:
    // Before each call: the last call's fault and data are dropped.
    void beginCall();
    // After each call, once its results are copied: the call's data is
    // released (the output buffer wiped, it may hold a PIN or password).
    void endCall();
    // The result of a call that failed with gSOAP status `status` and left
    // no readable service exception: "no fault" 1 for status 30, else 2; a
    // fault without detail content sets `receiver` to the fault string and
    // " error_code=<status>". Returns -1 when the fault's detail has content,
    // which `detail` then points to (the derived manager reads it).
    RemoteServiceResult mapFaultWithoutDetail(int status, std::string &receiver, const char *&detail) const;
    static RemoteServiceResult statusResult(int status);
    // Reads the first element of a fault's detail text when its local name
    // is `localName`, whatever its prefix or namespace: `read` gets a
    // context of its own (the owner's modes and namespaces) positioned
    // before that element, renamed to the bare local name, and copies out
    // what it needs. False when there is no such element or `read` fails.
    static bool readDetailElement(struct soap *owner, const char *detailXml, const char *localName,
                                  const std::function<bool(struct soap *)> &read);

    std::string address_;

private:
    void applyProxy();

    ORVctx *engineContext_;
    std::unique_ptr<SoapTlsTransport> transport_;
    struct soap *soap_ = nullptr;
    ProxySettings proxy_;
    bool tls_ = false;
};

}  // namespace quenzelcloud
