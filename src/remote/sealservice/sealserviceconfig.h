#pragma once

// Where the remote seal service lives: its target namespace and its default
// endpoint. The paths are the service's; the hosts are settings (values of
// remote::remoteServiceSettingsKey()) whose defaults are placeholders under
// ".invalid" that the installation replaces with the service's real hosts.

#include <string>
#include <string_view>

#include "src/remote/soapruntime.h"

namespace SealService {

class SignServiceSoapBindingProxy;

inline constexpr const char *kNamespaceHostSetting = "SealServiceNamespaceHost";
inline constexpr const char *kEndpointHostSetting = "SealServiceHost";
inline constexpr const char *kPlaceholderHost = "sealservice.invalid";
inline constexpr const char *kNamespacePath = "/signService";
inline constexpr const char *kEndpointPath = "/services/signService";

class SealServiceConfig {
public:
    // From the settings.
    SealServiceConfig();
    // "http://" namespaceHost "/signService" and "https://" endpointHost
    // "/services/signService".
    SealServiceConfig(std::string_view namespaceHost, std::string_view endpointHost);
    SealServiceConfig(const SealServiceConfig &) = delete;
    SealServiceConfig &operator=(const SealServiceConfig &) = delete;

    const std::string &targetNamespace() const { return namespaces_.targetNamespace(); }
    const std::string &defaultEndpoint() const { return defaultEndpoint_; }
    const remote::SoapNamespaceTable &namespaces() const { return namespaces_; }

    // Makes a context speak the service's messages: the namespace table, and
    // strings kept as UTF-8 both ways (the runtime's default turns them
    // into Latin-1 on input).
    void prepare(struct soap *soap) const;
    // Prepares the proxy's context and gives a proxy without an endpoint
    // the default one. The proxy's initialisation (its
    // constructors and reset) installs the generated table again: apply
    // after each. The configuration must outlive the proxy's calls.
    void apply(SignServiceSoapBindingProxy &proxy) const;

private:
    remote::SoapNamespaceTable namespaces_;
    std::string defaultEndpoint_;
};

}  // namespace SealService
