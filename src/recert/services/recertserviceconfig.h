#pragma once

// Where the renewal service and the certificate service live: their one
// target namespace and the endpoints of proxies given none. The paths are
// the services'; the hosts are settings (values of
// remote::remoteServiceSettingsKey()) whose defaults are placeholders under
// ".invalid", the same that recertservice.h and certificateservice.h give
// soapcpp2, which the installation replaces with the services' real hosts.

#include <string_view>

#include "src/remote/soapserviceconfig.h"

namespace RecertService {

inline constexpr const char *kNamespaceHostSetting = "RecertServiceNamespaceHost";
inline constexpr const char *kEndpointHostSetting = "RecertServiceHost";
inline constexpr const char *kPlaceholderHost = "recertservice.invalid";
inline constexpr const char *kNamespacePath = "/ws";
// Two slashes after the host: the path the service's description gives.
inline constexpr const char *kEndpointPath = "//ws/recert";

inline constexpr remote::SoapServiceLocation kRecertServiceLocation = {
    kNamespaceHostSetting, kEndpointHostSetting, kPlaceholderHost, kNamespacePath, "http://", kEndpointPath};

class RecertServiceConfig : public remote::SoapServiceConfig {
public:
    // From the settings.
    RecertServiceConfig() : SoapServiceConfig(kRecertServiceLocation) {}
    // "http://" namespaceHost "/ws" and "http://" endpointHost "//ws/recert".
    RecertServiceConfig(std::string_view namespaceHost, std::string_view endpointHost)
        : SoapServiceConfig(kRecertServiceLocation, namespaceHost, endpointHost) {}
};

}  // namespace RecertService

namespace CertificateService {

inline constexpr const char *kEndpointPath = "//ws/certificate";

// The renewal service's namespace and hosts, its own path.
inline constexpr remote::SoapServiceLocation kCertificateServiceLocation = {
    RecertService::kNamespaceHostSetting, RecertService::kEndpointHostSetting, RecertService::kPlaceholderHost,
    RecertService::kNamespacePath,        "http://",                           kEndpointPath};

class CertificateServiceConfig : public remote::SoapServiceConfig {
public:
    CertificateServiceConfig() : SoapServiceConfig(kCertificateServiceLocation) {}
    CertificateServiceConfig(std::string_view namespaceHost, std::string_view endpointHost)
        : SoapServiceConfig(kCertificateServiceLocation, namespaceHost, endpointHost) {}
};

}  // namespace CertificateService
