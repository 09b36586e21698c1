#pragma once

// Where the remote seal service lives: its target namespace and its default
// endpoint. The paths are the service's; the hosts are settings (values of
// remote::remoteServiceSettingsKey()) whose defaults are placeholders under
// ".invalid", the same that sealservice.h gives soapcpp2, which the
// installation replaces with the service's real hosts.

#include <string_view>

#include "src/remote/soapserviceconfig.h"

namespace SealService {

inline constexpr const char *kNamespaceHostSetting = "SealServiceNamespaceHost";
inline constexpr const char *kEndpointHostSetting = "SealServiceHost";
inline constexpr const char *kPlaceholderHost = "sealservice.invalid";
inline constexpr const char *kNamespacePath = "/signService";
inline constexpr const char *kEndpointPath = "/services/signService";

class SealServiceConfig : public remote::SoapServiceConfig {
public:
    // From the settings.
    SealServiceConfig();
    // "http://" namespaceHost "/signService" and "https://" endpointHost
    // "/services/signService".
    SealServiceConfig(std::string_view namespaceHost, std::string_view endpointHost);
};

}  // namespace SealService
