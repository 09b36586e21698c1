#include "src/remote/sealservice/sealserviceconfig.h"

#include "SealServiceSignServiceSoapBindingProxy.h"

namespace SealService {

SealServiceConfig::SealServiceConfig()
    : SealServiceConfig(remote::remoteServiceSetting(kNamespaceHostSetting, kPlaceholderHost),
                        remote::remoteServiceSetting(kEndpointHostSetting, kPlaceholderHost)) {}

SealServiceConfig::SealServiceConfig(std::string_view namespaceHost, std::string_view endpointHost)
    : namespaces_("http://" + std::string(namespaceHost) + kNamespacePath),
      defaultEndpoint_("https://" + std::string(endpointHost) + kEndpointPath) {}

void SealServiceConfig::apply(SignServiceSoapBindingProxy &proxy) const {
    namespaces_.install(proxy.soap);
    if (!proxy.soap_endpoint) proxy.soap_endpoint = defaultEndpoint_.c_str();
}

}  // namespace SealService
