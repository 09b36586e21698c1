#pragma once

// Where the card administration service lives: its target namespace and its
// default endpoint. The paths are the service's; the hosts are settings
// (values of remote::remoteServiceSettingsKey()) whose defaults are
// placeholders under ".invalid", the same that cardservice.h gives soapcpp2,
// which the installation replaces with the service's real hosts.

#include <string_view>

#include "src/remote/soapserviceconfig.h"

namespace CardService {

inline constexpr const char *kNamespaceHostSetting = "CardServiceNamespaceHost";
inline constexpr const char *kEndpointHostSetting = "CardServiceHost";
inline constexpr const char *kPlaceholderHost = "cardservice.invalid";
inline constexpr const char *kNamespacePath = "/ws";
inline constexpr const char *kEndpointPath = "/ws/card";

class CardServiceConfig : public remote::SoapServiceConfig {
public:
    // From the settings.
    CardServiceConfig();
    // "http://" namespaceHost "/ws" and "http://" endpointHost "/ws/card".
    CardServiceConfig(std::string_view namespaceHost, std::string_view endpointHost);
};

}  // namespace CardService
