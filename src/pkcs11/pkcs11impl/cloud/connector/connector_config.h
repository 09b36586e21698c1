#pragma once

// Where the module's two remote services live: the namespaces ns1 (seal
// service, the same settings as the engine's seal client) and ns2
// (sign-session service) of the one binding, and the proxies' default
// endpoints. The paths are the services'; the hosts are settings (values of
// remote::remoteServiceSettingsKey()) whose defaults are the ".invalid"
// placeholders that connector.h gives soapcpp2.

#include <string>
#include <string_view>

#include "connectorSignEndpointSoapBindingProxy.h"
#include "connectorSignServiceSoapBindingProxy.h"
#include "src/remote/sealservice/sealserviceconfig.h"

namespace connector {

inline constexpr const char *kSignSessionNamespaceHostSetting = "ZVeraServiceNamespaceHost";
inline constexpr const char *kSignSessionEndpointHostSetting = "ZVeraServiceHost";
inline constexpr const char *kSignSessionPlaceholderHost = "zvera.invalid";
inline constexpr const char *kSignSessionNamespacePath = "/ws";
inline constexpr const char *kSignSessionEndpointPath = "/ws/zVera";

// Its default endpoint is https like the seal service's: the service is
// given the signing PIN.
inline constexpr remote::SoapServiceLocation kSignSessionLocation = {
    kSignSessionNamespaceHostSetting, kSignSessionEndpointHostSetting, kSignSessionPlaceholderHost,
    kSignSessionNamespacePath,        "https://",                      kSignSessionEndpointPath};

// prepare() gives a context the table SOAP-ENV, SOAP-ENC, xsi, xsd, ns1, ns2
// with the configured URIs, UTF-8 texts and the engine's body limit. The
// configuration must outlive the contexts it prepared.
class ConnectorConfig : public remote::SoapServiceConfig {
public:
    // From the settings.
    ConnectorConfig();
    // ns1 "http://" sealNamespaceHost "/signService", seal endpoint "https://"
    // sealEndpointHost "/services/signService"; ns2 "http://"
    // signSessionNamespaceHost "/ws", sign-session endpoint "https://"
    // signSessionEndpointHost "/ws/zVera".
    ConnectorConfig(std::string_view sealNamespaceHost, std::string_view sealEndpointHost,
                    std::string_view signSessionNamespaceHost, std::string_view signSessionEndpointHost);

    const std::string &sealNamespace() const { return namespaces().targetNamespace(); }
    const std::string &signSessionNamespace() const { return namespaces().secondNamespace(); }
    const std::string &sealEndpoint() const { return defaultEndpoint(); }
    const std::string &signSessionEndpoint() const { return signSessionEndpoint_; }

    // Prepares the proxy's context and gives a proxy without an endpoint its
    // service's default one. The proxy's init and reset install the
    // generated table again: apply after each.
    void apply(SignServiceSoapBindingProxy &proxy) const { SoapServiceConfig::apply(proxy); }
    void apply(SignEndpointSoapBindingProxy &proxy) const {
        prepare(proxy.soap);
        if (!proxy.soap_endpoint) proxy.soap_endpoint = signSessionEndpoint_.c_str();
    }

private:
    std::string signSessionEndpoint_;
};

// The process's configuration, from the settings as they are on first use.
const ConnectorConfig &connectorConfig();

}  // namespace connector
