#pragma once

// Where a SOAP service of the remote library lives: its target namespace and
// the endpoint of proxies given none, and what every context that speaks
// its messages is given. A service's own configuration derives from it with
// the service's location.

#include <string>
#include <string_view>

#include "src/remote/soapruntime.h"

namespace remote {

// A service's paths and the settings naming its hosts (values of
// remoteServiceSettingsKey()); a missing or empty setting gives the
// placeholder host, the one the service's soapcpp2 header carries.
struct SoapServiceLocation {
    const char *namespaceHostSetting;
    const char *endpointHostSetting;
    const char *placeholderHost;
    // The target namespace is "http://" host namespacePath.
    const char *namespacePath;
    // The default endpoint is endpointScheme host endpointPath.
    const char *endpointScheme;
    const char *endpointPath;

    std::string targetNamespace(std::string_view host) const {
        return "http://" + std::string(host) + namespacePath;
    }
    std::string endpoint(std::string_view host) const { return endpointScheme + std::string(host) + endpointPath; }
    // The hosts from the settings.
    std::string namespaceHost() const { return remoteServiceSetting(namespaceHostSetting, placeholderHost); }
    std::string endpointHost() const { return remoteServiceSetting(endpointHostSetting, placeholderHost); }
};

class SoapServiceConfig {
public:
    // The hosts from the settings.
    explicit SoapServiceConfig(const SoapServiceLocation &where);
    SoapServiceConfig(const SoapServiceLocation &where, std::string_view namespaceHost, std::string_view endpointHost);
    // A binding of two services on one context: ns2 = `secondNamespace`
    // too; the default endpoint is `where`'s.
    SoapServiceConfig(const SoapServiceLocation &where, std::string_view namespaceHost, std::string_view endpointHost,
                      std::string secondNamespace);
    SoapServiceConfig(const SoapServiceConfig &) = delete;
    SoapServiceConfig &operator=(const SoapServiceConfig &) = delete;

    const std::string &targetNamespace() const { return namespaces_.targetNamespace(); }
    const std::string &defaultEndpoint() const { return defaultEndpoint_; }
    const SoapNamespaceTable &namespaces() const { return namespaces_; }

    // Makes a context speak the service's messages: the namespace table,
    // texts kept as UTF-8 both ways (the runtime's default writes each byte
    // as a Latin-1 character and cuts characters read past U+00FF to their
    // low byte), what it reads bounded by the engine's HTTP body limit and
    // an answer announcing more refused (installContentLengthCheck).
    void prepare(struct soap *soap) const;

    // Prepares the proxy's context and gives a proxy without an endpoint the
    // default one. The proxy's initialisation (its constructors, init and
    // reset) installs the generated table again: apply after each. The
    // configuration must outlive the proxy's calls.
    template <class Proxy>
    void apply(Proxy &proxy) const {
        prepare(proxy.soap);
        if (!proxy.soap_endpoint) proxy.soap_endpoint = defaultEndpoint_.c_str();
    }

private:
    SoapNamespaceTable namespaces_;
    std::string defaultEndpoint_;
};

}  // namespace remote
