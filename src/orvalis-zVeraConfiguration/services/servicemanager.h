#pragma once

// The base of the configuration program's two clients of the remote
// signature service's SOAP web services (ActivatorManager, KeyIdManager):
// one gSOAP context, which the derived class's generated proxy borrows,
// carried over the engine's TLS transport (SoapCryptCtx) under the engine
// context of the service's TLS trust, through the configured HTTP proxy.
// Built on the GUI thread; used by one thread at a time.

#include <stdsoap2.h>

#include <memory>
#include <string>

class SoapCryptCtx;
struct ORVctx;

struct ProxySettings {
    // Empty: no proxy.
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

class ServiceManager {
public:
    // Throws std::runtime_error("invalid address") for an https address
    // that cannot be completed (rewriteAddress), and what the TLS client's
    // set-up throws.
    ServiceManager(ORVctx *context, const char *address, const ProxySettings &proxy);
    virtual ~ServiceManager();
    ServiceManager(const ServiceManager &) = delete;
    ServiceManager &operator=(const ServiceManager &) = delete;

    // A failed call as a result (0 nothing failed, 1 TLS failure, 2 other)
    // and the error text; `errorText` may be null.
    virtual int processFault(struct soap *soap, std::string *errorText) = 0;
    virtual bool isInited() = 0;
    // The address as given, not rewritten; the same address changes nothing.
    virtual void setUrl(const std::string &url) = 0;

    // The address form the transport expects: "https://" (any case) becomes
    // "http://" with TLS marked, and gets ":443" after the host unless a
    // ":<digits>/" stands in it; std::runtime_error("invalid address") when
    // no "/" follows the host. Other addresses stay as they are, without TLS.
    static std::string rewriteAddress(const std::string &address, bool &tls);

    const std::string &address() const { return url; }
    bool usesTls() const { return useTls; }
    struct soap *soapContext() { return &soapCtx; }
    SoapCryptCtx *transport() const { return cryptCtx.get(); }

protected:
    // Points the proxy's endpoint at the stored address.
    template <class Proxy>
    void changeUrl(Proxy &proxy, const std::string &newUrl) {
        if (newUrl == url) return;
        url = newUrl;
        proxy.soap_endpoint = url.c_str();
    }
    // The transport's last error: "" without one.
    std::string transportError() const;

    // What both processFault versions share. The fault record's literal
    // detail text, null without one.
    static const char *detailText(struct soap *soap);
    // The fault record's fault string (SOAP 1.2: the reason), null without.
    static const char *faultString(struct soap *soap);
    // A fault without detail: gSOAP completes the record, the text becomes
    // its fault string; 1 for a TLS failure of this manager's transport,
    // else 2.
    int faultWithoutDetail(struct soap *soap, std::string *errorText);
    // The detail logged and its first server error's code appended to the
    // text; `name` begins the log lines. False when the detail lists none.
    static bool appendServerError(const char *detail, std::string *errorText, const std::string &name);
    // A successful call whose answer lacks what it is for: 2, the text
    // (logged) none of the service's error names, so the user is shown the
    // help line.
    static int missingResult(std::string *errorText, const std::string &what);
    // "[" label " SERVER RETURN CODE:" error "]", and the transport's last
    // error on a line of its own.
    void appendReturnCode(struct soap *soap, std::string &errorText, const char *label) const;

    ORVctx *orvCtx;
    struct soap soapCtx;
    std::unique_ptr<SoapCryptCtx> cryptCtx;
    std::string proxyHost;
    int proxyPort = 0;
    std::string proxyUser;
    std::string proxyPassword;
    std::string url;
    bool useTls = false;
    bool inited = false;
};
