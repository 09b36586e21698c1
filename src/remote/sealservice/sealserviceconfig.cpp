#include "src/remote/sealservice/sealserviceconfig.h"

#include "SealServiceSignServiceSoapBindingProxy.h"

namespace SealService {

SealServiceConfig::SealServiceConfig()
    : SealServiceConfig(remote::remoteServiceSetting(kNamespaceHostSetting, kPlaceholderHost),
                        remote::remoteServiceSetting(kEndpointHostSetting, kPlaceholderHost)) {}

SealServiceConfig::SealServiceConfig(std::string_view namespaceHost, std::string_view endpointHost)
    : namespaces_("http://" + std::string(namespaceHost) + kNamespacePath),
      defaultEndpoint_("https://" + std::string(endpointHost) + kEndpointPath) {}

void SealServiceConfig::prepare(struct soap *soap) const {
    namespaces_.install(soap);
    soap_set_mode(soap, SOAP_C_UTFSTRING);
}

void SealServiceConfig::apply(SignServiceSoapBindingProxy &proxy) const {
    prepare(proxy.soap);
    if (!proxy.soap_endpoint) proxy.soap_endpoint = defaultEndpoint_.c_str();
}

}  // namespace SealService
