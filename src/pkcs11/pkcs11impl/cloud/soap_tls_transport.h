#pragma once

// The SOAP transport of the remote service managers: a gSOAP context given
// an "http://" endpoint speaks through it in the engine's own TLS, directly
// or through an HTTP proxy's CONNECT tunnel, resuming the TLS session on
// each new connection. Every TLS or tunnel failure becomes gSOAP's status
// SOAP_SSL_ERROR (30) with a Polish text in lastErrorText(). Connect, send
// and receive wait at most the engine's network time-out.

#include <cstddef>
#include <string>

#include "src/engine/soaptlschannel.h"

struct soap;
struct ORVctx;

namespace quenzelcloud {

// One per service manager, owned by it; used under the module lock only.
class SoapTlsTransport : public SoapTlsChannel {
public:
    SoapTlsTransport();
    ~SoapTlsTransport();

    // Keeps `engineContext` (its profile holds the service's TLS trust; may
    // be null, then every TLS call fails with tlsCreateSession's 2), saves
    // the gSOAP context's send, receive and close functions and sets its
    // time-outs; with `tls` makes the TLS client configuration. Throws
    // std::runtime_error: "soap. tlsInitClient error.", "soap.
    // tlsSetCipherSuites error.", "soap. tlsSetOption error.". Called again
    // (the same gSOAP context, hooks installed or not) it starts afresh.
    void init(ORVctx *engineContext, struct soap *soap, bool tls);
    // Installs the hooks below in `soap` and makes this their transport
    // (the context's user pointer).
    void install(struct soap *soap);

    // gSOAP's fsend: 0, 30 on a TLS failure.
    static int sendHook(struct soap *soap, const char *data, std::size_t length);
    // gSOAP's frecv: bytes delivered, 0 at the end or on failure (a failure
    // sets the context's error to 30).
    static std::size_t receiveHook(struct soap *soap, char *buffer, std::size_t capacity);
    // gSOAP's fclose: ends the TLS session and closes the connection.
    static int closeHook(struct soap *soap);

    const std::string &lastErrorText() const { return lastError; }
};

}  // namespace quenzelcloud
