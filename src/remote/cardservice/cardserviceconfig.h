#pragma once

// Where the card administration service lives: its target namespace and its
// default endpoint. The paths are the service's; the hosts are settings
// (values of remote::remoteServiceSettingsKey()) whose defaults are
// placeholders under ".invalid", the same that cardservice.h gives soapcpp2,
// which the installation replaces with the service's real hosts.

#include <string>
#include <string_view>

#include "src/remote/soapruntime.h"

namespace CardService {

class CardEndpointSoapBindingProxy;

inline constexpr const char *kNamespaceHostSetting = "CardServiceNamespaceHost";
inline constexpr const char *kEndpointHostSetting = "CardServiceHost";
inline constexpr const char *kPlaceholderHost = "cardservice.invalid";
inline constexpr const char *kNamespacePath = "/ws";
inline constexpr const char *kEndpointPath = "/ws/card";

class CardServiceConfig {
public:
    // From the settings.
    CardServiceConfig();
    // "http://" namespaceHost "/ws" and "http://" endpointHost "/ws/card".
    CardServiceConfig(std::string_view namespaceHost, std::string_view endpointHost);
    CardServiceConfig(const CardServiceConfig &) = delete;
    CardServiceConfig &operator=(const CardServiceConfig &) = delete;

    const std::string &targetNamespace() const { return namespaces_.targetNamespace(); }
    const std::string &defaultEndpoint() const { return defaultEndpoint_; }
    const remote::SoapNamespaceTable &namespaces() const { return namespaces_; }

    // Installs the namespace table on the proxy's context, keeps its texts
    // UTF-8 both ways, bounds what it reads by the engine's HTTP body limit
    // and gives a proxy without an endpoint the default one. The proxy's
    // initialisation (its constructors, init and reset) installs the
    // generated table again: apply after each. The configuration must
    // outlive the proxy's calls.
    void apply(CardEndpointSoapBindingProxy &proxy) const;

private:
    remote::SoapNamespaceTable namespaces_;
    std::string defaultEndpoint_;
};

}  // namespace CardService
