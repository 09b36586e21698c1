#pragma once

// Where the remote signature service's device-activation and key services
// live: their one target namespace, the same as the remote tokens'
// sign-session service ("http://" host "/ws", the host the remote-service
// setting ZVeraServiceNamespaceHost, a ".invalid" placeholder by default, the
// one activationservice.h and keysservice.h give soapcpp2), and the
// endpoints of proxies given none: plain http to the loopback address, port
// 8015. The program always gives its proxies the configured addresses.

#include <string_view>

#include "src/remote/soapserviceconfig.h"

namespace zvera {

inline constexpr const char *kNamespaceHostSetting = "ZVeraServiceNamespaceHost";
inline constexpr const char *kPlaceholderHost = "zvera.invalid";
inline constexpr const char *kNamespacePath = "/ws";
inline constexpr const char *kDefaultEndpointHost = "127.0.0.1:8015";
inline constexpr const char *kActivationEndpointPath = "/zvera/ws/activation";
inline constexpr const char *kKeysEndpointPath = "/zvera/ws/keys";

// The default endpoints' host is fixed (kDefaultEndpointHost): the
// locations' endpoint-host setting is never read.
inline constexpr remote::SoapServiceLocation kActivationServiceLocation = {
    kNamespaceHostSetting, kNamespaceHostSetting, kPlaceholderHost, kNamespacePath, "http://", kActivationEndpointPath};
inline constexpr remote::SoapServiceLocation kKeysServiceLocation = {
    kNamespaceHostSetting, kNamespaceHostSetting, kPlaceholderHost, kNamespacePath, "http://", kKeysEndpointPath};

class ZVeraServiceConfig : public remote::SoapServiceConfig {
public:
    // The namespace from the settings.
    explicit ZVeraServiceConfig(const remote::SoapServiceLocation &where)
        : SoapServiceConfig(where, where.namespaceHost(), kDefaultEndpointHost) {}
    // "http://" namespaceHost "/ws".
    ZVeraServiceConfig(const remote::SoapServiceLocation &where, std::string_view namespaceHost)
        : SoapServiceConfig(where, namespaceHost, kDefaultEndpointHost) {}
};

}  // namespace zvera

namespace ActivationService {

class ActivationServiceConfig : public zvera::ZVeraServiceConfig {
public:
    ActivationServiceConfig() : ZVeraServiceConfig(zvera::kActivationServiceLocation) {}
    explicit ActivationServiceConfig(std::string_view namespaceHost)
        : ZVeraServiceConfig(zvera::kActivationServiceLocation, namespaceHost) {}
};

// The process's configuration, from the settings as they are on first use.
const ActivationServiceConfig &activationServiceConfig();

}  // namespace ActivationService

namespace KeysService {

class KeysServiceConfig : public zvera::ZVeraServiceConfig {
public:
    KeysServiceConfig() : ZVeraServiceConfig(zvera::kKeysServiceLocation) {}
    explicit KeysServiceConfig(std::string_view namespaceHost)
        : ZVeraServiceConfig(zvera::kKeysServiceLocation, namespaceHost) {}
};

const KeysServiceConfig &keysServiceConfig();

}  // namespace KeysService
