#include "src/remote/cardservice/cardserviceconfig.h"

#include "CardServiceCardEndpointSoapBindingProxy.h"
#include "src/quenzellibs/abs_connection.h"

namespace CardService {

CardServiceConfig::CardServiceConfig()
    : CardServiceConfig(remote::remoteServiceSetting(kNamespaceHostSetting, kPlaceholderHost),
                        remote::remoteServiceSetting(kEndpointHostSetting, kPlaceholderHost)) {}

CardServiceConfig::CardServiceConfig(std::string_view namespaceHost, std::string_view endpointHost)
    : namespaces_("http://" + std::string(namespaceHost) + kNamespacePath),
      defaultEndpoint_("http://" + std::string(endpointHost) + kEndpointPath) {}

void CardServiceConfig::apply(CardEndpointSoapBindingProxy &proxy) const {
    namespaces_.install(proxy.soap);
    // Without this mode the runtime writes each byte of a text as a Latin-1
    // character and cuts characters read past U+00FF to their low byte.
    soap_set_mode(proxy.soap, SOAP_C_UTFSTRING);
    proxy.soap->recv_maxlength = QUENZELLIBS::Abs_Http_Connection::kDefaultMaxBody;
    if (!proxy.soap_endpoint) proxy.soap_endpoint = defaultEndpoint_.c_str();
}

}  // namespace CardService
